// A WIC program of our own, run under Wine: it opens GRP files through
// Windows Imaging Component as Explorer, Paint or a WPF program would,
// without knowing which DLL decodes them, and compares what comes out with
// the library's own decode. Prints "N passed, N failed".
//   wic_host decode DIR               every decoding check, files written to DIR
//   wic_host smoke DIR                one picture by file name and by stream
//   wic_host registry present|absent machine|user
//   wic_host shell DIR                the property handler and the association
//   wic_host uninstall FOLDER         FOLDER\uninstall.exe /S _?=FOLDER, waited for
//   wic_host load FILE [SIZE]         FILE once, in full or scaled to fit SIZE x SIZE, and
//                                     the process's peak working set (for the benchmarks)
#include <cstdio>
#include <cstring>

#include "tests/wic_host/wic_checks.h"

// Each run does one mode: wmain turns its arguments into UTF-8, creates the one WIC factory, runs
// that mode's check groups and, for the checking modes, turns the two counters into the exit code.
// A picture check has two sides: Decode asks the library for its own answer, and CheckPicture asks
// a WIC decoder for the same things and compares them. MemoryStream, CreateOurDecoder and
// CheckPicture use the factory directly, so they work only between its creation and its release in
// wmain. The uninstall mode needs no COM and returns before COM is started.
extern "C" HRESULT WINAPI WICConvertBitmapSource(REFWICPixelFormatGUID format, IWICBitmapSource* source,
                                                 IWICBitmapSource** converted);

namespace wic_host {

namespace {

// Plain ints without a lock, so two threads must not be inside Check at once.
int passed = 0;
int failed = 0;
// Owned by wmain, which releases it once at the end. Factory() lends the pointer without AddRef,
// so a caller must not release it.
IWICImagingFactory* factory = nullptr;

}  // namespace

void Check(const std::string& name, bool ok, const std::string& detail) {
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("FAILED %s%s%s\n", name.c_str(), detail.empty() ? "" : ": ", detail.c_str());
}

std::string Hex(HRESULT hr) {
    char text[16];
    // HRESULT is signed; the cast matches %lx and keeps a failure as eight digits, so E_FAIL gives
    // 0x80004005. These ten characters and the terminator fit in the 16 bytes.
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(hr));
    return text;
}

std::wstring Wide(const std::string& utf8) {
    // The length -1 makes n count the terminator: "ab" gives n = 3 and a string of 2. An empty
    // text (n = 1) and a failed conversion (n = 0) both end as an empty string.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], n);
    return out;
}

Expected Decode(const Bytes& file) {
    Expected e{};
    e.info.struct_size = sizeof e.info;
    e.status = tesmora_read_info(file.data(), file.size(), nullptr, &e.info);
    // A refused file keeps its status and leaves both pixel buffers empty.
    if (e.status != TESMORA_OK) return e;
    // Widened before multiplying: 65536 x 65536 gives 2^32 here, where 32-bit arithmetic would
    // wrap to 0 and slip under the limit. 8192 x 8192 is exactly 2^26 and is still decoded.
    // Anything larger returns TESMORA_OK with empty buffers, so such a result can't serve for
    // comparing pixels.
    const uint64_t pixels = uint64_t{e.info.width} * e.info.height;
    if (pixels > (uint64_t{1} << 26)) return e;  // the hostile sizes: not decoded here
    e.indices.resize(static_cast<size_t>(pixels));
    e.rgba.resize(static_cast<size_t>(pixels) * 4);
    tesmora_decode(file.data(), file.size(), nullptr, TESMORA_FORMAT_INDEX8, 0, 0, e.indices.data(),
                   e.indices.size(), nullptr);
    tesmora_decode(file.data(), file.size(), nullptr, TESMORA_FORMAT_RGBA8, 0, 0, e.rgba.data(), e.rgba.size(),
                   nullptr);
    return e;
}

IWICImagingFactory* Factory() { return factory; }

HRESULT MemoryStream(const Bytes& file, IWICStream** stream_ret) {
    HRESULT hr = factory->CreateStream(stream_ret);
    if (FAILED(hr)) return hr;
    // An empty vector may have a null data(), so an empty file is passed as a valid address with
    // length 0. The byte is static because the stream keeps the address after this function
    // returns.
    static BYTE none = 0;
    hr = (*stream_ret)->InitializeFromMemory(file.empty() ? &none : const_cast<BYTE*>(file.data()),
                                             static_cast<DWORD>(file.size()));
    // After a failure the caller holds null and has nothing to release.
    if (FAILED(hr)) {
        (*stream_ret)->Release();
        *stream_ret = nullptr;
    }
    return hr;
}

