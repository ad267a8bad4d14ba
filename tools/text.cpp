/*
 * Converts names between the system's form, UTF-8 bytes and text fit for a terminal or a JSON
 * file. Nearly everything rests on one decoder, NextCodePoint, which always moves forward and
 * reports a bad byte instead of failing, so each caller chooses its own replacement. Surrogates
 * pass the decoder, and kSurrogatesAreNames then decides whether JSON and display output treat
 * them as characters or as stray bytes. The functions share no mutable state and can be called in
 * any order.
 */
#include "text.h"

#include <cstdint>
#include <cstdio>

namespace fs = std::filesystem;

namespace {

// Above 0x10FFFF, so it cannot collide with a decoded code point.
constexpr uint32_t kInvalid = 0xFFFFFFFFu;

// The code point at s[i] (moving i past it), or kInvalid for one byte that
// does not start a well-formed sequence. Surrogates are let through: WTF-8
// carries them, and callers decide what one means.
uint32_t NextCodePoint(const std::string& s, size_t* i) {
    const auto b0 = static_cast<unsigned char>(s[*i]);
    if (b0 < 0x80) {
        ++*i;
        return b0;
    }
    int extra;
    uint32_t cp, min;
    // C0 and C1 could only start overlong forms, and F5 and above would pass 0x10FFFF, so neither
    // is accepted as a lead byte. min is the smallest value that needs this length.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++*i;
        return kInvalid;
    }
    // The sequence is cut off by the end of the string: a three-byte lead with two bytes left
    // gives 2 <= 2. Only the lead is consumed, so the bytes after it are examined again on their
    // own.
    if (s.size() - *i <= static_cast<size_t>(extra)) {
        ++*i;
        return kInvalid;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[*i + k]);
        if ((b & 0xC0) != 0x80) {
            ++*i;
            return kInvalid;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, such as E0 80 80 decoding to 0, and values past Unicode's end, such
    // as F4 90 80 80 decoding to 0x110000.
    if (cp < min || cp > 0x10FFFF) {
        ++*i;
        return kInvalid;
    }
    *i += extra + 1;
    return cp;
}

bool IsSurrogate(uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// Surrogates take the three-byte branch like other values below 0x10000, which is what WTF-8
// needs. U+00E9 becomes C3 A9.
void AppendUtf8(uint32_t cp, std::string* out) {
    if (cp < 0x80) {
        *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out += static_cast<char>(0xC0 | (cp >> 6));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out += static_cast<char>(0xE0 | (cp >> 12));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (cp >> 18));
        *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Characters a terminal acts on, or that turn the rest of a line around.
bool NeedsEscape(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F || cp == 0x061C;
}

std::string Hex(const char* format, unsigned value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// How the platform's names reach us as bytes: surrogates are real only on Windows.
#if defined(_WIN32)
constexpr bool kSurrogatesAreNames = true;
#else
constexpr bool kSurrogatesAreNames = false;
#endif

// Returns the text with its quotes. lossy_ret may be null; it is only ever set to true, so the
// caller must start it at false.
std::string JsonText(const std::string& s, bool* lossy_ret) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size();) {
        uint32_t cp = NextCodePoint(s, &i);
        if (cp == kInvalid || (IsSurrogate(cp) && !kSurrogatesAreNames)) {
            if (lossy_ret) *lossy_ret = true;
            if (cp != kInvalid) {
                // A surrogate's three bytes each stand for themselves.
                i -= 2;
            }
            out += "\\ufffd";
            continue;
        }
        if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp < 0x20 || cp == 0x7F || IsSurrogate(cp) || cp == 0x2028 || cp == 0x2029) {
            // JSON requires escapes below 0x20. U+2028 and U+2029 are legal in JSON but ended a
            // line in older JavaScript source. A surrogate gets here only where names may hold
            // one, and as raw bytes it would not be valid UTF-8.
            out += Hex("\\u%04x", cp);
        } else {
            AppendUtf8(cp, &out);
        }
    }
    return out + "\"";
}

}  // namespace

// Compares letters directly instead of calling tolower, so the locale has no effect and bytes of
// UTF-8 sequences are left alone.
std::string AsciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

#if defined(_WIN32)

std::string WideToUtf8(const std::wstring& wide) {
    std::string out;
    for (size_t i = 0; i < wide.size(); ++i) {
        uint32_t cp = static_cast<uint16_t>(wide[i]);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size()) {
            const uint32_t low = static_cast<uint16_t>(wide[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its
                // partner skips this and is written as three bytes, which Utf8ToWide turns back
                // into the same unit.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        AppendUtf8(cp, &out);
    }
    return out;
}

std::wstring Utf8ToWide(const std::string& utf8) {
    std::wstring out;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = NextCodePoint(utf8, &i);
        if (cp == kInvalid) cp = 0xFFFD;
        if (cp >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(cp);
        }
    }
    return out;
}

fs::path PathFromArgument(const std::string& argument) { return fs::path(Utf8ToWide(argument)).make_preferred(); }
std::string PathBytes(const fs::path& path) { return WideToUtf8(path.native()); }

#else

fs::path PathFromArgument(const std::string& argument) { return fs::path(argument); }
std::string PathBytes(const fs::path& path) { return path.native(); }

#endif

std::string DisplayText(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const size_t at = i;
        const uint32_t cp = NextCodePoint(s, &i);
        if (cp == kInvalid || (IsSurrogate(cp) && !kSurrogatesAreNames)) {
            // Steps a single byte even after a surrogate, so ED A0 80 comes out as \xED\xA0\x80
            // where surrogates are not names.
            i = at + 1;
            out += Hex("\\x%02X", static_cast<unsigned char>(s[at]));
        } else if (cp < 0x20 || cp == 0x7F) {
            out += Hex("\\x%02X", cp);
        } else if (NeedsEscape(cp) || IsSurrogate(cp)) {
            out += Hex("\\u%04X", cp);
        } else {
            // Copies the original bytes, as a well-formed sequence needs no encoding again.
            out.append(s, at, i - at);
        }
    }
    return out;
}

std::string DisplayName(const fs::path& path) { return DisplayText(PathBytes(path)); }

std::string JsonString(const std::string& utf8) { return JsonText(utf8, nullptr); }

// The key is inserted without escaping, so it must hold no quotes, backslashes or control
// characters. The braces and the comma before the first member are the caller's.
std::string JsonNameMembers(const char* key, const fs::path& path) {
    const std::string bytes = PathBytes(path);
    bool lossy = false;
    std::string out = "\"" + std::string(key) + "\": " + JsonText(bytes, &lossy);
    if (lossy) {
        out += ", \"" + std::string(key) + "_bytes\": [";
        for (size_t i = 0; i < bytes.size(); ++i)
            out += (i ? ", " : "") + std::to_string(static_cast<unsigned char>(bytes[i]));
        out += "]";
    }
    return out;
}
