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
constexpr const wchar_t* kExtension = L".grp";
constexpr const wchar_t* kProgId = L"Tesmora.GrpImage";

// Every entry below follows a page of Microsoft's documentation, named with
// it; docs/wic-registry.md lists them all, and stage 27 compares the
// registry with that table.

// "How to Write a WIC-Enabled CODEC" (Registering your codec): the pattern
// WIC matches the first bytes against, as the library's probe looks: "SZDD"
// at the start and the letters "GRP" as the stream's first literals, behind
// the 14-byte header and the first flag byte.
constexpr BYTE kPattern[18] = {'S', 'Z', 'D', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'G', 'R', 'P'};
constexpr BYTE kMask[18] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF};
// The same page: the rank WIC gives this decoder among those whose pattern
// matches one file; no other decoder's pattern matches a GRP file.
constexpr DWORD kArbitrationPriority = 10;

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
        return Check(RegCreateKeyExW(root_, path.s, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key_,
                                     nullptr));
    }
    bool Set(const wchar_t* name, const wchar_t* text, DWORD type = REG_SZ) {
        const DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
        return Check(RegSetValueExW(key_, name, 0, type, reinterpret_cast<const BYTE*>(text), bytes));
    }
    // Sets `name` only when the key has no such value yet: a value another
    // program put there stays its own.
    bool SetIfAbsent(const wchar_t* name, const wchar_t* text) {
        const LSTATUS status = RegQueryValueExW(key_, name, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_SUCCESS) return true;
        return status == ERROR_FILE_NOT_FOUND ? Set(name, text) : Check(status);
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

Text ClassKey(const GUID& clsid) { return Text() << kClasses << L"CLSID\\" << clsid; }
Text InstanceKey() {
    return Text() << kClasses << L"CLSID\\" << CATID_WICBitmapDecoders << L"\\Instance\\" << kDecoderClsid;
}
Text ProgIdKey() { return Text() << kClasses << kProgId; }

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

// "InprocServer32" (COM): the class's DLL, by its full path, free threaded.
bool WriteServer(Writer& w, const GUID& clsid) {
    wchar_t* path = ModulePath();
    if (path == nullptr) return w.Fail(E_OUTOFMEMORY);
    const bool wrote = w.Key(ClassKey(clsid) << L"\\InprocServer32") && w.Set(nullptr, path) &&
                       w.Set(L"ThreadingModel", L"Both");
    std::free(path);
    return wrote;
}

// "How to Write a WIC-Enabled CODEC" (Registering your codec): the decoder's
// class with its WIC values, pixel formats and pattern, and its instance
// under the category of WIC decoders.
bool WriteDecoder(Writer& w) {
    if (!WriteServer(w, kDecoderClsid)) return false;
    const Text format = ClassKey(kDecoderClsid) << L"\\Formats\\" << GUID_WICPixelFormat8bppIndexed;
    const Text pattern = ClassKey(kDecoderClsid) << L"\\Patterns\\0";
    return w.Key(ClassKey(kDecoderClsid)) && w.Set(nullptr, kFriendlyName) && w.Set(L"FriendlyName", kFriendlyName) &&
           w.Set(L"Description", L"Reads GRP pictures: 8-bit palette pictures in an SZDD container") &&
           w.Set(L"Author", L"The Tesmora developers") && w.Set(L"Vendor", kVendor) &&
           w.Set(L"Version", kVersion) && w.Set(L"SpecVersion", L"1.0.0.0") &&
           w.Set(L"ColorManagementVersion", L"1.0.0.0") && w.Set(L"ContainerFormat", kContainerFormat) &&
           w.Set(L"MimeTypes", L"image/x-grp") && w.Set(L"FileExtensions", kExtension) &&
           w.SetNumber(L"SupportAnimation", 0) && w.SetNumber(L"SupportChromaKey", 0) &&
           w.SetNumber(L"SupportLossless", 1) && w.SetNumber(L"SupportMultiframe", 0) &&
           w.SetNumber(L"ArbitrationPriority", kArbitrationPriority) && w.Key(format) && w.Key(pattern) &&
           w.SetNumber(L"Position", 0) && w.SetNumber(L"Length", sizeof kPattern) &&
           w.SetBytes(L"Pattern", kPattern, sizeof kPattern) && w.SetBytes(L"Mask", kMask, sizeof kMask) &&
           w.SetNumber(L"EndOfStream", 0) && w.Key(InstanceKey()) && w.Set(L"CLSID", kDecoderClsid) &&
           w.Set(L"FriendlyName", kFriendlyName);
}

// "Registering and Distributing Property Handlers": the handler's class.
bool WritePropertyHandlerClass(Writer& w) {
    return WriteServer(w, kPropertyHandlerClsid) && w.Key(ClassKey(kPropertyHandlerClsid)) &&
           w.Set(nullptr, L"Tesmora GRP Property Handler");
}

constexpr const wchar_t* kKindMap = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\KindMap";

// A value of a key that other programs may share with us: written when
// registering, and removed only while it still holds what we wrote.
struct SharedValue {
    const wchar_t* key;   // below the root
    const wchar_t* name;  // null for the default value
    const wchar_t* text;
    bool keepOthers;      // written only when the value is not there yet
};

// Explorer's thumbnail provider for photos, {C7657C4A-...}, registered for
// the interface IThumbnailProvider, {e357fccd-...}; the Windows Photo
// Viewer's class {FFE2A43C-...} as the image preview verb.
#define TESMORA_GRP L"Software\\Classes\\.grp"
#define TESMORA_SFA L"Software\\Classes\\SystemFileAssociations\\.grp"
#define TESMORA_THUMBNAIL L"\\ShellEx\\{e357fccd-a995-4576-b01f-234630154e96}"
constexpr const wchar_t* kThumbnailProvider = L"{C7657C4A-9F68-40fa-A4DF-96BC08EB3551}";
constexpr const wchar_t* kPhotoViewer = L"{FFE2A43C-56B9-4bf5-9A79-CC6D4285608A}";

constexpr SharedValue kExplorerValues[] = {
    // "File Types" and "Programmatic Identifiers": the extension names its
    // ProgID, unless another program's already is the default.
    {TESMORA_GRP, nullptr, L"Tesmora.GrpImage", true},
    // "Perceived Types" and "MIME type" in "File Types".
    {TESMORA_GRP, L"Content Type", L"image/x-grp", false},
    {TESMORA_GRP, L"PerceivedType", L"image", false},
    // "Programmatic Identifiers" (OpenWithProgids): one of the ProgIDs
    // "Open with" offers.
    {TESMORA_GRP L"\\OpenWithProgids", L"Tesmora.GrpImage", L"", false},
    // "How to Write a WIC-Enabled CODEC" (Shell integration): thumbnails and
    // the image preview verb through Windows's own handlers.
    {TESMORA_GRP TESMORA_THUMBNAIL, nullptr, kThumbnailProvider, false},
    {TESMORA_GRP L"\\ShellEx\\ContextMenuHandlers\\ShellImagePreview", nullptr, kPhotoViewer, false},
    {TESMORA_SFA TESMORA_THUMBNAIL, nullptr, kThumbnailProvider, false},
    // "Registering and Distributing Property Handlers" (property lists):
    // what the Details pane, the tooltip and the tiles show.
    {TESMORA_SFA, L"FullDetails",
     L"prop:System.PropGroup.Image;System.Image.Dimensions;System.Image.HorizontalSize;System.Image.VerticalSize;"
     L"System.Image.BitDepth;System.PropGroup.FileSystem;System.ItemNameDisplay;System.ItemType;"
     L"System.ItemFolderPathDisplay;System.Size;System.DateCreated;System.DateModified;System.FileAttributes",
     false},
    {TESMORA_SFA, L"PreviewDetails", L"prop:System.Image.Dimensions;System.Image.BitDepth;System.Size;System.DateModified",
     false},
    {TESMORA_SFA, L"InfoTip", L"prop:System.ItemType;System.Image.Dimensions;System.Size", false},
    {TESMORA_SFA, L"ExtendedTileInfo", L"prop:System.ItemType;System.Image.Dimensions", false},
};

// "Registering and Distributing Property Handlers": the handler for the
// extension, read from HKEY_LOCAL_MACHINE only, in each width's own view.
constexpr const wchar_t* kPropertyHandlerKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertyHandlers\\.grp";

// The entry naming our handler; `clsid` holds its class as text.
SharedValue HandlerValue(const Text& clsid) { return {kPropertyHandlerKey, nullptr, clsid.s, false}; }
Text HandlerClass() { return Text() << kPropertyHandlerClsid; }

// "Kind" in the Windows Property System (System.Kind): the kind map of the
// machine, which is the only one Explorer reads.
constexpr SharedValue kKindMapValue = {kKindMap, L".grp", L"picture", false};

bool WriteShared(Writer& w, const SharedValue& v) {
    if (!w.Key(Text() << v.key)) return false;
    return v.keepOthers ? w.SetIfAbsent(v.name, v.text) : w.Set(v.name, v.text);
}

// "Programmatic Identifiers": the ProgID with its friendly name, icon and
// open verb. The verb is the one Windows's own picture types hold: the
// Windows Photo Viewer, with its class as the verb's drop target.
bool WriteProgId(Writer& w) {
    return w.Key(ProgIdKey()) && w.Set(nullptr, L"GRP image") &&
           w.Key(ProgIdKey() << L"\\DefaultIcon") &&
           w.Set(nullptr, L"%SystemRoot%\\System32\\imageres.dll,-72", REG_EXPAND_SZ) &&
           w.Key(ProgIdKey() << L"\\shell\\open\\command") &&
           w.Set(nullptr,
                 L"%SystemRoot%\\System32\\rundll32.exe \"%ProgramFiles%\\Windows Photo Viewer\\PhotoViewer.dll\", "
                 L"ImageView_Fullscreen %1",
                 REG_EXPAND_SZ) &&
           w.Key(ProgIdKey() << L"\\shell\\open\\DropTarget") && w.Set(L"Clsid", kPhotoViewer);
}

bool WriteExplorerEntries(Writer& w, Scope scope) {
    for (const SharedValue& v : kExplorerValues)
        if (!WriteShared(w, v)) return false;
    if (!WriteProgId(w)) return false;
    return scope != Scope::kMachine || WriteShared(w, kKindMapValue);
}

// Deletes `name` under `path` when it still holds `text`.
HRESULT RemoveValueIfOurs(HKEY root, const Text& path, const wchar_t* name, const wchar_t* text) {
    if (!path.ok) return E_UNEXPECTED;
    HKEY key;
    LSTATUS status = RegOpenKeyExW(root, path.s, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
    if (status == ERROR_FILE_NOT_FOUND) return S_OK;
    if (status != ERROR_SUCCESS) return FromWin32(status);
    wchar_t held[512] = {};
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

void RemoveShared(HKEY root, const SharedValue& v, HRESULT* first) {
    Keep(first, RemoveValueIfOurs(root, Text() << v.key, v.name, v.text));
}

// Deletes `path` and then each of its parents, as far as each is left empty
// and no further than `stop` levels up.
void RemoveKeysIfEmpty(HKEY root, const wchar_t* path, int stop, HRESULT* first) {
    Text t;
    t << path;
    for (int level = 0; level <= stop && t.ok; ++level) {
        Keep(first, RemoveKeyIfEmpty(root, t));
        wchar_t* cut = wcsrchr(t.s, L'\\');
        if (cut == nullptr) break;
        *cut = 0;
    }
}

void RemoveExplorerEntries(HKEY root, Scope scope, HRESULT* result) {
    for (const SharedValue& v : kExplorerValues) RemoveShared(root, v, result);
    Keep(result, RemoveTree(root, ProgIdKey()));
    // Keys Register may have made for them, the deepest first; the
    // SystemFileAssociations key itself is there on every Windows, not in a
    // fresh Wine prefix.
    RemoveKeysIfEmpty(root, TESMORA_GRP L"\\ShellEx\\ContextMenuHandlers\\ShellImagePreview", 2, result);
    RemoveKeysIfEmpty(root, TESMORA_GRP TESMORA_THUMBNAIL, 1, result);
    RemoveKeysIfEmpty(root, TESMORA_GRP L"\\OpenWithProgids", 0, result);
    RemoveKeysIfEmpty(root, TESMORA_GRP, 0, result);
    RemoveKeysIfEmpty(root, TESMORA_SFA TESMORA_THUMBNAIL, 3, result);
    if (scope == Scope::kMachine) RemoveShared(root, kKindMapValue, result);
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

}  // namespace

HRESULT Register(Scope scope) {
    Writer w(Root(scope));
    const bool explorer = OwnsExplorerEntries();
    bool wrote = WriteDecoder(w) && WritePropertyHandlerClass(w);
    if (wrote && scope == Scope::kMachine) {
        const Text clsid = HandlerClass();
        wrote = clsid.ok ? WriteShared(w, HandlerValue(clsid)) : w.Fail(E_UNEXPECTED);
    }
    if (!wrote || (explorer && !WriteExplorerEntries(w, scope))) {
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
    Keep(&first, RemoveTree(root, ClassKey(kDecoderClsid)));
    Keep(&first, RemoveTree(root, ClassKey(kPropertyHandlerClsid)));
    // A user's classes may have had none of these before.
    const Text category = Text() << kClasses << L"CLSID\\" << CATID_WICBitmapDecoders;
    Keep(&first, RemoveKeyIfEmpty(root, Text(category) << L"\\Instance"));
    Keep(&first, RemoveKeyIfEmpty(root, category));
    Keep(&first, RemoveKeyIfEmpty(root, Text() << kClasses << L"CLSID"));
    if (scope == Scope::kMachine) {
        const Text clsid = HandlerClass();
        if (clsid.ok) RemoveShared(root, HandlerValue(clsid), &first);
        // PropertySystem\PropertyHandlers: there on every Windows, not in Wine.
        RemoveKeysIfEmpty(root, kPropertyHandlerKey, 2, &first);
    }
    if (OwnsExplorerEntries()) RemoveExplorerEntries(root, scope, &first);
    Keep(&first, RemoveKeyIfEmpty(root, Text() << L"Software\\Classes"));
    return first;
}

}  // namespace wic
