#include "host/dib.h"

bool ComputeDibSizes(uint32_t width, uint32_t height, DibSizes* sizes_ret) {
    const uint64_t stride = (uint64_t{width} + 3) & ~uint64_t{3};
    const uint64_t block = stride * height;
    if (stride > UINT32_MAX || block > UINT32_MAX) return false;
    sizes_ret->stride = static_cast<uint32_t>(stride);
    sizes_ret->blockSize = static_cast<uint32_t>(block);
    return true;
}

void ConvertGrpPalette(const uint8_t* palette, RGBQUAD* colours) {
    const uint8_t* entry = palette;
    for (int k = 0; k < 256; ++k, entry += 3) {
        colours[k].rgbRed = entry[0];
        colours[k].rgbGreen = entry[1];
        colours[k].rgbBlue = entry[2];
    }
}

void FillDibHeader(uint32_t width, uint32_t height, int32_t depth, BITMAPINFOHEADER* header) {
    DibSizes sizes;
    // A size that does not fit is 0, which BI_RGB readers work out themselves.
    uint32_t sizeImage = 0;
    if (depth == 8 && ComputeDibSizes(width, height, &sizes)) sizeImage = sizes.blockSize;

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
