// Times GetPicture of the real module on a file of 903 bytes that declares a
// picture of 2 GiB, by name and from memory, as a Windows host calls it:
//   tesmora_hostile_timing MODULE FOLDER    (under Wine: wine ... tesmora.sph Z:\tmp)
// Prints the result and the fastest and slowest of ten calls in each mode.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/tiny_files.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s MODULE FOLDER\n", argv[0]);
        return 2;
    }
    HMODULE module = LoadLibraryA(argv[1]);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 2;
    }
    using GetPictureFunction = int(WINAPI*)(LPCSTR, LONG_PTR, unsigned int, HLOCAL*, HLOCAL*, FARPROC, LONG_PTR);
    auto getPicture =
        reinterpret_cast<GetPictureFunction>(reinterpret_cast<void*>(GetProcAddress(module, "GetPicture")));
    const std::vector<uint8_t> file = HugePictureIn903Bytes();
    const std::string path = std::string(argv[2]) + "\\tesmora-hostile-timing.grp";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (h == INVALID_HANDLE_VALUE || !WriteFile(h, file.data(), static_cast<DWORD>(file.size()), &written, nullptr)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 2;
    }
    CloseHandle(h);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (bool memory : {false, true}) {
        double fastest = 1e30, slowest = 0;
        int result = -1;
        for (int i = 0; i < 10; ++i) {
            HLOCAL info = nullptr, pixels = nullptr;
            LARGE_INTEGER start, end;
            QueryPerformanceCounter(&start);
            result = memory ? getPicture(reinterpret_cast<const char*>(file.data()),
                                         static_cast<LONG_PTR>(file.size()), 1, &info, &pixels, nullptr, 0)
                            : getPicture(path.c_str(), 0, 0, &info, &pixels, nullptr, 0);
            QueryPerformanceCounter(&end);
            if (result == 0) {
                LocalFree(info);
                LocalFree(pixels);
            }
            const double ms = static_cast<double>(end.QuadPart - start.QuadPart) * 1000 /
                              static_cast<double>(frequency.QuadPart);
            if (ms < fastest) fastest = ms;
            if (ms > slowest) slowest = ms;
        }
        std::printf("%zu-byte file declaring %ux%u, %s: result %d, %.2f-%.2f ms\n", file.size(), kHugeWidth,
                    kHugeHeight, memory ? "from memory" : "by name", result, fastest, slowest);
    }
    DeleteFileA(path.c_str());
    return 0;
}
