// The standard cases through WIC's own lookup, by file (named .grp and not)
// and by stream, and through our decoder directly; the codec as WIC lists it;
// the decoder's calls out of order.
#include <algorithm>
#include <cstdio>

#include "testing/grp_fixtures.h"
#include "tests/wic_host/wic_checks.h"

namespace wic_host {

namespace {

// The first bytes WIC matches against the registered pattern.
bool MatchesPattern(const Bytes& file) {
    // The container header takes bytes 0 to 13 and the first flag byte is 14, so a stream that
    // opens with three literals shows the image's "GRP" at 15 to 17. The size test comes first
    // because it guards the indexing.
    return file.size() >= 18 && std::equal(file.begin(), file.begin() + 4, "SZDD") && file[15] == 'G' &&
           file[16] == 'R' && file[17] == 'P';
}

// Gives "case07" for 7. File names are built from this and not from the case's own title, which
// may hold characters a path cannot.
std::string Name(size_t index) {
    char text[16];
    std::snprintf(text, sizeof text, "case%02u", static_cast<unsigned>(index));
    return text;
}

// One way of asking WIC for a decoder: succeeds with ours exactly when the
// file is a picture WIC can tell by its first bytes.
void CheckLookup(const std::string& name, HRESULT hr, IWICBitmapDecoder* decoder, const Expected& want,
                 bool found) {
    // Any failure code will do here; the exact code is checked on our own decoder in
    // CheckStandardCases.
    if (!found) {
        Check(name + ": declined", FAILED(hr), Hex(hr));
        return;
    }
    Check(name + ": found", hr == S_OK && decoder != nullptr, Hex(hr));
    if (decoder != nullptr) CheckPicture(name, decoder, want);
}

}  // namespace

// Returns the path even when writing failed; the failure is reported through Check, under the
// file's name.
std::wstring WriteTestFile(const std::string& dir, const std::string& name, const Bytes& file) {
    const std::wstring path = Wide(dir + "\\" + name);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD wrote = 0;
    // An empty file skips WriteFile, and wrote stays 0, which equals its size. A short write fails
    // the last comparison.
    const bool ok = h != INVALID_HANDLE_VALUE &&
                    (file.empty() || WriteFile(h, file.data(), static_cast<DWORD>(file.size()), &wrote, nullptr)) &&
                    wrote == file.size();
    // The file was opened with share mode 0, so WIC could not open it while this handle is still
    // there.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    Check("write " + name, ok);
    return path;
}

// Translates the library's verdict on a file into the HRESULT that the decoder's Initialize must
// return for it. Several statuses share one code, so a new status needs a case here or it is
// expected as E_FAIL.
HRESULT ExpectedInitialize(const Expected& e) {
    switch (e.status) {
        // The library's default limits decide; a picture without pixels is declined.
        case TESMORA_OK:
            return (e.info.flags & TESMORA_INFO_EMPTY) != 0 ? WINCODEC_ERR_IMAGESIZEOUTOFRANGE : S_OK;
        case TESMORA_ERR_LIMIT:
            return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
        case TESMORA_ERR_NO_CONTAINER:
        case TESMORA_ERR_NOT_GRP:
            return WINCODEC_ERR_UNKNOWNIMAGEFORMAT;
        case TESMORA_ERR_IMAGE_TOO_SHORT:
        case TESMORA_ERR_HEAD_CUT:
        case TESMORA_ERR_PIXELS_EXCEED:
            return WINCODEC_ERR_BADHEADER;
        case TESMORA_ERR_DEPTH:
            return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
        case TESMORA_ERR_DIMENSIONS:
        case TESMORA_ERR_SIZE_OVERFLOW:
            return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
        case TESMORA_ERR_NO_MEMORY:
            return E_OUTOFMEMORY;
        default:
            return E_FAIL;
    }
}

// Takes each fixture through four attempts: by file under two extensions, by stream, and on our
// decoder directly. The library's own Decode supplies the expected picture and status for all
// four.
void CheckStandardCases(const std::string& dir) {
    const std::vector<fixtures::FileCase> cases = fixtures::StandardCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const fixtures::FileCase& c = cases[i];
        const Bytes& file = c.bytes;
        const Expected want = Decode(file);
        const HRESULT initialize = ExpectedInitialize(want);
        // Both conditions are needed: a file that decodes well but lacks "GRP" at bytes 15 to 17
        // should be declined by WIC's lookup, while Initialize called directly still returns S_OK.
        const bool found = initialize == S_OK && MatchesPattern(file);
        const std::string name = Name(i) + " (" + c.name + ")";
        // The same answer is expected under both names, which shows that the contents decide and
        // not the extension.
        for (const char* extension : {".grp", ".picture"}) {
            const std::wstring path = WriteTestFile(dir, Name(i) + extension, file);
            Ref<IWICBitmapDecoder> decoder;
            const HRESULT hr = Factory()->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                                    WICDecodeMetadataCacheOnDemand, &decoder);
            CheckLookup(name + " by file " + extension, hr, decoder.p, want, found);
        }
        {
            Ref<IWICStream> stream;
            Ref<IWICBitmapDecoder> decoder;
            HRESULT hr = MemoryStream(file, &stream);
            if (SUCCEEDED(hr))
                hr = Factory()->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
            // If the stream could not be made, decoder is still null and CheckLookup does not go
            // on to the picture.
            CheckLookup(name + " by stream", hr, decoder.p, want, found);
        }
        // Our decoder itself gives the library's verdict, also on files WIC
        // would not hand it.
        Ref<IWICStream> stream;
        // A decoder and stream of their own, so nothing the lookups above did to theirs can affect
        // this result.
        Ref<IWICBitmapDecoder> decoder;
        HRESULT hr = CreateOurDecoder(&decoder);
        Check(name + ": our decoder", hr == S_OK, Hex(hr));
        if (FAILED(hr) || FAILED(MemoryStream(file, &stream))) continue;
        hr = decoder->Initialize(stream.p, WICDecodeMetadataCacheOnDemand);
        Check(name + ": Initialize gives " + Hex(initialize), hr == initialize, Hex(hr));
        // Goes by the code actually returned, since a decoder that refused the file has no picture
        // to compare.
        if (hr == S_OK) CheckPicture(name + " directly", decoder.p, want);
    }
}

