// Peak memory of one GetPicture call in file mode, from the process's
// high-water mark: how far it rises above what the call must hold at once
// (the file, the expanded image and the pixel block).
//   tesmora_peak_memory anime|photo|random WIDTH HEIGHT
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench_data.h"
#include "exports.h"
#include "platform.h"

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
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int Decode(const std::string& path) {
    HLOCAL info = nullptr, pixels = nullptr;
    int result = GetPicture(path.c_str(), 0, 0, &info, &pixels, nullptr, 0);
    if (result == 0) {
        LocalFree(info);
        LocalFree(pixels);
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s anime|photo|random WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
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

    size_t fileSize, expandedSize;
    {
        Bytes expanded = BenchPicture(kind, width, height);
        Bytes container = CompressToSzdd(expanded);
        Bytes small = CompressToSzdd(BenchPicture(kind, 8, 8));
        if (!WriteFile(path, container) || !WriteFile(warm, small)) return 2;
        fileSize = container.size();
        expandedSize = expanded.size();
    }
    // Code and first heap pages are touched by a small call beforehand.
    if (Decode(warm) != 0) return 2;
    malloc_trim(0);
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    const long before = StatusKib("VmRSS:");
    const int result = Decode(path);
    const long peak = StatusKib("VmHWM:");
    std::remove(path.c_str());
    std::remove(warm.c_str());
    if (result != 0) {
        std::fprintf(stderr, "GetPicture failed: %d\n", result);
        return 1;
    }
    const double pixelBlock = static_cast<double>((width + 3) & ~3u) * height;
    const double heldKib = (static_cast<double>(fileSize) + static_cast<double>(expandedSize) + pixelBlock) / 1024;
    const double riseKib = static_cast<double>(peak - before);
    std::printf("%s %ux%u: file %zu, expanded %zu, pixel block %.0f bytes; peak rise %.0f KiB, "
                "held %.0f KiB, over by %.0f KiB (allowed 64)\n",
                kindName.c_str(), width, height, fileSize, expandedSize, pixelBlock, riseKib, heldKib,
                riseKib - heldKib);
    return 0;
}
