#include "decode/grp.h"

#include <cstring>

#include "decode/bytes.h"
#include "decode/sizes.h"

int32_t ParseGrpHeader(const uint8_t* image, size_t imageLength, GrpImageInfo* info_ret) {
    if (imageLength <= kGrpDepthOffset) {
        info_ret->depth = 0;
        return 0;
    }
    int32_t depth = static_cast<int8_t>(image[kGrpDepthOffset]);
    if (depth == kGrpDecodedDepth) {
        if (imageLength < kGrpHeadSize) {
            info_ret->depth = 0;
            return 0;
        }
        info_ret->width = ReadLe32(image + kGrpWidthOffset);
        info_ret->height = ReadLe32(image + kGrpHeightOffset);
        info_ret->pixelOffset = kGrpHeadSize;
    }
    info_ret->depth = depth;
    return depth;
}

void ConvertGrpPalette(const uint8_t* image, RGBQUAD* colours) {
    const uint8_t* entry = image + kGrpPaletteOffset;
    for (int k = 0; k < 256; ++k, entry += 3) {
        colours[k].rgbRed = entry[0];
        colours[k].rgbGreen = entry[1];
        colours[k].rgbBlue = entry[2];
    }
}

void FillDibHeader(uint32_t width, uint32_t height, int32_t depth, BITMAPINFOHEADER* header) {
    GrpSizes sizes;
    // A size that does not fit is 0, which BI_RGB readers work out themselves.
    uint32_t sizeImage = 0;
    if (depth == kGrpDecodedDepth && ComputeGrpSizes(width, height, &sizes)) sizeImage = sizes.blockSize;

    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = static_cast<LONG>(width);
    // Positive: the rows run from the bottom of the picture to its top.
    header->biHeight = static_cast<LONG>(height);
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(depth);
    header->biCompression = BI_RGB;
    header->biSizeImage = sizeImage;
    header->biXPelsPerMeter = 0;
    header->biYPelsPerMeter = 0;
    header->biClrImportant = 0;
}

namespace {

constexpr size_t kPage = 4096;
// A store this close below a later load, modulo a page, stalls the load.
constexpr size_t kAliasBand = 256;
constexpr size_t kLongRow = 2048;

}  // namespace

// Rows whose destination lies just above the source modulo 4096 (4096-byte
// rows keep them so): copied forwards, each load waits on a store it only
// seems to depend on, and glibc's copy runs many times slower on some
// processors. Backwards in pieces whose loads all come before their stores,
// no load follows a store to its own page offset.
void CopyRow(uint8_t* to, const uint8_t* from, size_t width) {
    const size_t gap = (reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from)) & (kPage - 1);
    if (width < kLongRow || gap == 0 || gap >= kAliasBand) {
        std::memcpy(to, from, width);
        return;
    }
    size_t left = width;
    while (left > kAliasBand) {
        left -= kAliasBand;
        std::memcpy(to + left, from + left, kAliasBand);
    }
    std::memcpy(to, from, left);
}

int CopyRowsBottomUp(const uint8_t* source, uint8_t* destination, uint32_t width,
                     uint32_t height, int32_t depth) {
    if (depth != kGrpDecodedDepth) return kResultUnusable;
    GrpSizes sizes;
    if (!ComputeGrpSizes(width, height, &sizes)) return kResultUnusable;
    // Zero-width rows copy nothing, however many a hostile height asks for.
    if (height == 0 || width == 0) return kResultOk;

    const size_t pad = sizes.stride - width;
    for (uint32_t r = 0; r < height; ++r) {
        uint8_t* row = destination + static_cast<size_t>(height - 1 - r) * sizes.stride;
        CopyRow(row, source + static_cast<size_t>(r) * width, width);
        if (pad) std::memset(row + width, 0, pad);
    }
    return kResultOk;
}