HRESULT CreateOurDecoder(IWICBitmapDecoder** decoder_ret) {
    *decoder_ret = nullptr;
    Ref<IEnumUnknown> all;
    HRESULT hr = factory->CreateComponentEnumerator(WICDecoder, WICComponentEnumerateDefault, &all);
    if (FAILED(hr)) return hr;
    IUnknown* item;
    ULONG got;
    // One decoder at a time; at the end of the list Next no longer gives S_OK. The first decoder
    // with our container format wins, and a failure of its CreateInstance is returned as it is.
    while (all->Next(1, &item, &got) == S_OK && got == 1) {
        Ref<IWICBitmapDecoderInfo> info;
        hr = item->QueryInterface(IID_IWICBitmapDecoderInfo, reinterpret_cast<void**>(&info));
        // The query gave `info` a reference of its own, so the item can go now, whether the query
        // succeeded or not.
        item->Release();
        GUID container;
        if (SUCCEEDED(hr) && SUCCEEDED(info->GetContainerFormat(&container)) && container == kGrpContainer)
            return info->CreateInstance(decoder_ret);
    }
    return WINCODEC_ERR_COMPONENTNOTFOUND;
}

// The decoder must be initialised already, and `want` must hold both pixel buffers, since their
// sizes set how much is copied out below.
void CheckPicture(const std::string& name, IWICBitmapDecoder* decoder, const Expected& want) {
    GUID container{};
    Check(name + ": container format", SUCCEEDED(decoder->GetContainerFormat(&container)) && container == kGrpContainer);
    UINT count = 0;
    Check(name + ": one frame", decoder->GetFrameCount(&count) == S_OK && count == 1);
    Ref<IWICBitmapFrameDecode> frame;
    // Frames count from 0, so 1 is the first that must be missing. The pointer must stay null as
    // well.
    Check(name + ": no second frame", decoder->GetFrame(1, &frame) == WINCODEC_ERR_FRAMEMISSING && !frame);
    HRESULT hr = decoder->GetFrame(0, &frame);
    Check(name + ": GetFrame(0)", hr == S_OK && frame, Hex(hr));
    // The checks below all call through the frame; without it the failure above is the last result
    // for this picture.
    if (!frame) return;
    const uint32_t w = want.info.width, h = want.info.height;
    UINT gotW = 0, gotH = 0;
    Check(name + ": GetSize", frame->GetSize(&gotW, &gotH) == S_OK && gotW == w && gotH == h,
          std::to_string(gotW) + " x " + std::to_string(gotH));
    WICPixelFormatGUID format{};
    Check(name + ": 8bppIndexed", frame->GetPixelFormat(&format) == S_OK && format == GUID_WICPixelFormat8bppIndexed);
    double dpiX = 0, dpiY = 0;
    Check(name + ": 96 dpi", frame->GetResolution(&dpiX, &dpiY) == S_OK && dpiX == 96.0 && dpiY == 96.0);

    // The palette, from the frame and from the decoder.
    for (int from = 0; from < 2; ++from) {
        Ref<IWICPalette> palette;
        factory->CreatePalette(&palette);
        hr = from == 0 ? frame->CopyPalette(palette.p) : decoder->CopyPalette(palette.p);
        WICColor colors[256] = {};
        UINT n = 0;
        bool same = hr == S_OK && palette->GetColors(256, colors, &n) == S_OK && n == 256;
        // The loop ends at the first colour that differs, because `same` is part of its condition.
        for (int k = 0; same && k < 256; ++k) {
            const uint8_t* rgb = want.info.palette + 3 * k;
            // WICColor is 0xAARRGGBB and the library's palette is R, G, B bytes: 10 20 30 (hex)
            // must come out as 0xFF102030. Entry 2 sits at bytes 6 to 8.
            same = colors[k] == (0xFF000000u | (WICColor{rgb[0]} << 16) | (WICColor{rgb[1]} << 8) | rgb[2]);
        }
        Check(name + (from == 0 ? ": frame palette" : ": decoder palette"), same, Hex(hr));
    }

    // Filled with 0xCD so that pixels the codec reports as copied but never wrote show up as
    // differences. The rows are w bytes apart, without padding, as in the library's own buffer.
    Bytes indices(want.indices.size(), 0xCD);
    hr = frame->CopyPixels(nullptr, w, static_cast<UINT>(indices.size()), indices.data());
    Check(name + ": indices", hr == S_OK && indices == want.indices, Hex(hr));

    // 32bppBGRA through WIC's own converter.
    Ref<IWICBitmapSource> bgra;
    hr = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.p, &bgra);
    Bytes pixels(want.rgba.size(), 0xCD);
    if (SUCCEEDED(hr)) hr = bgra->CopyPixels(nullptr, w * 4, static_cast<UINT>(pixels.size()), pixels.data());
    // WIC's order is B, G, R, A and the library's is R, G, B, A, so bytes 0 and 2 change places: 3
    // 2 1 255 becomes 1 2 3 255.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
    Check(name + ": 32bppBGRA", hr == S_OK && pixels == want.rgba, Hex(hr));

    // Nothing else to hand out.
    Ref<IWICBitmapSource> none;
    Check(name + ": no frame thumbnail", frame->GetThumbnail(&none) == WINCODEC_ERR_CODECNOTHUMBNAIL);
    Check(name + ": no decoder thumbnail", decoder->GetThumbnail(&none) == WINCODEC_ERR_CODECNOTHUMBNAIL);
    Check(name + ": no preview", decoder->GetPreview(&none) == WINCODEC_ERR_UNSUPPORTEDOPERATION);
    Ref<IWICMetadataQueryReader> reader;
    Check(name + ": no metadata", frame->GetMetadataQueryReader(&reader) == WINCODEC_ERR_UNSUPPORTEDOPERATION &&
                                      decoder->GetMetadataQueryReader(&reader) == WINCODEC_ERR_UNSUPPORTEDOPERATION);
    // Starts at 7 so that the 0 has to come from the call.
    UINT contexts = 7;
    Check(name + ": no colour contexts", frame->GetColorContexts(0, nullptr, &contexts) == S_OK && contexts == 0);
}

