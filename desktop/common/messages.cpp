#include "messages.h"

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
    tesmora_explain(status, info, MessageLanguage(), text, capacity);
}
