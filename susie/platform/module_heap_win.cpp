// In the Windows module the scratch heap is the C runtime's.
#include "platform/module_heap.h"

#include <cstdlib>

void* ModuleHeapAlloc(size_t size) { return std::calloc(1, size); }

void* ModuleHeapAllocScratch(size_t size) { return std::malloc(size); }

void ModuleHeapFree(void* block) { std::free(block); }
