#include "host/dib.h"

#include "tesmora/tesmora.h"

bool ComputeDibSizes(uint32_t width, uint32_t height, DibSizes* sizes_ret) {
    // Every DIB's rows are 4-byte aligned; the sizes are the library's.
    size_t row;
    if (tesmora_min_stride(width, TESMORA_FORMAT_INDEX8, &row) != TESMORA_OK) return false;
    const uint64_t stride = (uint64_t{row} + 3) & ~uint64_t{3};
    if (stride > UINT32_MAX) return false;
    // `height` rows of `stride` bytes, the last one padded too.
    tesmora_info rows{};
    rows.struct_size = sizeof rows;
    rows.width = static_cast<uint32_t>(stride);
    rows.height = height;
    size_t block;
    if (tesmora_decoded_size(&rows, TESMORA_FORMAT_INDEX8, 0, &block) != TESMORA_OK || block > UINT32_MAX) return false;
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
