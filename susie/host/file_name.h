// A file name as the host hands it over: in the ANSI code page to the classic
// exports, in UTF-16 to the W exports. How the file is opened is the only
// thing in which the twins differ.
#pragma once

#include "platform/platform.h"

struct FileName {
    const char* ansi;   // set for the classic exports
    const WCHAR* wide;  // set for the W exports
};

inline FileName AnsiFileName(const char* name) { return FileName{name, nullptr}; }
inline FileName WideFileName(const WCHAR* name) { return FileName{nullptr, name}; }

// OpenForRead or OpenForReadW, as the name came: a handle or INVALID_HANDLE_VALUE.
HANDLE OpenNamedFile(const FileName& name);
