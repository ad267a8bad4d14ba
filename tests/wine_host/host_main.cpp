// A small Win32 host: loads tesmora.spi with LoadLibrary, finds the exports
// by name and by ordinal, and runs the case table through them as a viewer
// would, freeing the blocks with LocalFree. Prints "N passed, N failed".
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "conformance.h"
#include "grp_fixtures.h"
#include "misaligned_call.h"

namespace {

int passed = 0;
int failed = 0;

void Check(const std::string& name, const std::vector<std::string>& failures) {
    if (failures.empty()) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("FAILED %s\n", name.c_str());
    for (const std::string& f : failures) std::printf("  %s\n", f.c_str());
}

void Check(const std::string& name, bool ok, const std::string& detail = "") {
    Check(name, ok ? std::vector<std::string>{} : std::vector<std::string>{detail.empty() ? name : detail});
}

// Unix paths from CTest become paths on Wine's Z: drive.
std::string WindowsPath(std::string path) {
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& ch : path)
        if (ch == '/') ch = '\\';
    return path;
}

SIZE_T HostLocalSize(HLOCAL block) { return LocalSize(block); }
void HostLocalFree(HLOCAL block) { LocalFree(block); }

template <typename T>
T Export(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

void CheckOrdinals(HMODULE module) {
    const char* names[] = {"GetPicture", "GetPictureInfo", "GetPluginInfo", "IsSupported"};
    for (int ordinal = 1; ordinal <= 4; ++ordinal) {
        FARPROC byName = GetProcAddress(module, names[ordinal - 1]);
        FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
        Check(std::string("export ") + names[ordinal - 1] + " at ordinal " + std::to_string(ordinal),
              byName != nullptr && byName == byOrdinal);
    }
}

// The exports remove their own arguments and work on a stack of any 4-byte
// alignment.
void CheckMisalignedCalls(HMODULE module, const std::string& dir) {
    const fixtures::Bytes file = fixtures::PackAsLiterals(fixtures::MakeGrpImage(640, 480));
    std::vector<std::string> failures;
    for (int shift = 0; shift < 16; shift += 4) {
        const std::string at = "shift " + std::to_string(shift) + ": ";
        HLOCAL info = nullptr, pixels = nullptr;
        uint32_t pictureArgs[] = {reinterpret_cast<uint32_t>(file.data()), static_cast<uint32_t>(file.size()), 1,
                                  reinterpret_cast<uint32_t>(&info), reinterpret_cast<uint32_t>(&pixels), 0, 0};
        int left = -1;
        int r = CallMisaligned(reinterpret_cast<void*>(GetProcAddress(module, "GetPicture")), pictureArgs, 7,
                               shift, &left);
        if (r != 0 || left != 0) failures.push_back(at + "GetPicture gave " + std::to_string(r) +
                                                    ", left " + std::to_string(left) + " bytes");
        if (info) LocalFree(info);
        if (pixels) LocalFree(pixels);

        uint8_t record[32];
        uint32_t infoArgs[] = {reinterpret_cast<uint32_t>(file.data()), static_cast<uint32_t>(file.size()), 1,
                               reinterpret_cast<uint32_t>(record)};
        r = CallMisaligned(reinterpret_cast<void*>(GetProcAddress(module, "GetPictureInfo")), infoArgs, 4, shift,
                           &left);
        if (r != 0 || left != 0) failures.push_back(at + "GetPictureInfo");

        uint32_t supportedArgs[] = {reinterpret_cast<uint32_t>(""), reinterpret_cast<uint32_t>(file.data())};
        r = CallMisaligned(reinterpret_cast<void*>(GetProcAddress(module, "IsSupported")), supportedArgs, 2, shift,
                           &left);
        if (r != 1 || left != 0) failures.push_back(at + "IsSupported");

        char text[256];
        uint32_t pluginArgs[] = {3, reinterpret_cast<uint32_t>(text), sizeof text};
        r = CallMisaligned(reinterpret_cast<void*>(GetProcAddress(module, "GetPluginInfo")), pluginArgs, 3, shift,
                           &left);
        if (r != 15 || left != 0) failures.push_back(at + "GetPluginInfo");
    }
    (void)dir;
    Check("stdcall exports on misaligned stacks", failures);
}

void CheckPluginInfo(const fixtures::PluginApi& api) {
    char buf[256];
    std::memset(buf, '#', sizeof buf);
    Check("plugin info 0", api.getPluginInfo(0, buf, sizeof buf) == 4 && std::memcmp(buf, "00IN\0", 5) == 0);
    Check("plugin info 2", api.getPluginInfo(2, buf, sizeof buf) == 5 && std::memcmp(buf, "*.grp\0", 6) == 0);
    Check("plugin info 3", api.getPluginInfo(3, buf, sizeof buf) == 15 &&
                               std::memcmp(buf, "\x8B\x59\x89\xE6's GRP File\0", 16) == 0);
    int titleLength = api.getPluginInfo(1, buf, 128);
    Check("plugin title", titleLength > 0 && titleLength < 128 && std::strncmp(buf, "Tesmora", 7) == 0);
    std::memset(buf, '#', sizeof buf);
    Check("plugin info 4 touches nothing", api.getPluginInfo(4, buf, sizeof buf) == 0 && buf[0] == '#');
    Check("plugin info cut", api.getPluginInfo(0, buf, 2) == 2 && buf[2] == '#');
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::printf("usage: %s tesmora.spi WORKDIR\n", argv[0]);
        return 2;
    }
    const std::string modulePath = WindowsPath(argv[1]);
    const std::string dir = WindowsPath(argv[2]);
    CreateDirectoryA(dir.c_str(), nullptr);

    HMODULE module = LoadLibraryA(modulePath.c_str());
    if (module == nullptr) {
        std::printf("cannot load %s (error %lu)\n0 passed, 1 failed\n", modulePath.c_str(), GetLastError());
        return 1;
    }
    fixtures::PluginApi api{
        Export<int(WINAPI*)(int, char*, int)>(module, "GetPluginInfo"),
        Export<int(WINAPI*)(const char*, ULONG_PTR)>(module, "IsSupported"),
        Export<int(WINAPI*)(const char*, LONG_PTR, unsigned int, void*)>(module, "GetPictureInfo"),
        Export<int(WINAPI*)(const char*, LONG_PTR, unsigned int, HLOCAL*, HLOCAL*, FARPROC, LONG_PTR)>(
            module, "GetPicture"),
        &HostLocalSize,
        &HostLocalFree,
    };
    CheckOrdinals(module);
    if (!api.getPluginInfo || !api.isSupported || !api.getPictureInfo || !api.getPicture) {
        std::printf("exports missing\n%d passed, %d failed\n", passed, failed + 1);
        return 1;
    }
    CheckPluginInfo(api);
    for (const fixtures::FileCase& c : fixtures::StandardCases())
        Check("case " + c.name, fixtures::CheckCase(api, c, dir + "\\case.grp"));
    Check("call options", fixtures::CheckCallOptions(api, dir));
    CheckMisalignedCalls(module, dir);

    FreeLibrary(module);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
