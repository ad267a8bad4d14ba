// What the WIC host checks, each group in a file of its own; all report
// through Check (wic_host.cpp) as "N passed, N failed".
#pragma once

#include <windows.h>
#include <wincodec.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tesmora/tesmora.h"

namespace wic_host {

using Bytes = std::vector<uint8_t>;

// {4FDE33A2-5E31-41E8-A2AD-47FB759A2E5D}: the GRP container format, the one
// identity of the codec a WIC program knows.
constexpr GUID kGrpContainer = {0x4fde33a2, 0x5e31, 0x41e8, {0xa2, 0xad, 0x47, 0xfb, 0x75, 0x9a, 0x2e, 0x5d}};
// {6DD9555F-33CB-45D8-BD49-AE26869A53F6}: the decoder class, for the registry checks only.
constexpr GUID kDecoderClsid = {0x6dd9555f, 0x33cb, 0x45d8, {0xbd, 0x49, 0xae, 0x26, 0x86, 0x9a, 0x53, 0xf6}};

void Check(const std::string& name, bool ok, const std::string& detail = "");
std::string Hex(HRESULT hr);
std::wstring Wide(const std::string& utf8);

// What the library itself makes of a file: its verdict, size, palette, and
// the pixels as indices and as RGBA.
struct Expected {
    tesmora_status status;
    tesmora_info info;
    Bytes indices;
    Bytes rgba;
};
Expected Decode(const Bytes& file);

// A COM object released when it goes out of scope.
template <typename T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { Reset(); }
    void Reset() {
        if (p != nullptr) p->Release();
        p = nullptr;
    }
    T** operator&() {
        Reset();
        return &p;
    }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

IWICImagingFactory* Factory();
// A stream over `file` (which must outlive it).
HRESULT MemoryStream(const Bytes& file, IWICStream** stream_ret);
// Our decoder, found among WIC's decoders by its container format.
HRESULT CreateOurDecoder(IWICBitmapDecoder** decoder_ret);

// Writes `file` as DIR/name; the path, for CreateDecoderFromFilename.
std::wstring WriteTestFile(const std::string& dir, const std::string& name, const Bytes& file);
// What Initialize answers for a file the library judged as `e` says.
HRESULT ExpectedInitialize(const Expected& e);

// Every check of one picture the codec decodes, against the library's decode.
void CheckPicture(const std::string& name, IWICBitmapDecoder* decoder, const Expected& want);

void CheckStandardCases(const std::string& dir);
void CheckCodecInfo();
void CheckDecoderCalls(const std::string& dir);
void CheckRectangles();
void CheckScaledCopies();
void CheckScaledDecode();
void CheckHostileSizes(const std::string& dir);
void CheckThreads(const std::string& dir);
// The registry entries of a registration, or their absence. `scope` is
// "machine" or "user".
void CheckRegistry(const std::string& scope, bool present);
// The property handler over files written to `dir`, and the extension's
// association: what Explorer asks (machine registrations only: Wine's
// HKEY_CLASSES_ROOT holds the machine's classes).
void CheckProperties(const std::string& dir);
void CheckAssociation();
// One picture by file name from `dir`: what the installer test asks.
void CheckSmoke(const std::string& dir);
void LoadOnce(const std::wstring& path, UINT size);

}  // namespace wic_host
