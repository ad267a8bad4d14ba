// Writing an accepted picture's pixels straight into the caller's rows: any
// row stride, top-down or bottom-up, palette indices or colours through the
// palette. The stream is expanded through a small window of the caller's
// (RGB8 and RGBA8 as colours of three or four bytes, so that matches need no
// lookups), or, where the rows are contiguous and top-down, straight into
// them; no second full-size block is ever needed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/lzss.h"
#include "decode/verdict.h"

struct PixelTarget {
    uint8_t* rows;          // the first byte of the topmost row in memory
    size_t stride;          // bytes from one row's start to the next, at least one row
    bool bottomUp;          // the last picture row comes first in memory
    tesmora_format format;  // INDEX8, RGB8 or RGBA8
    // Pixels the stream does not reach get index 0; without it they keep
    // what the destination holds (a zero-filled block already says index 0).
    bool fillUnreached;
};

// Bytes a pixel takes in `format`: 1, 3 or 4; 0 for a format we do not know.
size_t BytesPerPixel(tesmora_format format);

// Expands the picture's stream through `window` (kLzssStagedWindowSize bytes)
// and writes its pixels into `target`, which the caller has sized for
// `picture` (stride x (height - 1) + one row). Returns the pixel bytes the
// stream produced, at most width x height.
uint32_t DecodeGrpPixels(const SzddContainer& container, const GrpPicture& picture,
                         const PixelTarget& target, uint8_t* window);
