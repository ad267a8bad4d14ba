// What the exports hand a host: result codes and the parts of an 8-bit DIB.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Result codes of the exports.
constexpr int kResultOk = 0;
constexpr int kResultNoMemory = 4;
constexpr int kResultUnusable = 8;

// An 8-bit DIB's pixel block: rows padded to 4 bytes.
struct DibSizes {
    uint32_t stride;
    uint32_t blockSize;  // stride x height
};

// False when the padded row or the block does not fit in 32 bits.
bool ComputeDibSizes(uint32_t width, uint32_t height, DibSizes* sizes_ret);

// Fills the 256 colour-table entries from a 768-byte RGB palette. The
// reserved bytes are not written.
void ConvertGrpPalette(const uint8_t* palette, RGBQUAD* colours);

// Writes every header field but biClrUsed, which the zero-filled block leaves
// at 0 (the full table). Rows are padded to 4 bytes.
void FillDibHeader(uint32_t width, uint32_t height, int32_t depth, BITMAPINFOHEADER* header);
