#include "registration.h"

#include <shlobj.h>
#include <wincodec.h>

#include <cstdlib>
#include <cwchar>

#include "guids.h"
#include "module.h"
#include "tesmora/version.h"

namespace wic {

namespace {

// Key paths and values short enough for a fixed buffer; the DLL's own path
// is the one long text and is read into a buffer of its own.
struct Text {
    wchar_t s[320] = {};
    bool ok = true;

    Text& operator<<(const wchar_t* part) {
        const size_t have = wcslen(s), add = wcslen(part);
        if (add >= sizeof s / sizeof s[0] - have) {
            ok = false;
            return *this;
        }
        wmemcpy(s + have, part, add + 1);
        return *this;
    }
    Text& operator<<(const GUID& guid) {
        wchar_t braced[40];
        if (StringFromGUID2(guid, braced, 40) == 0) {
            ok = false;
            return *this;
        }
        return *this << braced;
    }
};

#define TESMORA_WIDE_(text) L##text
#define TESMORA_WIDE(text) TESMORA_WIDE_(text)
constexpr const wchar_t* kVersion = TESMORA_WIDE(TESMORA_VERSION_STRING);
constexpr const wchar_t* kFriendlyName = L"Tesmora GRP Decoder";
constexpr const wchar_t* kClasses = L"Software\\Classes\\";
constexpr const wchar_t* kKindMap = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\KindMap";
constexpr const wchar_t* kExtension = L".grp";
// Explorer's photo thumbnail provider and preview handler, which open any
// picture through WIC; the interface each is registered for comes first.
constexpr const wchar_t* kThumbnailKey = L"ShellEx\\{e357fccd-a995-4576-b01f-234630154e96}";
constexpr const wchar_t* kThumbnailProvider = L"{C7657C4A-9F68-40fa-A4DF-96BC08EB3551}";
constexpr const wchar_t* kPreviewKey = L"ShellEx\\{8895b1c6-b41f-4c1c-a562-0d564250836f}";
constexpr const wchar_t* kPreviewHandler = L"{FFE2A43C-56B9-4bf5-9A79-CC6D4285608A}";

// The pattern WIC matches the first bytes against, as the library's probe
// looks: "SZDD" at the start and the letters "GRP" as the stream's first
// literals, behind the 14-byte header and the first flag byte.
constexpr BYTE kPattern[18] = {'S', 'Z', 'D', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'G', 'R', 'P'};
constexpr BYTE kMask[18] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF};

HKEY Root(Scope scope) { return scope == Scope::kMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// Explorer runs at the system's own width and reads that registry view: the
// 32-bit codec on 64-bit Windows leaves the extension's entries to the
// 64-bit one, so removing either codec never takes the other's away.
bool OwnsExplorerEntries() {
#if defined(_WIN64)
    return true;
#else
    BOOL wow64 = FALSE;
    return !IsWow64Process(GetCurrentProcess(), &wow64) || !wow64;
#endif
}

HRESULT FromWin32(LSTATUS status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

class Writer {
public:
    explicit Writer(HKEY root) : root_(root) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { Close(); }

    // Opens (making it when missing) the key at `path`; the values below go there.
    bool Key(const Text& path) {
        Close();
        if (!path.ok) return Fail(E_UNEXPECTED);
        return Check(RegCreateKeyExW(root_, path.s, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr));
    }
    bool Set(const wchar_t* name, const wchar_t* text) {
        const DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
        return Check(RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes));
    }
    bool Set(const wchar_t* name, const GUID& guid) {
        Text text;
        text << guid;
        return text.ok ? Set(name, text.s) : Fail(E_UNEXPECTED);
    }
    bool SetNumber(const wchar_t* name, DWORD number) {
        return Check(RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number));
    }
    bool SetBytes(const wchar_t* name, const BYTE* bytes, DWORD size) {
        return Check(RegSetValueExW(key_, name, 0, REG_BINARY, bytes, size));
    }
    HRESULT result() const { return result_; }
    bool Fail(HRESULT hr) {
        if (SUCCEEDED(result_)) result_ = hr;
        return false;
    }

private:
    void Close() {
        if (key_ != nullptr) RegCloseKey(key_);
        key_ = nullptr;
    }
    bool Check(LSTATUS status) { return status == ERROR_SUCCESS || Fail(FromWin32(status)); }

    HKEY root_;
    HKEY key_ = nullptr;
    HRESULT result_ = S_OK;
};

Text ClassKey() { return Text() << kClasses << L"CLSID\\" << kDecoderClsid; }
Text InstanceKey() {
    return Text() << kClasses << L"CLSID\\" << CATID_WICBitmapDecoders << L"\\Instance\\" << kDecoderClsid;
}
Text ExtensionKey(const wchar_t* under, const wchar_t* sub) {
    Text t;
    t << kClasses;
    if (under[0] != 0) t << under << L"\\";
    t << kExtension;
    if (sub != nullptr) t << L"\\" << sub;
    return t;
}

// This DLL's full path, in a buffer the caller frees.
wchar_t* ModulePath() {
    constexpr DWORD kCapacity = 32768;
    auto* path = static_cast<wchar_t*>(std::malloc(kCapacity * sizeof(wchar_t)));
    if (path == nullptr) return nullptr;
    const DWORD n = GetModuleFileNameW(ModuleHandle(), path, kCapacity);
    if (n == 0 || n >= kCapacity) {
        std::free(path);
        return nullptr;
    }
    return path;
}

bool WriteDecoder(Writer& w) {
    wchar_t* path = ModulePath();
    if (path == nullptr) return w.Fail(E_OUTOFMEMORY);
    Text dll = ClassKey();
    dll << L"\\InprocServer32";
    const bool wrote = w.Key(dll) && w.Set(nullptr, path) && w.Set(L"ThreadingModel", L"Both");
    std::free(path);
    if (!wrote) return false;
    Text format = ClassKey();
    format << L"\\Formats\\" << GUID_WICPixelFormat8bppIndexed;
    Text pattern = ClassKey();
    pattern << L"\\Patterns\\0";
    return w.Key(ClassKey()) && w.Set(nullptr, kFriendlyName) && w.Set(L"FriendlyName", kFriendlyName) &&
           w.Set(L"Author", L"The Tesmora developers") && w.Set(L"Vendor", kVendor) &&
           w.Set(L"Version", kVersion) && w.Set(L"SpecVersion", L"1.0.0.0") &&
           w.Set(L"ColorManagementVersion", L"1.0.0.0") && w.Set(L"ContainerFormat", kContainerFormat) &&
           w.Set(L"MimeTypes", L"image/x-grp") && w.Set(L"FileExtensions", kExtension) &&
           w.SetNumber(L"SupportAnimation", 0) && w.SetNumber(L"SupportChromaKey", 0) &&
           w.SetNumber(L"SupportLossless", 1) && w.SetNumber(L"SupportMultiframe", 0) &&
           w.Key(format) && w.Key(pattern) && w.SetNumber(L"Position", 0) &&
           w.SetNumber(L"Length", sizeof kPattern) && w.SetBytes(L"Pattern", kPattern, sizeof kPattern) &&
           w.SetBytes(L"Mask", kMask, sizeof kMask) && w.SetNumber(L"EndOfStream", 0) &&
           w.Key(InstanceKey()) && w.Set(L"CLSID", kDecoderClsid) && w.Set(L"FriendlyName", kFriendlyName);
}

constexpr const wchar_t* kSystemAssociations = L"SystemFileAssociations";

// A value of the extension's keys that other programs may share with us.
struct SharedValue {
    const wchar_t* under;  // L"" or kSystemAssociations
    const wchar_t* sub;    // below the extension's key, or null for the key itself
    const wchar_t* name;   // null for the default value
    const wchar_t* text;
};

constexpr SharedValue kShared[] = {
    {L"", nullptr, L"Content Type", L"image/x-grp"},
    {L"", nullptr, L"PerceivedType", L"image"},
    {L"", kThumbnailKey, nullptr, kThumbnailProvider},
    {L"", kPreviewKey, nullptr, kPreviewHandler},
    {kSystemAssociations, kThumbnailKey, nullptr, kThumbnailProvider},
    {kSystemAssociations, kPreviewKey, nullptr, kPreviewHandler},
};

// Where the extension's keys are: under the classes' key itself, and under
// SystemFileAssociations (there on every Windows, not in a fresh Wine prefix).
constexpr const wchar_t* kExtensionHomes[] = {L"", kSystemAssociations};

bool WriteExplorerEntries(Writer& w, Scope scope) {
    for (const SharedValue& v : kShared)
        if (!w.Key(ExtensionKey(v.under, v.sub)) || !w.Set(v.name, v.text)) return false;
    // Explorer reads the kind map of the machine only.
    if (scope == Scope::kMachine) return w.Key(Text() << kKindMap) && w.Set(kExtension, L"picture");
    return true;
}

// Deletes `name` under `path` when it still holds `text`.
HRESULT RemoveValueIfOurs(HKEY root, const Text& path, const wchar_t* name, const wchar_t* text) {
    if (!path.ok) return E_UNEXPECTED;
    HKEY key;
    LSTATUS status = RegOpenKeyExW(root, path.s, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
    if (status == ERROR_FILE_NOT_FOUND) return S_OK;
    if (status != ERROR_SUCCESS) return FromWin32(status);
    wchar_t held[64] = {};
    DWORD type = 0, size = sizeof held - sizeof held[0];
    status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(held), &size);
    if (status == ERROR_SUCCESS && type == REG_SZ && wcscmp(held, text) == 0)
        status = RegDeleteValueW(key, name);
    else if (status == ERROR_FILE_NOT_FOUND || status == ERROR_MORE_DATA || status == ERROR_SUCCESS)
        status = ERROR_SUCCESS;  // not there, or someone else's
    RegCloseKey(key);
    return FromWin32(status);
}

// Deletes the key at `path` when it holds neither values nor keys.
HRESULT RemoveKeyIfEmpty(HKEY root, const Text& path) {
    if (!path.ok) return E_UNEXPECTED;
    HKEY key;
    LSTATUS status = RegOpenKeyExW(root, path.s, 0, KEY_QUERY_VALUE, &key);
    if (status == ERROR_FILE_NOT_FOUND) return S_OK;
    if (status != ERROR_SUCCESS) return FromWin32(status);
    DWORD subkeys = 0, values = 0;
    status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                              nullptr, nullptr);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return FromWin32(status);
    if (subkeys != 0 || values != 0) return S_OK;
    status = RegDeleteKeyW(root, path.s);
    return status == ERROR_FILE_NOT_FOUND ? S_OK : FromWin32(status);
}

