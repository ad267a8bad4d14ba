/*
 * Opens a file for reading, by wide name if set, else ANSI.
 */
#include "file_name.h"

#include "fileio.h"

HANDLE OpenNamedFile(const FileName& name) {
    return name.wide != nullptr ? OpenForReadW(name.wide) : OpenForRead(name.ansi);
}
