/*
 * Lends out the scratch buffer for a file's head and fills it within one open and close.
 */
#include "host/head_buffer.h"

#include "fileio/fileio.h"
#include "platform/module_heap.h"

uint8_t* TakeHeadBuffer() { return static_cast<uint8_t*>(ModuleHeapAlloc(kHeadSize + 1)); }

void ReleaseHeadBuffer(uint8_t* head) { ModuleHeapFree(head); }

size_t ReadFileHead(const FileName& name, uint8_t* head) {
    HANDLE file = OpenNamedFile(name);
    // A failed open gives -1 here, which the return turns into 0.
    int32_t got = ReadBytes(file, head, kHeadSize);
    CloseFile(file);
    return got > 0 ? static_cast<size_t>(got) : 0;
}
