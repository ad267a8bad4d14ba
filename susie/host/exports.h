// The exports of the plug-in, with the argument conventions of the Susie
// plug-in interface. Pointer-like arguments are pointer-sized, which on 32-bit
// Windows is the classic 32-bit interface and on x64 that of .sph modules.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

#if defined(_WIN32) && defined(__i386__) && defined(__GNUC__)
// MSVC and Delphi hosts keep the i386 stack only 4-byte aligned.
#define TESMORA_ENTRY __attribute__((force_align_arg_pointer))
#else
#define TESMORA_ENTRY
#endif

#pragma pack(push, 1)
struct PictureInfo {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    uint16_t x_density;
    uint16_t y_density;
    int16_t colorDepth;
#if UINTPTR_MAX > 0xFFFFFFFFu
    // 64-bit hosts put the handle on an 8-byte boundary.
    uint8_t reserved[2];
#endif
    HLOCAL hInfo;
};
#pragma pack(pop)

static_assert(sizeof(void*) == 4 ? sizeof(PictureInfo) == 26 : sizeof(PictureInfo) == 32,
              "PictureInfo is packed as hosts lay it out");
static_assert(offsetof(PictureInfo, hInfo) == (sizeof(void*) == 4 ? 22 : 24),
              "hosts read hInfo at 22 (32-bit) or 24 (64-bit)");

// The low three bits of `flag` choose the source: 0 a file name, else memory.
constexpr unsigned kSourceMask = 7;

extern "C" {

TESMORA_ENTRY int WINAPI GetPluginInfo(int infono, LPSTR buf, int buflen);
TESMORA_ENTRY int WINAPI IsSupported(LPCSTR filename, ULONG_PTR dw);
TESMORA_ENTRY int WINAPI GetPictureInfo(LPCSTR buf, LONG_PTR len, unsigned int flag,
                                        PictureInfo* lpInfo);
TESMORA_ENTRY int WINAPI GetPicture(LPCSTR buf, LONG_PTR len, unsigned int flag,
                                    HLOCAL* pHBInfo, HLOCAL* pHBm,
                                    FARPROC lpPrgressCallback, LONG_PTR lData);

// The same three taking a zero-terminated UTF-16 file name. In memory mode
// `buf` points at the file's bytes, as for the classic three.
TESMORA_ENTRY int WINAPI IsSupportedW(LPCWSTR filename, ULONG_PTR dw);
TESMORA_ENTRY int WINAPI GetPictureInfoW(LPCWSTR buf, LONG_PTR len, unsigned int flag,
                                         PictureInfo* lpInfo);
TESMORA_ENTRY int WINAPI GetPictureW(LPCWSTR buf, LONG_PTR len, unsigned int flag,
                                     HLOCAL* pHBInfo, HLOCAL* pHBm,
                                     FARPROC lpPrgressCallback, LONG_PTR lData);
// GetPluginInfo's texts in UTF-16, buflen counted in UTF-16 units; the file
// type (text 3) in the user's UI language, where GetPluginInfo's follows the
// ANSI code page.
TESMORA_ENTRY int WINAPI GetPluginInfoW(int infono, WCHAR* buf, int buflen);

}  // extern "C"
