// Peak memory of one GetPicture call in file mode: how far it rises above what
// the call must hold at once (the file, and the larger of the pixel block and
// the block of the declared expanded length that is asked for and given back
// untouched). Counted exactly at the C heap and at the fresh mappings that
// large blocks are, and as resident memory, the process's high-water mark
// (coarser: the kernel updates it in batches of page faults), against the
// file and the pixel block alone: the declared block never gets a page.
// Then the library's decode into a destination of the caller's, in each
// format: how far it rises above the input and the destination it is given.
//   tesmora_peak_memory anime|photo|random WIDTH HEIGHT [DECLARED_BYTES]
// DECLARED_BYTES: a larger expanded length written into the container.
#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/baseline/baseline.h"
#include "bench/bench_data.h"
#include "host/exports.h"
#include "platform/platform.h"
#include "tesmora/tesmora.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}

namespace {

// Heap and mapped bytes in use (as the allocator sizes them) and their peak.
size_t liveBytes = 0;
size_t peakBytes = 0;

void Add(size_t bytes) {
    liveBytes += bytes;
    if (liveBytes > peakBytes) peakBytes = liveBytes;
}

void* Counted(void* block) {
    if (block != nullptr) Add(malloc_usable_size(block));
    return block;
}

void Uncounted(void* block) {
    if (block != nullptr) liveBytes -= malloc_usable_size(block);
}

}  // namespace

// The program is single-threaded; these stand in front of glibc's own.
extern "C" void* malloc(size_t size) { return Counted(__libc_malloc(size)); }
extern "C" void* calloc(size_t count, size_t size) { return Counted(__libc_calloc(count, size)); }
extern "C" void* realloc(void* block, size_t size) {
    Uncounted(block);
    return Counted(__libc_realloc(block, size));
}
extern "C" void free(void* block) {
    Uncounted(block);
    __libc_free(block);
}
// Large LocalAlloc blocks are mappings of their own (glibc's malloc maps
// through its own internal calls, which these do not see).
extern "C" void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    void* map = reinterpret_cast<void*>(syscall(SYS_mmap, address, length, protection, flags, fd, offset));
    if (map != MAP_FAILED) Add(length);
    return map;
}
extern "C" int munmap(void* address, size_t length) {
    const int result = static_cast<int>(syscall(SYS_munmap, address, length));
    if (result == 0) liveBytes -= length;
    return result;
}

namespace {

// A field of /proc/self/status in KiB.
long StatusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0) return std::strtol(line.c_str() + n + 1, nullptr, 10);
    return -1;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int Decode(const std::string& path, bool before = false) {
    HLOCAL info = nullptr, pixels = nullptr;
    int result = before ? baseline::GetPicture(path.c_str(), 0, 0, &info, &pixels)
                        : GetPicture(path.c_str(), 0, 0, &info, &pixels, nullptr, 0);
    if (result == 0) {
        LocalFree(info);
        LocalFree(pixels);
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s anime|photo|random WIDTH HEIGHT [DECLARED_BYTES]\n", argv[0]);
        return 2;
    }
    // Large blocks from fresh mappings, given back when freed: the rise of the
    // high-water mark is then the pages the call itself touched.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    const std::string kindName = argv[1];
    PictureKind kind;
    if (!ParsePictureKind(kindName, &kind)) {
        std::fprintf(stderr, "unknown kind %s\n", kindName.c_str());
        return 2;
    }
    const auto width = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const auto height = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const std::string path = "/tmp/tesmora-peak-" + std::to_string(getpid()) + ".grp";
    const std::string warm = path + ".warm";

    size_t fileSize, declaredSize;
    Bytes container;
    {
        Bytes expanded = BenchPicture(kind, width, height);
        container = CompressToSzdd(expanded);
        declaredSize = expanded.size();
        if (argc > 4) {
            declaredSize = std::strtoul(argv[4], nullptr, 10);
            if (declaredSize < expanded.size() || declaredSize >= 0xFFFFFFFFu) {
                std::fprintf(stderr, "the declared length must hold the picture and fit 32 bits\n");
                return 2;
            }
            for (int i = 0; i < 4; ++i) container[10 + i] = static_cast<uint8_t>(declaredSize >> (8 * i));
        }
        Bytes small = CompressToSzdd(BenchPicture(kind, 8, 8));
        if (!WriteFile(path, container) || !WriteFile(warm, small)) return 2;
        fileSize = container.size();
    }
    // Code and first heap pages are touched by a small call beforehand.
    if (Decode(warm) != 0) return 2;
    malloc_trim(0);
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    const long before = StatusKib("VmRSS:");
    const size_t heapBefore = liveBytes;
    peakBytes = liveBytes;
    const int result = Decode(path);
    const size_t heapRise = peakBytes - heapBefore;
    const long peak = StatusKib("VmHWM:");
    // The same call as it was before, for the figure beside.
    peakBytes = liveBytes;
    const size_t heapBeforeOld = liveBytes;
    const int oldResult = Decode(path, true);
    const size_t oldRise = peakBytes - heapBeforeOld;
    std::remove(path.c_str());
    std::remove(warm.c_str());
    if (result != 0 || oldResult != 0) {
        std::fprintf(stderr, "GetPicture failed: %d (before: %d)\n", result, oldResult);
        return 1;
    }
    const double pixelBlock = static_cast<double>((width + 3) & ~3u) * height;
    const double file = static_cast<double>(fileSize), declared = static_cast<double>(declaredSize) + 1;
    const double heldKib = (file + (pixelBlock > declared ? pixelBlock : declared)) / 1024;
    const double residentKib = (file + pixelBlock) / 1024;
    const double riseKib = static_cast<double>(peak - before);
    std::printf(
        "%s %ux%u: file %zu, declared block %.0f, pixel block %.0f bytes; peak %+.1f KiB over the file and "
        "the larger block (allowed +128), resident %+.0f KiB over the file and the pixel block\n",
        kindName.c_str(), width, height, fileSize, declared, pixelBlock,
        static_cast<double>(heapRise) / 1024 - heldKib, riseKib - residentKib);
    std::printf("  before: peak %.1f KiB, %+.1f KiB over the file and the larger block\n",
                static_cast<double>(oldRise) / 1024, static_cast<double>(oldRise) / 1024 - heldKib);

    for (tesmora_format format : {TESMORA_FORMAT_INDEX8, TESMORA_FORMAT_RGB8, TESMORA_FORMAT_RGBA8}) {
        tesmora_info info{};
        info.struct_size = sizeof info;
        size_t size = 0;
        if (tesmora_read_info(container.data(), container.size(), nullptr, &info) != TESMORA_OK ||
            tesmora_decoded_size(&info, format, 0, &size) != TESMORA_OK)
            return 1;
        Bytes destination(size, 0);
        peakBytes = liveBytes;
        const size_t held = liveBytes;
        if (tesmora_decode(container.data(), container.size(), nullptr, format, 0, 0, destination.data(), size, &info) !=
            TESMORA_OK)
            return 1;
        std::printf("  tesmora_decode to %s: peak %+.1f KiB over the input and the destination (allowed +128)\n",
                    format == TESMORA_FORMAT_INDEX8 ? "INDEX8" : format == TESMORA_FORMAT_RGB8 ? "RGB8" : "RGBA8",
                    static_cast<double>(peakBytes - held) / 1024);
    }
    return 0;
}
