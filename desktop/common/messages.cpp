#include "messages.h"

#include "loader_limits.h"

#include <dlfcn.h>
#include <libintl.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr char kDomain[] = "tesmora-desktop";

// The catalogues lie beside the module: TESMORA_LOCALE_FROM_MODULE is the
// path from the module's folder to share/locale, so that a package and a
// temporary prefix both find theirs.
void BindDomain() {
    Dl_info self{};
    std::string dir = TESMORA_LOCALE_DIR;
    if (dladdr(reinterpret_cast<void*>(&BindDomain), &self) != 0 && self.dli_fname != nullptr) {
        std::string module = self.dli_fname;
        const size_t slash = module.rfind('/');
        if (slash != std::string::npos) dir = module.substr(0, slash + 1) + TESMORA_LOCALE_FROM_MODULE;
    }
    bindtextdomain(kDomain, dir.c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
}

// `text` with its "%s" replaced by `name`.
std::string Format(const char* text, const char* name) {
    std::string out = text;
    const size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, name);
    return out;
}

}  // namespace

const char* MessageLanguage() {
    const char* locale = setlocale(LC_MESSAGES, nullptr);
    if (locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0) return nullptr;
    const char* language = std::getenv("LANGUAGE");
    if (language != nullptr && *language != '\0') {
        // Only the first of a list such as "ja:en"; the library reads up to the colon.
        thread_local std::string first;
        first.assign(language, std::strcspn(language, ":"));
        return first.c_str();
    }
    return locale;
}

const char* Translate(const char* english) {
    static std::once_flag bound;
    std::call_once(bound, BindDomain);
    return dgettext(kDomain, english);
}

void ExplainStatus(tesmora_status status, const tesmora_info* info, char* text, size_t capacity) {
    const size_t n = tesmora_explain(status, info, MessageLanguage(), text, capacity);
    // The library's sentence says what; the loaders add how to raise the limit.
    if (RaisedByMaxPixels(status, info) && text != nullptr && n < capacity) {
        const std::string how = Format(Translate(N_(" (the environment variable %s raises it)")), TESMORA_MAX_PIXELS_VARIABLE);
        std::strncat(text, how.c_str(), capacity - n - 1);
    }
}
