// What Explorer asks of a registered codec, as far as Wine can answer: the
// property handler's values for a picture, a cut picture and hostile files
// (found through the registry as the shell finds it, and through
// SHGetPropertyStoreFromParsingName where Wine implements it), and the
// ProgID's open verb through AssocQueryString.
#include <propsys.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>

#include "testing/grp_fixtures.h"
#include "testing/hostile.h"
#include "testing/tiny_files.h"
#include "tests/wic_host/wic_checks.h"

namespace wic_host {

namespace {

// System.Image.* from the image summary set {6444048F-4C8B-11D1-8B70-080036B11A03}.
constexpr GUID kImageSummary = {0x6444048f, 0x4c8b, 0x11d1, {0x8b, 0x70, 0x08, 0x00, 0x36, 0xb1, 0x1a, 0x03}};
constexpr PROPERTYKEY kHorizontalSize = {kImageSummary, 3};
constexpr PROPERTYKEY kVerticalSize = {kImageSummary, 4};
constexpr PROPERTYKEY kBitDepth = {kImageSummary, 7};
constexpr PROPERTYKEY kDimensions = {kImageSummary, 13};
constexpr IID kIidInitializeWithStream = {0xb824b49d, 0x22ac, 0x4161, {0xac, 0x8a, 0x99, 0x16, 0xe8, 0xfa, 0x3f, 0x7f}};
constexpr IID kIidPropertyStore = {0x886d8eeb, 0x8cf2, 0x4446, {0x8d, 0x02, 0xcd, 0xba, 0x1d, 0xbd, 0xcf, 0x99}};
constexpr IID kIidPropertyStoreCapabilities = {0xc8e2d566, 0x186e, 0x4d49, {0xbf, 0x41, 0x69, 0x09, 0xea, 0xd5, 0x6a, 0xcc}};

double Milliseconds(const LARGE_INTEGER& start) {
    LARGE_INTEGER end, rate;
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&rate);
    return double(end.QuadPart - start.QuadPart) * 1000.0 / double(rate.QuadPart);
}

// The handler's class as the shell finds it: the extension's entry under
// PropertySystem\PropertyHandlers in this program's registry view.
bool HandlerClass(CLSID* clsid) {
    wchar_t text[64] = {};
    DWORD size = sizeof text - sizeof text[0];
    const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE,
                                        L"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\"
                                        L"PropertyHandlers\\.grp",
                                        nullptr, RRF_RT_REG_SZ, nullptr, text, &size);
    return status == ERROR_SUCCESS && SUCCEEDED(CLSIDFromString(text, clsid));
}

// The values a store gives, as the test compares them.
struct Values {
    DWORD count = 0;
    bool keysListed = true;
    ULONG width = 0, height = 0, depth = 0;
    std::wstring dimensions;
    bool allEmpty = true;
};

Values Read(IPropertyStore* store) {
    Values v;
    store->GetCount(&v.count);
    for (DWORD i = 0; i < v.count; ++i) {
        PROPERTYKEY key;
        v.keysListed = v.keysListed && store->GetAt(i, &key) == S_OK &&
                       (key == kHorizontalSize || key == kVerticalSize || key == kBitDepth || key == kDimensions);
    }
    for (const PROPERTYKEY* key : {&kHorizontalSize, &kVerticalSize, &kBitDepth, &kDimensions}) {
        PROPVARIANT value;
        PropVariantInit(&value);
        if (store->GetValue(*key, &value) != S_OK) {
            v.allEmpty = false;
            continue;
        }
        if (value.vt != VT_EMPTY) v.allEmpty = false;
        if (value.vt == VT_UI4) {
            if (*key == kHorizontalSize) v.width = value.ulVal;
            if (*key == kVerticalSize) v.height = value.ulVal;
            if (*key == kBitDepth) v.depth = value.ulVal;
        } else if (value.vt == VT_LPWSTR && *key == kDimensions) {
            v.dimensions = value.pwszVal;
        }
        PropVariantClear(&value);
    }
    return v;
}

struct Case {
    std::string name;
    Bytes file;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    const Bytes picture = fixtures::PackAsLiterals(fixtures::MakeGrpImage(64, 48));
    cases.push_back({"picture.grp", picture});
    // Cut inside the pixels: still a picture (the viewer shows the rest in entry 0).
    cases.push_back({"cut-pixels.grp", Bytes(picture.begin(), picture.begin() + picture.size() - 1000)});
    // Cut inside the head: no picture.
    cases.push_back({"cut-head.grp", Bytes(picture.begin(), picture.begin() + 400)});
    cases.push_back({"at-pixel-limit.grp", TinyFileWithLargePicture(12470, 14351, 1000)});
    cases.push_back({"bomb-13377.grp", TinyFileWithLargePicture(13377, 13377, 200)});
    for (const HostileFile& f : HostileGrpFiles()) cases.push_back({"hostile-" + f.name, f.bytes});
    return cases;
}

