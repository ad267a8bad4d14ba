// Reading an image file by name over the Windows file functions. Each file is
// opened and closed within one export call; failures show only in results.
// The failure handle of OpenForRead passes harmlessly through every other
// operation, so callers need not test it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

enum SeekOrigin { kSeekFromStart = 0, kSeekFromCurrent = 1, kSeekFromEnd = 2 };

// A handle for reading, or INVALID_HANDLE_VALUE. Never creates a file.
// `fileName` is in the ANSI code page.
HANDLE OpenForRead(const char* fileName);

// The same for a zero-terminated UTF-16 name, which can name any file.
HANDLE OpenForReadW(const WCHAR* fileName);

// One read of up to `count` bytes: the number read (fewer at the end of the
// file), or -1.
int32_t ReadBytes(HANDLE file, void* destination, uint32_t count);

// Moves `distance` bytes from `origin` (a SeekOrigin): the new position, or -1.
int32_t SeekTo(HANDLE file, int32_t distance, int origin);

// The size of the file, or -1; the position is left where it was.
int32_t QueryFileSize(HANDLE file);

// Closes any handle but null.
void CloseFile(HANDLE file);
