/*
 * Writes an indexed picture as an uncompressed 8-bit BMP: file header, 40-byte info header, colour
 * table, then rows from the bottom up. EncodeBmp sizes the whole file first and fills it in place
 * through the little-endian helpers.
 */
#include <cstring>

#include "bmp.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kColourTableSize = 4 * kPaletteEntries;

void PutLe16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

}  // namespace

// The caller must supply width * height pixel bytes; only the dimensions and the palette size are
// tested here. Each refusal comes before file_ret is touched.
bool EncodeBmp(const IndexedPicture& picture, std::vector<uint8_t>* file_ret) {
    if (picture.width > TESMORA_MAX_DIMENSION || picture.height > TESMORA_MAX_DIMENSION ||
        picture.palette.size() != TESMORA_PALETTE_BYTES)
        return false;
    // Rounds a row up to a multiple of 4: width 5 takes 8 bytes.
    const uint64_t stride = (uint64_t{picture.width} + 3) & ~uint64_t{3};
    const uint64_t pixelBytes = stride * picture.height;
    const size_t offset = kFileHeaderSize + kInfoHeaderSize + kColourTableSize;
    // The file size must fit both its 32-bit header field and a size_t.
    if (pixelBytes > UINT32_MAX - offset || pixelBytes > SIZE_MAX - offset) return false;
    std::vector<uint8_t>& f = *file_ret;
    // Zero filling also sets what is not written below: compression, reserved fields, the fourth
    // byte of each colour and row padding.
    f.assign(offset + static_cast<size_t>(pixelBytes), 0);
    f[0] = 'B';
    f[1] = 'M';
    PutLe32(&f[2], static_cast<uint32_t>(f.size()));
    PutLe32(&f[10], static_cast<uint32_t>(offset));
    uint8_t* info = &f[kFileHeaderSize];
    PutLe32(info, kInfoHeaderSize);
    PutLe32(info + 4, picture.width);
    PutLe32(info + 8, picture.height);  // positive: bottom-up rows
    PutLe16(info + 12, 1);              // planes
    PutLe16(info + 14, 8);              // bits per pixel
    PutLe32(info + 20, static_cast<uint32_t>(pixelBytes));
    PutLe32(info + 32, kPaletteEntries);  // colours used
    uint8_t* table = info + kInfoHeaderSize;
    for (size_t k = 0; k < kPaletteEntries; ++k) {
        table[4 * k] = picture.palette[3 * k + 2];
        table[4 * k + 1] = picture.palette[3 * k + 1];
        table[4 * k + 2] = picture.palette[3 * k];
    }
    uint8_t* rows = &f[offset];
    // The width test keeps an empty pixel vector from being indexed.
    for (uint32_t y = 0; y < picture.height && picture.width; ++y)
        std::memcpy(rows + (picture.height - 1 - y) * stride, &picture.pixels[size_t{y} * picture.width],
                    picture.width);
    return true;
}
