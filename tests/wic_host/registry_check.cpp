// The registration as the registry holds it, in this program's view (a
// 32-bit program sees the 32-bit codec's): present after regsvr32, and not a
// value of it left after regsvr32 /u.
#include "tests/wic_host/wic_checks.h"

namespace wic_host {

namespace {

// A braced GUID is 38 characters, so with its terminator it needs 39 of the 40 places; the rest
// stays zero.
std::wstring Braced(const GUID& guid) {
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

// A value as text (REG_SZ), as a number (REG_DWORD) or as bytes; empty when missing.
struct Value {
    // Stays false when the key cannot be opened or the value is missing, which tells a missing
    // value from one that is there but empty.
    bool found = false;
    DWORD type = 0;
    Bytes bytes;
    std::wstring text() const {
        // Only REG_SZ counts as text, so a path stored as REG_EXPAND_SZ reads as empty. The size
        // in bytes includes the stored terminator, which is dropped: ".grp" takes 10 bytes, and 10
        // / 2 - 1 gives 4 characters.
        if (type != REG_SZ || bytes.size() < 2) return L"";
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2 - 1);
    }
    // A missing value or one of another type gives 0xFFFFFFFF rather than 0, so a check for 0
    // cannot pass on a value that was never written.
    DWORD number() const { return type == REG_DWORD && bytes.size() == 4 ? *reinterpret_cast<const DWORD*>(bytes.data()) : ~0u; }
};

// A null name reads the key's default value.
Value Read(HKEY root, const std::wstring& path, const wchar_t* name) {
    Value v;
    HKEY key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return v;
    DWORD size = 0;
    // The first call passes no buffer and fetches only the type and the size, so that the bytes
    // can be sized for the second.
    if (RegQueryValueExW(key, name, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
        v.bytes.resize(size);
        v.found = RegQueryValueExW(key, name, nullptr, &v.type, v.bytes.data(), &size) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return v;
}

// Finds keys that hold no values, which Read cannot tell from missing ones.
bool KeyExists(HKEY root, const std::wstring& path) {
    HKEY key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Explorer's entries belong to the codec of the system's own width.
bool ExplorerEntriesHere() {
#if defined(_WIN64)
    return true;
#else
    // A 32-bit program on 64-bit Windows runs under WOW64 and gets false; on 32-bit Windows it
    // gets true. If the call itself fails, the entries are expected too.
    BOOL wow64 = FALSE;
    return !IsWow64Process(GetCurrentProcess(), &wow64) || !wow64;
#endif
}

// Key and value names are ASCII.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
std::string Name(const std::wstring& key, const wchar_t* value) {
    return Narrow(key) + " " + (value != nullptr ? Narrow(value) : "(default)");
}

}  // namespace

// One list of texts serves both directions: with `present` each must match, without it each must
// be missing. An entry added to the list is therefore checked after registration and after
// removal.
void CheckRegistry(const std::string& scope, bool present) {
    const HKEY root = scope == "user" ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    const std::wstring classes = L"Software\\Classes\\";
    const std::wstring clsid = classes + L"CLSID\\" + Braced(kDecoderClsid);
    // WIC finds decoders by listing the instances under this category, so the codec needs this
    // entry beside its own class.
    const std::wstring instance = classes + L"CLSID\\" + Braced(CATID_WICBitmapDecoders) + L"\\Instance\\" +
                                  Braced(kDecoderClsid);
    const std::wstring thumbnail = L"\\ShellEx\\{e357fccd-a995-4576-b01f-234630154e96}";
    const std::wstring imagePreview = L"\\ShellEx\\ContextMenuHandlers\\ShellImagePreview";
    const std::wstring handler = classes + L"CLSID\\{E19AC7C1-8604-4098-A05B-043989BDD66F}";
    const std::wstring kindMap = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\KindMap";
    const std::string where = scope + ": ";

    struct Text {
        std::wstring key;
        // Null stands for the key's default value.
        const wchar_t* name;
        std::wstring want;
    };
    std::vector<Text> texts = {
        {clsid, L"FriendlyName", L"Tesmora GRP Decoder"},
        {clsid, L"Author", L"The Tesmora developers"},
        {clsid, L"Vendor", L"{9D1C208F-8E34-4CF2-88D0-C6E52B23C521}"},
        {clsid, L"Version", Wide(tesmora_version())},
        {clsid, L"ContainerFormat", Braced(kGrpContainer)},
        {clsid, L"MimeTypes", L"image/x-grp"},
        {clsid, L"FileExtensions", L".grp"},
        {clsid + L"\\InprocServer32", L"ThreadingModel", L"Both"},
        {instance, L"CLSID", Braced(kDecoderClsid)},
        {instance, L"FriendlyName", L"Tesmora GRP Decoder"},
        {handler + L"\\InprocServer32", L"ThreadingModel", L"Both"},
    };
    const bool explorer = ExplorerEntriesHere();
    if (explorer) {
        for (const std::wstring& ext : {classes + L".grp", classes + L"SystemFileAssociations\\.grp"})
            texts.push_back({ext + thumbnail, nullptr, L"{C7657C4A-9F68-40fa-A4DF-96BC08EB3551}"});
        texts.push_back({classes + L".grp" + imagePreview, nullptr, L"{FFE2A43C-56B9-4bf5-9A79-CC6D4285608A}"});
        texts.push_back({classes + L".grp", nullptr, L"Tesmora.GrpImage"});
        texts.push_back({classes + L"Tesmora.GrpImage\\shell\\open\\DropTarget", L"Clsid",
                         L"{FFE2A43C-56B9-4bf5-9A79-CC6D4285608A}"});
        texts.push_back({classes + L".grp", L"Content Type", L"image/x-grp"});
        texts.push_back({classes + L".grp", L"PerceivedType", L"image"});
        // KindMap is expected only in the machine scope, so a user registration is not checked for
        // it.
        if (scope == "machine") texts.push_back({kindMap, L".grp", L"picture"});
    }

    if (!present) {
        for (const Text& t : texts) {
            const Value v = Read(root, t.key, t.name);
            // Tests for the value itself, not its text, so a leftover of any type or an empty one
            // fails.
            Check(where + "gone: " + Name(t.key, t.name), !v.found);
        }
        // The loop above sees values only; an emptied key left behind shows up here. The numbers,
        // formats and patterns are not in the list and are covered by the decoder's key being
        // gone.
        Check(where + "gone: the decoder's key", !KeyExists(root, clsid));
        Check(where + "gone: the category instance", !KeyExists(root, instance));
        Check(where + "gone: the property handler's class", !KeyExists(root, handler));
        if (explorer) {
            // For the extension's own key only ShellEx and the listed values must be gone; the
            // .grp key itself may remain.
            Check(where + "gone: .grp\\ShellEx", !KeyExists(root, classes + L".grp\\ShellEx"));
            Check(where + "gone: SystemFileAssociations\\.grp", !KeyExists(root, classes + L"SystemFileAssociations\\.grp"));
            Check(where + "gone: the ProgID", !KeyExists(root, classes + L"Tesmora.GrpImage"));
        }
        return;
    }
    for (const Text& t : texts) {
        const Value v = Read(root, t.key, t.name);
        Check(where + Name(t.key, t.name), v.found && v.text() == t.want, Narrow(v.text()));
    }
    // The DLL the class names is a file that exists.
    for (const std::wstring& key : {clsid, handler}) {
        // The DLL's path is the default value of InprocServer32; a missing one gives empty text
        // and fails below.
        const std::wstring dll = Read(root, key + L"\\InprocServer32", nullptr).text();
        Check(where + Narrow(key) + ": InprocServer32 names an existing file",
              !dll.empty() && GetFileAttributesW(dll.c_str()) != INVALID_FILE_ATTRIBUTES);
    }
    Check(where + "one frame, lossless, no animation", Read(root, clsid, L"SupportMultiframe").number() == 0 &&
                                                      Read(root, clsid, L"SupportLossless").number() == 1 &&
                                                      Read(root, clsid, L"SupportAnimation").number() == 0);
    // The format is named by the subkey itself, so its existence is enough.
    Check(where + "Formats: 8bppIndexed",
          KeyExists(root, clsid + L"\\Formats\\" + Braced(GUID_WICPixelFormat8bppIndexed)));
    const std::wstring pattern = clsid + L"\\Patterns\\0";
    const Value bytes = Read(root, pattern, L"Pattern"), mask = Read(root, pattern, L"Mask");
    Check(where + "pattern position 0, 18 bytes",
          Read(root, pattern, L"Position").number() == 0 && Read(root, pattern, L"Length").number() == 18 &&
              Read(root, pattern, L"EndOfStream").number() == 0);
    const Bytes wantPattern = {'S', 'Z', 'D', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'G', 'R', 'P'};
    // 255 marks a byte that must match and 0 one that is ignored: bytes 0 to 3 and 15 to 17 count,
    // the 11 between may hold anything. 4 + 11 + 3 gives the Length of 18.
    const Bytes wantMask = {255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255};
    Check(where + "pattern: SZDD at 0, GRP at 15", bytes.type == REG_BINARY && bytes.bytes == wantPattern &&
                                                       mask.type == REG_BINARY && mask.bytes == wantMask);
}

}  // namespace wic_host
