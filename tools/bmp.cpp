/*
 * Converts between pictures in memory and uncompressed BMP files. EncodeBmp writes 8-bit
 * palettised files. DecodeBmp accepts 8, 24 and 32 bits per pixel, checks the header fields and
 * sizes against the length given before it reads the pixels, and fills either the indexed or the
 * truecolour half of the result. Both turn the BMP's blue-green-red order and its usual bottom-up
 * rows into red-green-blue and top-down, or back.
 */
#include "tools/bmp.h"

#include <cstring>

#include "decode/bytes.h"
#include "decode/sizes.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kColourTableSize = 1024;
// A picture of more pixels than this is surely not one a GRP image can hold.
constexpr uint64_t kMaxPixels = 0x7FFFFFFFu;

// Storing byte by byte gives little-endian fields whatever the host's byte order, and works at
// unaligned addresses.
void PutLe16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}
uint32_t ReadLe16(const uint8_t* p) { return p[0] | (static_cast<uint32_t>(p[1]) << 8); }

}  // namespace

bool EncodeBmp(const IndexedPicture& picture, std::vector<uint8_t>* file_ret) {
    GrpSizes sizes;
    if (!ComputeGrpSizes(picture.width, picture.height, &sizes)) return false;
    const size_t offset = kFileHeaderSize + kInfoHeaderSize + kColourTableSize;
    // The file size is stored in a 32-bit field, so headers, colour table (1078 bytes together)
    // and pixels must fit in it. `file_ret` is still untouched when this fails.
    if (sizes.blockSize > UINT32_MAX - offset) return false;
    std::vector<uint8_t>& f = *file_ret;
    // Zero filling also sets what isn't written below: the reserved fields, compression 0, the
    // resolution, the fourth byte of each colour and the row padding.
    f.assign(offset + sizes.blockSize, 0);
    f[0] = 'B';
    f[1] = 'M';
    PutLe32(&f[2], static_cast<uint32_t>(f.size()));
    PutLe32(&f[10], static_cast<uint32_t>(offset));
    uint8_t* info = &f[kFileHeaderSize];
    PutLe32(info, kInfoHeaderSize);
    PutLe32(info + 4, picture.width);
    PutLe32(info + 8, picture.height);  // positive: bottom-up rows
    PutLe16(info + 12, 1);
    PutLe16(info + 14, 8);
    PutLe32(info + 20, sizes.blockSize);
    PutLe32(info + 32, 256);
    uint8_t* table = info + kInfoHeaderSize;
    // The picture's palette must hold 768 bytes, as red, green, blue triples; the file wants blue,
    // green, red and a zero.
    for (size_t k = 0; k < 256; ++k) {
        table[4 * k] = picture.palette[3 * k + 2];
        table[4 * k + 1] = picture.palette[3 * k + 1];
        table[4 * k + 2] = picture.palette[3 * k];
    }
    uint8_t* rows = &f[offset];
    // The first picture row goes last in the file: with height 3, row 0 lands in slot 2. A width
    // of 0 is skipped because `pixels` may then have no element to point at.
    for (uint32_t y = 0; y < picture.height; ++y)
        if (picture.width)
            std::memcpy(rows + size_t{picture.height - 1 - y} * sizes.stride,
                        &picture.pixels[size_t{y} * picture.width], picture.width);
    return true;
}

