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

#include <initializer_list>
#include <string>

// The text with each "%s" replaced by the next of `args`, so a translation
// may put the names where its language wants them.
std::string Format(const char* text, std::initializer_list<std::string> args);
// Marks text for the catalogue where it is translated later.
#define N_(text) text
