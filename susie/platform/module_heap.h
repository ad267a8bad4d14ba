// The module's own general-purpose heap, for scratch buffers that never leave
// a call. Kept apart from the Windows local heap that host blocks come from.
#pragma once

#include <cstddef>

// Zero-filled block of `size` bytes, or null when memory is not available.
void* ModuleHeapAlloc(size_t size);
// The same, its bytes left as the heap had them: for scratch that is written
// before it is read.
void* ModuleHeapAllocScratch(size_t size);
void ModuleHeapFree(void* block);
