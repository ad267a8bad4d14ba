// Writing an accepted picture at another size, for thumbnails: the stream is
// expanded through the staged window and each source row is folded into the
// destination row it covers, so that memory follows the destination, never
// the picture. The filter is an exact box (area) filter: every destination
// pixel is the area-weighted mean of the source pixels under it, in integers,
// rounded to nearest. Pixels the stream does not reach are palette entry 0,
// accounted for in closed form, at no cost per pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/verdict.h"

struct ScaledTarget {
    uint8_t* rows;          // the first byte of the top destination row
    size_t stride;          // bytes from one row's start to the next, at least one row
    tesmora_format format;  // RGB8 or RGBA8 (alpha 255)
    uint32_t width;         // destination size, both at least 1
    uint32_t height;
};

// The sums DecodeGrpScaled works in, for a destination `width` pixels wide:
// two rows of three 64-bit sums a pixel. False when it does not fit a size_t.
bool ScaledSumsBytes(uint32_t width, size_t* bytes_ret);

// Expands the picture's stream through `window` (kLzssStagedWindowSize bytes)
// and writes it, scaled to target.width x target.height, into `target`;
// `sums` holds ScaledSumsBytes(target.width) bytes. The picture has pixels
// (width and height at least 1). Returns the pixel bytes the stream produced.
uint32_t DecodeGrpScaled(const SzddContainer& container, const GrpPicture& picture, const ScaledTarget& target,
                         uint8_t* window, uint64_t* sums);
