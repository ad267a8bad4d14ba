// The expanded GRP image: "GRP", a depth byte, one unread byte, a 256-entry
// RGB palette, width and height, then one palette index per pixel, rows top
// to bottom and unpadded. And its conversion into the parts of an 8-bit DIB.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

constexpr size_t kGrpDepthOffset = 3;
constexpr size_t kGrpPaletteOffset = 5;
constexpr size_t kGrpWidthOffset = 773;
constexpr size_t kGrpHeightOffset = 777;
constexpr size_t kGrpHeadSize = 781;
constexpr int32_t kGrpDecodedDepth = 8;

// Result codes shared with the exports.
constexpr int kResultOk = 0;
constexpr int kResultNoMemory = 4;
constexpr int kResultUnusable = 8;

struct GrpImageInfo {
    uint32_t width;
    uint32_t height;
    int32_t depth;
    uint32_t pixelOffset;
};

// Reads the depth byte (signed) and, for depth 8, width, height and where the
// pixels start. Returns the depth; 0 when the head is cut short. For other
// depths only `depth` is written.
int32_t ParseGrpHeader(const uint8_t* image, size_t imageLength, GrpImageInfo* info_ret);

// Fills the 256 colour-table entries from the palette of an image with a whole
// 8-bit head. The reserved bytes are not written.
void ConvertGrpPalette(const uint8_t* image, RGBQUAD* colours);

// Writes every header field but biClrUsed, which the zero-filled block leaves
// at 0 (the full table). Rows are padded to 4 bytes.
void FillDibHeader(uint32_t width, uint32_t height, int32_t depth, BITMAPINFOHEADER* header);

// Copies one row of `width` bytes, also where the destination lies just
// above the source modulo a page (which stalls forward copies).
void CopyRow(uint8_t* to, const uint8_t* from, size_t width);

// Copies `height` rows of `width` bytes into a bottom-up DIB pixel block with
// rows padded to 4 bytes (pad bytes zero). The source must hold width x height
// bytes and the destination stride x height. Returns 0, or 8 for a depth other
// than 8 or sizes that do not fit.
int CopyRowsBottomUp(const uint8_t* source, uint8_t* destination, uint32_t width,
                     uint32_t height, int32_t depth);