HRESULT RemoveTree(HKEY root, const Text& path) {
    if (!path.ok) return E_UNEXPECTED;
    const LSTATUS status = RegDeleteTreeW(root, path.s);
    return status == ERROR_FILE_NOT_FOUND ? S_OK : FromWin32(status);
}

// Every removal is tried; the first failure is reported.
void Keep(HRESULT* first, HRESULT hr) {
    if (SUCCEEDED(*first) && FAILED(hr)) *first = hr;
}

void RemoveExplorerEntries(HKEY root, Scope scope, HRESULT* result) {
    HRESULT& first = *result;
    for (const SharedValue& v : kShared)
        Keep(&first, RemoveValueIfOurs(root, ExtensionKey(v.under, v.sub), v.name, v.text));
    // Keys Register may have made for them, the deepest first.
    const wchar_t* const subs[] = {kThumbnailKey, kPreviewKey, L"ShellEx", nullptr};
    for (const wchar_t* home : kExtensionHomes)
        for (const wchar_t* sub : subs) Keep(&first, RemoveKeyIfEmpty(root, ExtensionKey(home, sub)));
    Keep(&first, RemoveKeyIfEmpty(root, Text() << kClasses << kSystemAssociations));
    if (scope == Scope::kMachine) Keep(&first, RemoveValueIfOurs(root, Text() << kKindMap, kExtension, L"picture"));
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

}  // namespace