// The uninstaller as a script runs it to wait for it: NSIS takes everything
// behind "_?=" as the folder, unquoted, so the command line is built here.
void RunUninstaller(const std::string& folder) {
    std::wstring line = L"\"" + Wide(folder) + L"\\uninstall.exe\" /S _?=" + Wide(folder);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and no
    // constant.
    const bool started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                        &process) != 0;
    Check("uninstaller started", started, std::to_string(GetLastError()));
    if (!started) return;
    constexpr DWORD kDeadline = 300000;  // a deadline for a hung uninstaller, not a speed test
    const DWORD waited = WaitForSingleObject(process.hProcess, kDeadline);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    Check("uninstaller finished within 300 s", waited == WAIT_OBJECT_0);
    // The exit code counts only for a process that has ended; after a timeout both this check and
    // the one above fail.
    Check("uninstaller exit code 0", waited == WAIT_OBJECT_0 && code == 0, std::to_string(code));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace wic_host

int wmain(int argc, wchar_t** argv) {
    using namespace wic_host;
    auto arg = [&](int i) {
        // A missing argument reads as an empty text, so a call without a mode ends at the usage
        // message.
        if (i >= argc) return std::string();
        const int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string s(n > 0 ? n - 1 : 0, '\0');
        if (n > 1) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, &s[0], n, nullptr, nullptr);
        return s;
    };
    const std::string mode = arg(1);
    if (mode == "uninstall") {
        RunUninstaller(arg(2));
        std::printf("%d passed, %d failed\n", passed, failed);
        return failed == 0 ? 0 : 1;
    }
    if (mode != "decode" && mode != "smoke" && mode != "registry" && mode != "shell" && mode != "load") {
        std::fprintf(stderr, "usage: wic_host decode|smoke|shell DIR, wic_host registry present|absent machine|user,\n"
                             "wic_host load FILE [SIZE], or wic_host uninstall FOLDER\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory)))) {
        std::printf("no WIC imaging factory\n");
        return 1;
    }
    if (mode == "registry") {
        // Any word other than "present" checks for absence.
        CheckRegistry(arg(3), arg(2) == "present");
    } else if (mode == "shell") {
        CheckProperties(arg(2));
        CheckAssociation();
    } else if (mode == "smoke") {
        CheckSmoke(arg(2));
    } else if (mode == "load") {
        // The path goes on as the UTF-16 it came in, without the detour through UTF-8; SIZE is 0
        // when it is not given.
        LoadOnce(argc > 2 ? argv[2] : L"", argc > 3 ? static_cast<UINT>(_wtoi(argv[3])) : 0);
        factory->Release();
        CoUninitialize();
        return 0;
    } else {
        const std::string dir = arg(2);
        CheckCodecInfo();
        CheckStandardCases(dir);
        CheckDecoderCalls(dir);
        CheckRectangles();
        CheckScaledCopies();
        CheckScaledDecode();
        CheckHostileSizes(dir);
        CheckThreads(dir);
    }
    // The factory must go before CoUninitialize, which may unload the DLL its code lives in.
    factory->Release();
    CoUninitialize();
    std::printf("%d passed, %d failed\n", passed, failed);
    // A run in which no check passed fails too, so a mode that did nothing can't look like a
    // success.
    return failed == 0 && passed > 0 ? 0 : 1;
}
