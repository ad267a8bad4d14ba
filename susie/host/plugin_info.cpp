#include <cstring>

#include "host/exports.h"
#include "tesmora/version.h"

namespace {

struct InfoText {
    const char* bytes;
    int length;
};

constexpr char kTitle[] = "Tesmora GRP image plug-in " TESMORA_VERSION_STRING " (C) 2026 The Tesmora developers";
static_assert(sizeof kTitle - 1 < 128, "hosts pass 128-byte buffers for the title");

// Text 3, the file type a viewer lists, in the reader's language: Japanese
// in Shift-JIS (code page 932) for the ANSI entry, in UTF-16 for the W one;
// English for everyone else.
constexpr char kFileTypeCp932[] = "\x8B\x59\x89\xE6's GRP File";  // 戯画's GRP File
constexpr char kFileTypeEnglish[] = "Giga's GRP File";
constexpr WCHAR kFileTypeJapaneseW[] = {0x622F, 0x753B, '\'', 's', ' ', 'G', 'R', 'P', ' ', 'F', 'i', 'l', 'e', 0};

constexpr InfoText kInfoTexts[] = {
    {"00IN", 4},
    {kTitle, sizeof kTitle - 1},
    {"*.grp", 5},
    {kFileTypeEnglish, sizeof kFileTypeEnglish - 1},
};
constexpr int kInfoCount = sizeof kInfoTexts / sizeof kInfoTexts[0];

#if defined(_WIN32)
bool AnsiIsJapanese() { return GetACP() == 932; }
bool UiIsJapanese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE; }
#else
// Native builds (the tests and benchmarks) stand in for a Japanese Windows.
bool AnsiIsJapanese() { return true; }
bool UiIsJapanese() { return true; }
#endif

// Copies `length` units of `text` (at most buflen), terminates the text and
// clears the rest of the host's buffer; returns the units copied.
template <typename Unit>
int CopyOut(const Unit* text, int length, Unit* buf, int buflen) {
    const int copied = length < buflen ? length : buflen;
    std::memcpy(buf, text, static_cast<size_t>(copied) * sizeof(Unit));
    if (copied < buflen) std::memset(buf + copied, 0, static_cast<size_t>(buflen - copied) * sizeof(Unit));
    return copied;
}

}  // namespace

extern "C" TESMORA_ENTRY int WINAPI GetPluginInfo(int infono, LPSTR buf, int buflen) {
    if (static_cast<unsigned>(infono) >= static_cast<unsigned>(kInfoCount)) return 0;
    if (buflen <= 0) return 0;
    if (infono == 3 && AnsiIsJapanese()) return CopyOut(kFileTypeCp932, int{sizeof kFileTypeCp932 - 1}, buf, buflen);
    return CopyOut(kInfoTexts[infono].bytes, kInfoTexts[infono].length, buf, buflen);
}

extern "C" TESMORA_ENTRY int WINAPI GetPluginInfoW(int infono, WCHAR* buf, int buflen) {
    if (static_cast<unsigned>(infono) >= static_cast<unsigned>(kInfoCount)) return 0;
    if (buflen <= 0) return 0;
    if (infono == 3 && UiIsJapanese())
        return CopyOut(kFileTypeJapaneseW, int{sizeof kFileTypeJapaneseW / sizeof(WCHAR) - 1}, buf, buflen);
    // The other texts are ASCII: each byte one UTF-16 unit.
    WCHAR wide[128];
    const InfoText& text = kInfoTexts[infono];
    for (int k = 0; k < text.length; ++k) wide[k] = static_cast<WCHAR>(static_cast<unsigned char>(text.bytes[k]));
    return CopyOut(wide, text.length, buf, buflen);
}
