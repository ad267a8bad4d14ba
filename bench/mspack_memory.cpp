/*
 * Runs libmspack on memory by giving it a table of callbacks in place of file calls. MspackExpand
 * describes input and output as two MemoryFile objects and passes their addresses as file names;
 * Open turns such an address back into the object and uses it as the handle. Read, Write and Seek
 * then move its position, which at the end tells how much was written.
 */
#include "bench/mspack_memory.h"

#include <mspack.h>

#include <cstdlib>
#include <cstring>

namespace {

// A "file" is one of these; its address is passed where libmspack wants a name.
struct MemoryFile {
    const uint8_t* data;
    size_t size;
    uint8_t* output;
    size_t capacity;
    // Shared by both directions: the next byte to read, or the count written so far.
    size_t pos;
};

mspack_file* Open(mspack_system*, const char* name, int) {
    auto* file = reinterpret_cast<MemoryFile*>(const_cast<char*>(name));
    file->pos = 0;
    return reinterpret_cast<mspack_file*>(file);
}

// Open allocates nothing, so there is nothing to release.
void Close(mspack_file*) {}

int Read(mspack_file* handle, void* buffer, int bytes) {
    auto* file = reinterpret_cast<MemoryFile*>(handle);
    if (bytes < 0) return -1;
    // For input, Read and Seek keep `pos` within `size`, so this can't wrap; at the end it is 0.
    size_t n = file->size - file->pos;
    if (n > static_cast<size_t>(bytes)) n = static_cast<size_t>(bytes);
    std::memcpy(buffer, file->data + file->pos, n);
    file->pos += n;
    return static_cast<int>(n);
}

int Write(mspack_file* handle, void* buffer, int bytes) {
    auto* file = reinterpret_cast<MemoryFile*>(handle);
    // All or nothing: with 10 bytes left, a write of 16 fails and copies none.
    if (bytes < 0 || static_cast<size_t>(bytes) > file->capacity - file->pos) return -1;
    std::memcpy(file->output + file->pos, buffer, static_cast<size_t>(bytes));
    file->pos += static_cast<size_t>(bytes);
    return bytes;
}

int Seek(mspack_file* handle, off_t offset, int mode) {
    auto* file = reinterpret_cast<MemoryFile*>(handle);
    off_t base = mode == MSPACK_SYS_SEEK_START ? 0
                 : mode == MSPACK_SYS_SEEK_CUR ? static_cast<off_t>(file->pos)
                                               : static_cast<off_t>(file->size);
    off_t to = base + offset;
    if (to < 0 || to > static_cast<off_t>(file->size)) return -1;
    file->pos = static_cast<size_t>(to);
    return 0;
}

off_t Tell(mspack_file* handle) {
    return static_cast<off_t>(reinterpret_cast<MemoryFile*>(handle)->pos);
}

void Message(mspack_file*, const char*, ...) {}

void* Alloc(mspack_system*, size_t bytes) { return std::malloc(bytes); }

void Free(void* block) { std::free(block); }

// libmspack passes the source first, memmove takes the destination first.
void Copy(void* from, void* to, size_t bytes) { std::memmove(to, from, bytes); }

// Filled by position, so the order must follow mspack_system's fields.
mspack_system memorySystem = {Open,    Close, Read, Write, Seek,   Tell,
                              Message, Alloc, Free, Copy,  nullptr};

}  // namespace

size_t MspackExpand(const uint8_t* container, size_t containerLength, uint8_t* output,
                    size_t outputCapacity) {
    msszdd_decompressor* szdd = mspack_create_szdd_decompressor(&memorySystem);
    if (szdd == nullptr) return 0;
    MemoryFile in{container, containerLength, nullptr, 0, 0};
    MemoryFile out{nullptr, 0, output, outputCapacity, 0};
    size_t written = 0;
    msszddd_header* header = szdd->open(szdd, reinterpret_cast<const char*>(&in));
    if (header != nullptr) {
        // The count is taken only on success, so a partial expansion returns 0.
        if (szdd->extract(szdd, header, reinterpret_cast<const char*>(&out)) == MSPACK_ERR_OK)
            written = out.pos;
        szdd->close(szdd, header);
    }
    mspack_destroy_szdd_decompressor(szdd);
    return written;
}
