// Copying one finished row into the caller's memory.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies one row of `width` bytes, also where the destination lies just
// above the source modulo a page (which stalls forward copies).
void CopyRow(uint8_t* to, const uint8_t* from, size_t width);
