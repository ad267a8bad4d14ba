// LocalAlloc/LocalFree and the module heap over the C heap, and large blocks
// over fresh mappings as Windows' heaps give them. Each block carries a small
// header naming its heap, so that a block given back to the wrong heap stops
// the program instead of passing unnoticed.
#include "platform/module_heap.h"
#include "platform/seams.h"
#include "platform/win_stand_in.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kLocalMagic = 0x4C4F4341;   // "LOCA"
constexpr uint32_t kModuleMagic = 0x4D4F4448;  // "MODH"

struct alignas(16) BlockHeader {
    uint32_t magic;
    uint32_t mapped;  // a fresh mapping of its own, not from the C heap
    size_t size;
};

// Blocks this large Windows' heaps take straight from VirtualAlloc: zero
// pages that cost nothing until touched, given back whole when freed. Each
// ends just before a page that may not be touched at all.
constexpr size_t kFreshMappingSize = 512 * 1024;
constexpr size_t kPage = 4096;

size_t MappedBytes(size_t size) { return (size + sizeof(BlockHeader) + 15 + kPage - 1) / kPage * kPage; }

BlockHeader* MapBlock(size_t size) {
    const size_t bytes = MappedBytes(size);
    void* map = mmap(nullptr, bytes + kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    uint8_t* guard = static_cast<uint8_t*>(map) + bytes;
    mprotect(guard, kPage, PROT_NONE);
    const uintptr_t block = (reinterpret_cast<uintptr_t>(guard) - size) & ~uintptr_t{15};
    auto* header = reinterpret_cast<BlockHeader*>(block) - 1;
    header->mapped = 1;
    return header;
}

void UnmapBlock(BlockHeader* header) {
    // The block ends less than 16 bytes before its guard page.
    const uintptr_t end = reinterpret_cast<uintptr_t>(header + 1) + header->size;
    const uintptr_t guard = (end + kPage - 1) & ~uintptr_t{kPage - 1};
    const size_t bytes = MappedBytes(header->size);
    munmap(reinterpret_cast<void*>(guard - bytes), bytes + kPage);
}

std::atomic<int> liveLocal{0};
std::atomic<int> liveModule{0};
std::atomic<long> allocations{0};
std::atomic<long> failAt{0};  // allocation number that fails, 0 for none
std::atomic<size_t> localLimit{seams::kDefaultLocalAllocLimit};

bool ShouldFail() {
    long n = allocations.fetch_add(1) + 1;
    long target = failAt.load();
    return target != 0 && n == target;
}

// Zero-filled only when asked, as Windows' heaps do: a block nobody writes
// then costs no more than its bookkeeping.
void* TakeBlock(size_t size, uint32_t magic, std::atomic<int>& live, bool zero) {
    if (ShouldFail()) return nullptr;
    if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    auto* header = size >= kFreshMappingSize
                       ? MapBlock(size)
                       : static_cast<BlockHeader*>(zero ? std::calloc(1, sizeof(BlockHeader) + size)
                                                        : std::malloc(sizeof(BlockHeader) + size));
    if (header == nullptr) return nullptr;
    if (size < kFreshMappingSize) header->mapped = 0;
    header->magic = magic;
    header->size = size;
    live.fetch_add(1);
    return header + 1;
}

BlockHeader* HeaderOf(void* block, uint32_t magic) {
    auto* header = static_cast<BlockHeader*>(block) - 1;
    if (header->magic != magic) {
        std::fprintf(stderr, "block %p given back to the wrong heap\n", block);
        std::abort();
    }
    return header;
}

void GiveBack(void* block, uint32_t magic, std::atomic<int>& live) {
    BlockHeader* header = HeaderOf(block, magic);
    header->magic = 0;
    live.fetch_sub(1);
    if (header->mapped)
        UnmapBlock(header);
    else
        std::free(header);
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    // Only fixed blocks exist here; a handle is the block's address.
    if ((flags & ~static_cast<UINT>(LMEM_ZEROINIT)) != LMEM_FIXED) return nullptr;
    // A 32-bit process never gets a block this large; a 64-bit one must not either.
    if (bytes > localLimit.load()) {
        allocations.fetch_add(1);
        return nullptr;
    }
    return TakeBlock(bytes, kLocalMagic, liveLocal, (flags & LMEM_ZEROINIT) != 0);
}

HLOCAL LocalFree(HLOCAL block) {
    if (block != nullptr) GiveBack(block, kLocalMagic, liveLocal);
    return nullptr;
}

SIZE_T LocalSize(HLOCAL block) {
    if (block == nullptr) return 0;
    return HeaderOf(block, kLocalMagic)->size;
}

void* ModuleHeapAlloc(size_t size) { return TakeBlock(size, kModuleMagic, liveModule, true); }

void* ModuleHeapAllocScratch(size_t size) { return TakeBlock(size, kModuleMagic, liveModule, false); }

void ModuleHeapFree(void* block) {
    if (block != nullptr) GiveBack(block, kModuleMagic, liveModule);
}

namespace seams {

int LiveLocalBlocks() { return liveLocal.load(); }
int LiveModuleHeapBlocks() { return liveModule.load(); }

void FailAllocationAt(int n) {
    failAt.store(n > 0 ? allocations.load() + n : 0);
}

long AllocationCount() { return allocations.load(); }

size_t SetLocalAllocLimit(size_t bytes) { return localLimit.exchange(bytes); }

size_t TouchedBytes(HLOCAL block) {
    const size_t size = LocalSize(block);
    if (size == 0) return 0;
    const uintptr_t first = reinterpret_cast<uintptr_t>(block) & ~uintptr_t{kPage - 1};
    const size_t pages = (reinterpret_cast<uintptr_t>(block) + size - first + kPage - 1) / kPage;
    std::vector<unsigned char> resident(pages);
    if (mincore(reinterpret_cast<void*>(first), pages * kPage, resident.data()) != 0) return size;
    size_t touched = 0;
    for (unsigned char r : resident) touched += (r & 1) ? kPage : 0;
    return touched;
}

}  // namespace seams