// What WIC reads of the registration, through its own component info.
void CheckCodecInfo() {
    Ref<IWICBitmapDecoder> decoder;
    HRESULT hr = CreateOurDecoder(&decoder);
    Check("the codec is among WIC's decoders", hr == S_OK, Hex(hr));
    if (FAILED(hr)) return;
    Ref<IWICBitmapDecoderInfo> info;
    hr = decoder->GetDecoderInfo(&info);
    Check("GetDecoderInfo", hr == S_OK, Hex(hr));
    if (FAILED(hr)) return;
    // The text getters share one signature, so a member pointer picks the one to call. A failed
    // call gives "?", which equals none of the expected texts and so fails its check.
    auto text = [&](HRESULT (STDMETHODCALLTYPE IWICBitmapCodecInfo::*get)(UINT, WCHAR*, UINT*)) {
        WCHAR buffer[256] = {};
        UINT n = 0;
        return ((info.p->*get)(256, buffer, &n) == S_OK) ? std::wstring(buffer) : std::wstring(L"?");
    };
    Check("friendly name", text(&IWICBitmapCodecInfo::GetFriendlyName) == L"Tesmora GRP Decoder");
    Check("author", text(&IWICBitmapCodecInfo::GetAuthor) == L"The Tesmora developers");
    // Compared with the library's own version, so the registered text has to change along with it.
    Check("version", text(&IWICBitmapCodecInfo::GetVersion) == Wide(tesmora_version()));
    Check("file extensions", text(&IWICBitmapCodecInfo::GetFileExtensions) == L".grp");
    Check("MIME types", text(&IWICBitmapCodecInfo::GetMimeTypes) == L"image/x-grp");
    // There is room for four so that a second format, if listed, would be counted and n would not
    // be 1.
    GUID formats[4] = {};
    UINT n = 0;
    Check("pixel formats: 8bppIndexed only", info->GetPixelFormats(4, formats, &n) == S_OK && n == 1 &&
                                                 formats[0] == GUID_WICPixelFormat8bppIndexed);
}

