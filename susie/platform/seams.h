// Test seams of the native platform layer: how many blocks each heap holds,
// and a way to make an allocation fail. Not available in Windows builds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace seams {

// Blocks taken and not yet given back.
int LiveLocalBlocks();
int LiveModuleHeapBlocks();

// Counts allocations from either heap; the `n`th one from now (1-based) fails.
// 0 turns failing off.
void FailAllocationAt(int n);
// Allocations made (from either heap) since the process started.
long AllocationCount();

// LocalAlloc refuses blocks larger than this, as a 32-bit process could never
// get them; the default is kDefaultLocalAllocLimit. Returns the previous limit.
constexpr size_t kDefaultLocalAllocLimit = 0x7FFFFFFF;
size_t SetLocalAllocLimit(size_t bytes);

// Bytes of the pages of a local block that have been touched, in whole
// pages, the one holding the block's own bookkeeping among them. Blocks of
// 512 KiB or more are fresh mappings, as Windows gives them, so that this is
// what the caller and the module wrote (or read) there.
size_t TouchedBytes(HLOCAL block);

// File handles opened through CreateFileA and not yet closed.
int OpenFileHandles();

// Counts ReadFile calls; the `n`th one from now (1-based) fails, or, with
// `bytesMissing` > 0, succeeds but delivers that many bytes fewer than the
// file holds (at least 0). 0 turns it off.
void FailReadAt(int n, uint32_t bytesMissing = 0);

// Called with the name after every successful CreateFileA; null turns it off.
// A test uses it to act between the open and the first read.
void SetOpenHook(void (*hook)(const char* fileName));

}  // namespace seams
