#include "i18n.h"

void InitMessages() {}
const char* Translate(const char* english) { return english; }
const char* MessageLanguage() { return nullptr; }