HRESULT Register(Scope scope) {
    Writer w(Root(scope));
    const bool explorer = OwnsExplorerEntries();
    if (!WriteDecoder(w) || (explorer && !WriteExplorerEntries(w, scope))) {
        const HRESULT hr = w.result();
        Unregister(scope);
        return FAILED(hr) ? hr : E_FAIL;
    }
    if (explorer) SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    return S_OK;
}

HRESULT Unregister(Scope scope) {
    const HKEY root = Root(scope);
    HRESULT first = S_OK;
    Keep(&first, RemoveTree(root, InstanceKey()));
    Keep(&first, RemoveTree(root, ClassKey()));
    // A user's classes may have had none of these before.
    const Text category = Text() << kClasses << L"CLSID\\" << CATID_WICBitmapDecoders;
    Keep(&first, RemoveKeyIfEmpty(root, Text(category) << L"\\Instance"));
    Keep(&first, RemoveKeyIfEmpty(root, category));
    Keep(&first, RemoveKeyIfEmpty(root, Text() << kClasses << L"CLSID"));
    if (OwnsExplorerEntries()) RemoveExplorerEntries(root, scope, &first);
    Keep(&first, RemoveKeyIfEmpty(root, Text() << L"Software\\Classes"));
    return first;
}

}  // namespace wic
