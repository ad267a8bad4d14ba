/*
 * Opens by the wide name when set, else by the ansi one, where null yields INVALID_HANDLE_VALUE.
 */
#include "host/file_name.h"

#include "fileio/fileio.h"

HANDLE OpenNamedFile(const FileName& name) {
    return name.wide != nullptr ? OpenForReadW(name.wide) : OpenForRead(name.ansi);
}