// Calls in an order no program should use, and the capability probe.
void CheckDecoderCalls(const std::string& dir) {
    (void)dir;
    // Five by four gives 20 pixels, the sizes CopyPixels is called with further down. The text is
    // packed the same way, so it differs from the picture in its contents and not in its wrapping.
    const Bytes picture = fixtures::PackAsLiterals(fixtures::MakeGrpImage(5, 4));
    const Bytes text = fixtures::PackAsLiterals(Bytes(300, 'a'));
    Ref<IWICBitmapDecoder> decoder;
    if (FAILED(CreateOurDecoder(&decoder))) return;
    UINT count = 0;
    Ref<IWICBitmapFrameDecode> frame;
    Ref<IWICPalette> palette;
    // A real palette, so that the refusal of CopyPalette below comes from the missing Initialize
    // and not from a null argument.
    Factory()->CreatePalette(&palette);
    Check("GetFrameCount before Initialize", decoder->GetFrameCount(&count) == WINCODEC_ERR_NOTINITIALIZED);
    Check("GetFrame before Initialize", decoder->GetFrame(0, &frame) == WINCODEC_ERR_NOTINITIALIZED);
    Check("CopyPalette before Initialize", decoder->CopyPalette(palette.p) == WINCODEC_ERR_NOTINITIALIZED);
    GUID container{};
    // The container format is the same for any file, so it must be available without one.
    Check("GetContainerFormat before Initialize",
          decoder->GetContainerFormat(&container) == S_OK && container == kGrpContainer);

    // QueryCapability leaves the stream where it was.
    for (const Bytes* file : {&picture, &text}) {
        Ref<IWICStream> stream;
        if (FAILED(MemoryStream(*file, &stream))) continue;
        LARGE_INTEGER to;
        // Neither the start nor the end of the stream, so a decoder that rewinds to 0 or stays
        // where it stopped reading is noticed.
        to.QuadPart = 7;
        stream->Seek(to, STREAM_SEEK_SET, nullptr);
        // A value no answer should have, so that a capability left unwritten does not pass for the
        // 0 expected of the text.
        DWORD capability = 99;
        const HRESULT hr = decoder->QueryCapability(stream.p, &capability);
        LARGE_INTEGER zero{};
        ULARGE_INTEGER at{};
        // Moving by zero from the current position changes nothing and reports where the stream
        // stands.
        stream->Seek(zero, STREAM_SEEK_CUR, &at);
        const DWORD want = file == &picture ? WICBitmapDecoderCapabilityCanDecodeAllImages : 0;
        Check(std::string("QueryCapability of ") + (file == &picture ? "a picture" : "a text"),
              hr == S_OK && capability == want && at.QuadPart == 7, Hex(hr) + " " + std::to_string(capability));
    }

    // Initialize reads from the stream's start wherever the stream stands.
    Ref<IWICStream> stream;
    if (FAILED(MemoryStream(picture, &stream))) return;
    LARGE_INTEGER to;
    // Just past bytes 0 to 17, which MatchesPattern looks at.
    to.QuadPart = 18;
    stream->Seek(to, STREAM_SEEK_SET, nullptr);
    // This is the decoder that was probed above, so QueryCapability must not have counted as
    // initializing it.
    HRESULT hr = decoder->Initialize(stream.p, WICDecodeMetadataCacheOnLoad);
    Check("Initialize with the stream past the pattern", hr == S_OK, Hex(hr));
    CheckPicture("after a seek", decoder.p, Decode(picture));
    Check("Initialize twice", decoder->Initialize(stream.p, WICDecodeMetadataCacheOnLoad) == WINCODEC_ERR_WRONGSTATE);
    // The decoder is initialized by now, so E_INVALIDARG here means the null stream is refused
    // before the state is looked at.
    Check("Initialize without a stream", decoder->Initialize(nullptr, WICDecodeMetadataCacheOnLoad) == E_INVALIDARG);

    // A frame outlives its decoder.
    hr = decoder->GetFrame(0, &frame);
    // Gives up the decoder reference held here; the frame must itself keep whatever CopyPixels
    // needs.
    decoder.Reset();
    // Four rows of five bytes, with stride 5 and no padding. The null rectangle below asks for the
    // whole picture.
    Bytes indices(20, 0);
    Check("a frame outlives its decoder",
          hr == S_OK && frame->CopyPixels(nullptr, 5, 20, indices.data()) == S_OK && indices == Decode(picture).indices);

    // The DLL COM loaded stays while an object of it lives, and says so.
    HMODULE dll = GetModuleHandleW(L"tesmora-wic.dll");
    // GetModuleHandleW adds no reference, so the handle and the two function pointers below are
    // good only while COM keeps the DLL loaded.
    Check("COM loaded tesmora-wic.dll", dll != nullptr);
    if (dll == nullptr) return;
    // Through void (*)(), the one function type any other may be cast from.
    auto canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void (*)()>(GetProcAddress(dll, "DllCanUnloadNow")));
    auto getClass = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void (*)()>(GetProcAddress(dll, "DllGetClassObject")));
    // The decoder was released above, so the frame has to hold the DLL by itself.
    Check("DllCanUnloadNow while a frame lives", canUnload != nullptr && canUnload() == S_FALSE);
    frame.Reset();
    // S_OK also requires that the earlier checks let go of their decoders and frames, so a
    // reference leaked there shows up here.
    Check("DllCanUnloadNow once all are gone", canUnload != nullptr && canUnload() == S_OK);
    // Starts as a non-null value so that the check can see the failing call set it to null.
    void* object = reinterpret_cast<void*>(1);
    Check("DllGetClassObject of another class",
          getClass != nullptr && getClass(CLSID_WICImagingFactory, IID_IClassFactory, &object) ==
                                     CLASS_E_CLASSNOTAVAILABLE && object == nullptr);
    Ref<IClassFactory> classFactory;
    hr = getClass != nullptr ? getClass(kDecoderClsid, IID_IClassFactory, reinterpret_cast<void**>(&classFactory))
                             : E_FAIL;
    Check("DllGetClassObject of the decoder", hr == S_OK, Hex(hr));
    if (FAILED(hr)) return;
    Check("DllCanUnloadNow while the class object lives", canUnload() == S_FALSE);
    // Any non-null outer object is a request for aggregation, so the class object serves.
    // IID_IUnknown is the one interface an aggregating caller may ask for, which rules out a
    // refusal because of the interface.
    IUnknown* outer = reinterpret_cast<IUnknown*>(classFactory.p);
    Ref<IWICBitmapDecoder> made;
    Check("no aggregation",
          classFactory->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&made)) == CLASS_E_NOAGGREGATION);
    // Once the class object is released, the lock is the one thing left to keep the DLL in use.
    classFactory->LockServer(TRUE);
    classFactory.Reset();
    Check("DllCanUnloadNow while the server is locked", canUnload() == S_FALSE);
    // The lock is taken back through a class object of its own.
    if (SUCCEEDED(getClass(kDecoderClsid, IID_IClassFactory, reinterpret_cast<void**>(&classFactory)))) {
        // The lock belongs to the server as a whole, so another class object can undo it. That
        // object must go too before the last check, since it would hold the DLL like the first
        // one.
        classFactory->LockServer(FALSE);
        classFactory.Reset();
    }
    Check("DllCanUnloadNow after the lock is released", canUnload() == S_OK);
}

// A short run of the same two lookups on one 64 by 48 picture. Packed as literals, it has "GRP" at
// bytes 15 to 17, where WIC's pattern expects it.
void CheckSmoke(const std::string& dir) {
    const Bytes file = fixtures::PackAsLiterals(fixtures::MakeGrpImage(64, 48));
    const std::wstring path = WriteTestFile(dir, "smoke.grp", file);
    Ref<IWICBitmapDecoder> decoder;
    HRESULT hr = Factory()->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                      WICDecodeMetadataCacheOnDemand, &decoder);
    Check("smoke: found by file", hr == S_OK, Hex(hr));
    if (hr == S_OK) CheckPicture("smoke by file", decoder.p, Decode(file));
    Ref<IWICStream> stream;
    hr = MemoryStream(file, &stream);
    if (SUCCEEDED(hr)) hr = Factory()->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
    // hr also carries a failure to make the stream, so that is reported here too.
    Check("smoke: found by stream", hr == S_OK, Hex(hr));
    if (hr == S_OK) CheckPicture("smoke by stream", decoder.p, Decode(file));
}

}  // namespace wic_host
