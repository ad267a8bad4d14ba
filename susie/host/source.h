// Where the container lies when the host hands over the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// True for the memory source: any of the low three bits of `flag` set.
bool IsMemorySource(unsigned int flag);

// The first "SZDD" among the `len` bytes at `buf` (text search). False when
// `len` is 0 or less or there is none. The bytes are only read.
bool FindMemoryContainer(LPCSTR buf, LONG_PTR len, size_t* offset_ret);
