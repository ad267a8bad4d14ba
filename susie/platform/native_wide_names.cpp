// CreateFileW for native builds: the UTF-16 name becomes the UTF-8 path that
// Linux file systems hold, then opens as CreateFileA does.
#include "platform/win_stand_in.h"

#include <string>

namespace {

// Splits a code point into six-bit groups behind a lead byte that tells the length: 0x20AC becomes
// E2 82 AC. The three-byte branch would encode a surrogate as readily, so the caller must have
// ruled those out.
void AppendUtf8(uint32_t code, std::string* out) {
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (code >> 18)));
        out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// False for a lone surrogate, which no UTF-8 path can spell.
bool Utf8FromUtf16(LPCWSTR name, std::string* path_ret) {
    // Built apart from the result, so `*path_ret` keeps its old value when the name is refused
    // halfway.
    std::string path;
    for (const WCHAR* p = name; *p != 0; ++p) {
        uint32_t unit = *p;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // Reading one unit ahead stays inside the string: at worst it is the terminator, and 0
            // fails the range test below.
            uint32_t low = p[1];
            if (low < 0xDC00 || low > 0xDFFF) return false;
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), &path);
            // Steps over the low half, which the next round would otherwise refuse as a lone
            // surrogate.
            ++p;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        } else {
            AppendUtf8(unit, &path);
        }
    }
    *path_ret = std::move(path);
    return true;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile) {
    std::string path;
    if (fileName == nullptr || !Utf8FromUtf16(fileName, &path)) return INVALID_HANDLE_VALUE;
    return CreateFileA(path.c_str(), access, shareMode, security, disposition, flagsAndAttributes,
                       templateFile);
}
