// The one include for Windows types: the real headers under mingw, our own
// stand-in everywhere else.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include "platform/win_stand_in.h"
#endif

#include <cstddef>

// A BITMAPINFO with the full colour table of an 8-bit DIB, laid out as hosts
// read the block we hand them.
struct BitmapInfo256 {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};

static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER must be 40 bytes");
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD must be 4 bytes");
static_assert(sizeof(BitmapInfo256) == 1064, "the BITMAPINFO block must be 1064 bytes");
static_assert(offsetof(BitmapInfo256, bmiColors) == 40, "colour table follows the header");