// What the handler must give for `file`: the size when the codec would open
// it, judged from its first bytes as the handler judges; else nothing.
bool ExpectPicture(const Bytes& file, tesmora_info* info) {
    tesmora_options options{};
    options.struct_size = sizeof options;
    options.judge = TESMORA_JUDGE_PICTURE;
    info->struct_size = sizeof *info;
    return tesmora_read_info(file.data(), file.size(), &options, info) == TESMORA_OK &&
           (info->flags & TESMORA_INFO_EMPTY) == 0;
}

void CheckValues(const std::string& name, const Values& got, bool picture, const tesmora_info& info) {
    if (!picture) {
        Check(name + ": no properties", got.count == 0 && got.allEmpty, std::to_string(got.count));
        return;
    }
    wchar_t dims[40];
    swprintf(dims, 40, L"%u x %u", info.width, info.height);
    Check(name + ": four properties listed", got.count == 4 && got.keysListed, std::to_string(got.count));
    Check(name + ": width, height, bit depth 8",
          got.width == info.width && got.height == info.height && got.depth == 8,
          std::to_string(got.width) + " x " + std::to_string(got.height) + ", " + std::to_string(got.depth));
    Check(name + ": dimensions", got.dimensions == dims);
}

}  // namespace

void CheckProperties(const std::string& dir) {
    CLSID handler;
    Check("PropertyHandlers\\.grp names a class", HandlerClass(&handler));
    bool viaShell = true;
    for (const Case& c : Cases()) {
        const std::wstring path = WriteTestFile(dir, c.name, c.file);
        tesmora_info info{};
        const bool picture = ExpectPicture(c.file, &info);

        // As the shell does it: the registered class over the file's stream.
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        Ref<IInitializeWithStream> init;
        Ref<IStream> stream;
        HRESULT hr = CoCreateInstance(handler, nullptr, CLSCTX_INPROC_SERVER, kIidInitializeWithStream,
                                      reinterpret_cast<void**>(&init));
        if (SUCCEEDED(hr)) hr = SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, 0, FALSE,
                                                       nullptr, &stream);
        if (SUCCEEDED(hr)) hr = init->Initialize(stream.p, STGM_READ);
        Ref<IPropertyStore> store;
        if (SUCCEEDED(hr)) hr = init->QueryInterface(kIidPropertyStore, reinterpret_cast<void**>(&store));
        Values got;
        if (SUCCEEDED(hr)) got = Read(store.p);
        const double ms = Milliseconds(start);
        Check(c.name + ": handler initialised", hr == S_OK, Hex(hr));
        if (FAILED(hr)) continue;
        CheckValues(c.name, got, picture, info);
        std::printf("%s: property handler, %lu properties in %.2f ms\n", c.name.c_str(),
                    static_cast<unsigned long>(got.count), ms);
        Check(c.name + ": a second Initialize refused",
              init->Initialize(stream.p, STGM_READ) == HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED));
        Ref<IPropertyStoreCapabilities> caps;
        PROPVARIANT value;
        PropVariantInit(&value);
        Check(c.name + ": read only",
              init->QueryInterface(kIidPropertyStoreCapabilities, reinterpret_cast<void**>(&caps)) == S_OK &&
                  caps->IsPropertyWritable(kHorizontalSize) == S_FALSE && FAILED(store->SetValue(kHorizontalSize, value)) &&
                  FAILED(store->Commit()));

        // Through the shell's own call, where Wine has it.
        Ref<IPropertyStore> shell;
        QueryPerformanceCounter(&start);
        hr = SHGetPropertyStoreFromParsingName(path.c_str(), nullptr, GPS_DEFAULT, kIidPropertyStore,
                                               reinterpret_cast<void**>(&shell));
        if (hr == S_OK) {
            const Values fromShell = Read(shell.p);
            std::printf("%s: SHGetPropertyStoreFromParsingName in %.2f ms\n", c.name.c_str(), Milliseconds(start));
            if (picture) CheckValues(c.name + " (shell)", fromShell, true, info);
        } else if (viaShell) {
            std::printf("SHGetPropertyStoreFromParsingName gives %s here: the registered class is checked alone\n",
                        Hex(hr).c_str());
            viaShell = false;
        }
    }
}

// The ProgID's open verb as the shell resolves it for the extension.
void CheckAssociation() {
    struct {
        ASSOCSTR what;
        const wchar_t* verb;
        const wchar_t* want;  // a part of the answer
    } asks[] = {
        {ASSOCSTR_COMMAND, L"open", L"PhotoViewer.dll\", ImageView_Fullscreen %1"},
        {ASSOCSTR_FRIENDLYDOCNAME, nullptr, L"GRP image"},
        {ASSOCSTR_DEFAULTICON, nullptr, L"imageres.dll,-72"},
        {ASSOCSTR_CONTENTTYPE, nullptr, L"image/x-grp"},
    };
    for (const auto& a : asks) {
        wchar_t text[1024] = {};
        DWORD size = 1024;
        const HRESULT hr = AssocQueryStringW(ASSOCF_NONE, a.what, L".grp", a.verb, text, &size);
        const std::wstring got = text;
        Check("AssocQueryString " + std::to_string(int(a.what)) + " for .grp",
              hr == S_OK && got.find(a.want) != std::wstring::npos,
              Hex(hr) + " " + std::string(got.begin(), got.end()));
    }
}

}  // namespace wic_host
