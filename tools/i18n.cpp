#include "i18n.h"

#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>

#include <map>
#include <string>
#else
#include <libintl.h>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#endif

#if defined(_WIN32)
// The catalogue built into the program: po/tesmora/ja.po compiled by
// msgfmt, its bytes in tesmora_catalogue_ja (catalogue_ja.cpp, made at build time).
extern "C" const unsigned char tesmora_catalogue_ja[];
extern "C" const size_t tesmora_catalogue_ja_size;
#endif

namespace {

const char* language = nullptr;

#if defined(_WIN32)

std::map<std::string, std::string>& Catalogue() {
    static std::map<std::string, std::string> table;
    return table;
}

uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// A GNU .mo file: magic, revision, count, then the tables of originals and
// translations, each entry a length and an offset.
void LoadCatalogue(const unsigned char* mo, size_t size) {
    if (size < 28 || Le32(mo) != 0x950412deu) return;
    const uint32_t count = Le32(mo + 8), originals = Le32(mo + 12), translations = Le32(mo + 16);
    if (originals > size || translations > size || count > (size - originals) / 8 || count > (size - translations) / 8)
        return;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t ol = Le32(mo + originals + 8 * k), oo = Le32(mo + originals + 8 * k + 4);
        const uint32_t tl = Le32(mo + translations + 8 * k), to = Le32(mo + translations + 8 * k + 4);
        if (oo > size || ol > size - oo || to > size || tl > size - to || ol == 0) continue;
        Catalogue()[std::string(reinterpret_cast<const char*>(mo + oo), ol)] =
            std::string(reinterpret_cast<const char*>(mo + to), tl);
    }
}

#endif

}  // namespace

void InitMessages() {
#if defined(_WIN32)
    // The user's display language, as Windows' own programs choose theirs.
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE) {
        LoadCatalogue(tesmora_catalogue_ja, tesmora_catalogue_ja_size);
        language = "ja";
    }
#else
    std::setlocale(LC_ALL, "");
    // Numbers stay as C writes them: JSON and the ratios have a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    // The catalogue beside the program (build/native/share/locale, or
    // PREFIX/share/locale when installed), else where it was to be installed.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path dir = self.parent_path().parent_path() / "share" / "locale";
    if (ec || !std::filesystem::exists(dir / "ja" / "LC_MESSAGES" / "tesmora.mo", ec)) dir = TESMORA_LOCALEDIR;
    static std::string dirText = dir.string();
    bindtextdomain("tesmora", dirText.c_str());
    bind_textdomain_codeset("tesmora", "UTF-8");
    textdomain("tesmora");
    // The language gettext chose for the messages, for the library's sentences.
    const char* probe = dgettext("tesmora", "no input files");
    if (probe && std::strcmp(probe, "no input files") != 0) language = "ja";
#endif
}

const char* Translate(const char* english) {
#if defined(_WIN32)
    if (!language) return english;
    const auto it = Catalogue().find(english);
    return it == Catalogue().end() || it->second.empty() ? english : it->second.c_str();
#else
    return dgettext("tesmora", english);
#endif
}

const char* MessageLanguage() { return language; }

std::string Format(const char* text, std::initializer_list<std::string> args) {
    std::string out;
    auto next = args.begin();
    for (const char* p = text; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && next != args.end()) {
            out += *next++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}