// On failure `why_ret` gets the reason and `image_ret` is left as it was, since it is written only
// after the last check of its branch.
bool DecodeBmp(const uint8_t* bytes, size_t length, LoadedImage* image_ret, std::string* why_ret) {
    if (length < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
        *why_ret = "not a BMP file";
        return false;
    }
    if (length < kFileHeaderSize + kInfoHeaderSize) {
        *why_ret = "truncated BMP header";
        return false;
    }
    const uint8_t* info = bytes + kFileHeaderSize;
    const uint32_t infoSize = ReadLe32(info);
    const uint32_t pixelOffset = ReadLe32(bytes + 10);
    const int32_t width = static_cast<int32_t>(ReadLe32(info + 4));
    const int32_t rawHeight = static_cast<int32_t>(ReadLe32(info + 8));
    const uint32_t bits = ReadLe16(info + 14);
    const uint32_t compression = ReadLe32(info + 16);
    uint32_t colours = ReadLe32(info + 32);
    // Longer headers are accepted because their first 40 bytes are laid out alike. The subtraction
    // can't wrap, as at least 54 bytes are known to be present.
    if (infoSize < kInfoHeaderSize || infoSize > length - kFileHeaderSize) {
        *why_ret = "BMP header kind not supported (needs a 40-byte or larger info header)";
        return false;
    }
    // INT32_MIN is excluded because negating it below would overflow.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) {
        *why_ret = "BMP has no pixels";
        return false;
    }
    // A negative height marks rows stored from the top down; its absolute value is the row count.
    const bool topDown = rawHeight < 0;
    const uint32_t height = static_cast<uint32_t>(topDown ? -rawHeight : rawHeight);
    if (compression != 0 || (bits != 8 && bits != 24 && bits != 32)) {
        *why_ret = "BMP of " + std::to_string(bits) + " bits per pixel, compression " +
                   std::to_string(compression) + " is not supported (8, 24 or 32 bits, uncompressed)";
        return false;
    }
    if (static_cast<uint64_t>(width) * height > kMaxPixels) {
        *why_ret = "BMP too large";
        return false;
    }
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes for 15 used.
    const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
    const uint64_t need = stride * height;
    // The offset is compared first, so that length - pixelOffset can't wrap around.
    if (pixelOffset > length || need > length - pixelOffset) {
        *why_ret = "truncated BMP: " + std::to_string(need) + " pixel bytes needed, " +
                   std::to_string(pixelOffset > length ? 0 : length - pixelOffset) + " held";
        return false;
    }
    const uint8_t* rows = bytes + pixelOffset;
    // Gives the source of picture row y counted from the top, so neither copy loop below needs to
    // know the storage order.
    auto rowAt = [&](uint32_t y) { return rows + (topDown ? y : height - 1 - y) * stride; };

    if (bits == 8) {
        // In the header 0 stands for the full 256 colours; larger counts are cut, as an 8-bit
        // index can't reach beyond them.
        if (colours == 0 || colours > 256) colours = 256;
        // The table follows the info header, so its place depends on that header's size: 54 for a
        // 40-byte one.
        const size_t tableAt = kFileHeaderSize + infoSize;
        if (tableAt > length || size_t{colours} * 4 > length - tableAt) {
            *why_ret = "truncated BMP colour table";
            return false;
        }
        IndexedPicture& p = image_ret->indexed;
        image_ret->isIndexed = true;
        p.width = static_cast<uint32_t>(width);
        p.height = height;
        // All 256 entries exist even if the file has fewer, so an index past its table shows black
        // instead of reading beyond the palette.
        p.palette.assign(768, 0);
        for (uint32_t k = 0; k < colours; ++k) {
            const uint8_t* q = bytes + tableAt + 4 * k;
            p.palette[3 * k] = q[2];
            p.palette[3 * k + 1] = q[1];
            p.palette[3 * k + 2] = q[0];
        }
        p.pixels.resize(size_t{p.width} * height);
        for (uint32_t y = 0; y < height; ++y) std::memcpy(&p.pixels[size_t{y} * p.width], rowAt(y), p.width);
        return true;
    }
    RgbaPicture& t = image_ret->truecolor;
    image_ret->isIndexed = false;
    t.width = static_cast<uint32_t>(width);
    t.height = height;
    t.rgba.resize(size_t{t.width} * height * 4);
    const unsigned step = bits / 8;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = rowAt(y);
        uint8_t* dst = &t.rgba[size_t{y} * t.width * 4];
        // The source advances by 3 or 4 bytes and the target by 4. In 32-bit files the fourth byte
        // is ignored and every pixel becomes opaque.
        for (uint32_t x = 0; x < t.width; ++x, src += step, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = 255;
        }
    }
    return true;
}
