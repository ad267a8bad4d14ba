// libmspack's SZDD decompressor over memory instead of files: the classic
// decoder as a baseline. Its window starts as spaces, so it agrees with ours
// only on streams that never read a cell before it is written.
#pragma once

#include <cstddef>
#include <cstdint>

// Expands a whole SZDD container (with libmspack's own header checks) into
// `output`; returns the bytes written, or 0 on an error.
size_t MspackExpand(const uint8_t* container, size_t containerLength, uint8_t* output,
                    size_t outputCapacity);
