// Messages in the user's language: Japanese where the user reads Japanese,
// else English, the text of the source being the key. On Linux through
// gettext (domain "tesmora", from LC_ALL, LC_MESSAGES or LANG); on Windows
// from a catalogue built into the program, chosen by the user's UI language.
#pragma once

// Sets the language up once, before anything is printed.
void InitMessages();

// The message in the user's language; `english` itself when it has no
// translation. The text returned lives as long as the program.
const char* Translate(const char* english);

// The language tag for the library's sentences (tesmora_explain): "ja", or
// null for English.
const char* MessageLanguage();

#define _(text) Translate(text)
// Marks text for the catalogue where it is translated later.
#define N_(text) text
