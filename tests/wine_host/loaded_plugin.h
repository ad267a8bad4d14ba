// What our Win32 test hosts share: Wine paths, and the exports of a loaded
// module resolved by name into the PluginApi the case checks call.
#pragma once

#include <windows.h>

#include <string>

#include "tests/fixtures/conformance.h"

namespace wine_host {

// Unix paths from CTest become paths on Wine's Z: drive.
inline std::string WindowsPath(std::string path) {
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& ch : path)
        if (ch == '/') ch = '\\';
    return path;
}

inline SIZE_T HostLocalSize(HLOCAL block) { return LocalSize(block); }
inline void HostLocalFree(HLOCAL block) { LocalFree(block); }

template <typename T>
T Export(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Every export by name; a missing one stays null for the caller to report.
inline fixtures::PluginApi ResolvePluginApi(HMODULE module) {
    fixtures::PluginApi api{
        Export<int(WINAPI*)(int, char*, int)>(module, "GetPluginInfo"),
        Export<int(WINAPI*)(const char*, ULONG_PTR)>(module, "IsSupported"),
        Export<int(WINAPI*)(const char*, LONG_PTR, unsigned int, void*)>(module, "GetPictureInfo"),
        Export<int(WINAPI*)(const char*, LONG_PTR, unsigned int, HLOCAL*, HLOCAL*, FARPROC, LONG_PTR)>(
            module, "GetPicture"),
        &HostLocalSize,
        &HostLocalFree,
    };
    api.isSupportedW = Export<int(WINAPI*)(const WCHAR*, ULONG_PTR)>(module, "IsSupportedW");
    api.getPictureInfoW =
        Export<int(WINAPI*)(const WCHAR*, LONG_PTR, unsigned int, void*)>(module, "GetPictureInfoW");
    api.getPictureW = Export<int(WINAPI*)(const WCHAR*, LONG_PTR, unsigned int, HLOCAL*, HLOCAL*, FARPROC,
                                          LONG_PTR)>(module, "GetPictureW");
    return api;
}

}  // namespace wine_host
