/*
 * Turns a call's source and judge into library options backed by the module heap, and folds the
 * library's statuses into three result codes.
 */
#include "host/library.h"

#include "host/dib.h"
#include "platform/module_heap.h"

namespace {

void* TakeScratch(void*, size_t size) { return ModuleHeapAllocScratch(size); }
void GiveBack(void*, void* block) { ModuleHeapFree(block); }

}  // namespace

tesmora_options OptionsFor(bool fromMemory, tesmora_judge judge) {
    tesmora_options o{};
    o.struct_size = sizeof o;
    o.flags = TESMORA_OPTION_KEEP_UNREACHED;
    o.container = fromMemory ? TESMORA_CONTAINER_SEARCH : TESMORA_CONTAINER_AT_OFFSET;
    o.judge = judge;
    o.container_offset = 0;
    o.max_width = o.max_height = o.max_pixels = o.max_output_bytes = o.max_unreached_bytes = TESMORA_NO_LIMIT;
    // These two belong together: a block taken from the module heap must go back to that same
    // heap.
    o.allocate = TakeScratch;
    o.release = GiveBack;
    return o;
}

int ResultFor(tesmora_status status) {
    switch (status) {
    case TESMORA_OK: return kResultOk;
    case TESMORA_ERR_NO_MEMORY: return kResultNoMemory;
    // Any status not named above, even one added later, comes out as 8.
    default: return kResultUnusable;
    }
}
