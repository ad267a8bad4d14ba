// The words the desktop loaders show, in the user's language: the library's
// sentences through tesmora_explain, and the few words of the loaders' own
// through gettext (domain "tesmora-desktop", po/tesmora-desktop/).
#pragma once

#include <cstddef>

#include "tesmora/tesmora.h"

// The language messages are in, as gettext picks it: the first of LANGUAGE
// when the messages locale is not "C", else that locale's name ("ja_JP.UTF-8").
const char* MessageLanguage();

// `english` in the user's language, UTF-8; `english` itself without a translation.
const char* Translate(const char* english);

// The library's sentence for `status` in the user's language; for a limit
// that TESMORA_MAX_PIXELS raises, followed by the advice to set it.
void ExplainStatus(tesmora_status status, const tesmora_info* info, char* text, size_t capacity);

#define N_(text) text
