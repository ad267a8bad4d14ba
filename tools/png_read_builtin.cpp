/*
 * Decodes a PNG held in memory into an indexed picture, for palette and grey pictures of up to 8
 * bits without interlacing. A loop over the chunks verifies each checksum and collects the header,
 * the palette and the compressed bytes. These are then inflated as one stream, Unfilter restores
 * the rows in place, and the last loop unpacks them to one byte per pixel. Unfiltering has to come
 * before unpacking, because the filters work on packed bytes. A failure returns false with a
 * sentence in `why_ret`, and the image is not touched until the last check has passed.
 */
#include <cstring>

#include "tools/checksums.h"
#include "tools/inflate.h"
#include "tools/png_file.h"

namespace {

uint32_t Be32(const uint8_t* p) {
    // Only the top byte needs the cast: shifted by 24 as an int it could reach the sign bit, while
    // the others fit.
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Predicts a byte from left `a`, above `b` and upper left `c`, taking the one nearest to a + b -
// c. With 4, 6 and 3 the target is 7, the distances are 3, 1 and 4, and the result is 6.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the row filters in place; every format read here has one byte per
// filter unit. False for an unknown filter type.
bool Unfilter(uint8_t* raw, uint32_t height, size_t rowBytes) {
    const uint8_t* prior = nullptr;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = raw + y * (rowBytes + 1);
        const uint8_t type = row[0];
        uint8_t* x = row + 1;
        for (size_t i = 0; i < rowBytes; ++i) {
            // Bytes to the left are already restored, since the row is worked from left to right
            // in place. Neighbours outside the picture count as 0.
            const int a = i ? x[i - 1] : 0;
            const int b = prior ? prior[i] : 0;
            const int c = prior && i ? prior[i - 1] : 0;
            switch (type) {
                case 0: break;
                case 1: x[i] = static_cast<uint8_t>(x[i] + a); break;
                case 2: x[i] = static_cast<uint8_t>(x[i] + b); break;
                // The sum is formed as an int, so it does not wrap: 200 and 100 average to 150.
                case 3: x[i] = static_cast<uint8_t>(x[i] + ((a + b) >> 1)); break;
                case 4: x[i] = static_cast<uint8_t>(x[i] + Paeth(a, b, c)); break;
                default: return false;
            }
        }
        prior = x;
    }
    return true;
}

}  // namespace

bool DecodePngBuiltin(const uint8_t* bytes, size_t length, LoadedImage* image_ret, std::string* why_ret) {
    if (!LooksLikePng(bytes, length)) {
        *why_ret = "not a PNG file";
        return false;
    }
    size_t at = 8;
    uint32_t width = 0, height = 0;
    int depth = 0, colourType = -1, interlace = 0;
    bool haveHeader = false, ended = false;
    uint8_t palette[768] = {};
    std::vector<uint8_t> compressed;
    while (!ended) {
        // The smallest chunk has 12 bytes: length, type and checksum of 4 each. `at` cannot pass
        // `length`, since the test on `n` below bounds each step.
        if (length - at < 12) {
            *why_ret = "PNG cut short";
            return false;
        }
        const uint32_t n = Be32(bytes + at);
        const uint8_t* type = bytes + at + 4;
        if (n > length - at - 12) {
            *why_ret = "PNG cut short";
            return false;
        }
        const uint8_t* data = type + 4;
        // The checksum covers the type and the data, but not the length field.
        if (Crc32(type, n + 4) != Be32(data + n)) {
            *why_ret = "PNG damaged: a chunk fails its checksum";
            return false;
        }
        if (!std::memcmp(type, "IHDR", 4) && n == 13) {
            width = Be32(data);
            height = Be32(data + 4);
            depth = data[8];
            colourType = data[9];
            interlace = data[12];
            haveHeader = true;
        } else if (!std::memcmp(type, "PLTE", 4)) {
            // A short palette leaves the remaining entries black, and bytes past 768 are ignored.
            std::memcpy(palette, data, n < 768 ? n : 768);
        } else if (!std::memcmp(type, "IDAT", 4)) {
            compressed.insert(compressed.end(), data, data + n);
        } else if (!std::memcmp(type, "IEND", 4)) {
            ended = true;
        }
        at += size_t{n} + 12;
    }
    if (!haveHeader || width == 0 || height == 0) {
        *why_ret = "PNG has no picture header";
        return false;
    }
    const bool indexed = colourType == 3, grey = colourType == 0;
    if (!(indexed || grey) || (depth != 1 && depth != 2 && depth != 4 && depth != 8)) {
        *why_ret = "truecolor picture: this tesmora has no quantiser built in; save it with 256 colours "
                   "(palettised PNG or 8-bit BMP) first";
        return false;
    }
    if (interlace != 0) {
        *why_ret = "interlaced PNG is not read by this tesmora; save it without interlacing";
        return false;
    }
    if (uint64_t{width} * height > 0x7FFFFFFFu) {
        *why_ret = "PNG too large";
        return false;
    }
    // Rows are padded to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2.
    const size_t rowBytes = (size_t{width} * depth + 7) / 8;
    std::vector<uint8_t> raw;
    if (!InflateZlib(compressed.data(), compressed.size(), (rowBytes + 1) * height, &raw, why_ret)) {
        *why_ret = "PNG damaged: " + *why_ret;
        return false;
    }
    if (!Unfilter(raw.data(), height, rowBytes)) {
        *why_ret = "PNG damaged: unknown row filter";
        return false;
    }
    IndexedPicture& p = image_ret->indexed;
    image_ret->isIndexed = true;
    p.width = width;
    p.height = height;
    p.palette.assign(768, 0);
    const int maxValue = (1 << depth) - 1;
    if (indexed) {
        std::memcpy(p.palette.data(), palette, 768);
    } else {
        // Grey values scaled to 8 bits are the palette: index k is grey k.
        for (int k = 0; k < 256; ++k) std::memset(&p.palette[3 * k], k, 3);
    }
    p.pixels.resize(size_t{width} * height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = raw.data() + y * (rowBytes + 1) + 1;
        uint8_t* outRow = &p.pixels[size_t{y} * width];
        for (uint32_t x = 0; x < width; ++x) {
            const size_t bit = size_t{x} * depth;
            // The leftmost pixel sits in the highest bits. At depth 2, x = 5 starts at bit 10:
            // byte 1, shifted right by 8 - 2 - 2 = 4, then masked with 3.
            int v = (row[bit / 8] >> (8 - depth - bit % 8)) & maxValue;
            // Stretches grey to the full range, so a 4-bit 7 becomes 7 * 255 / 15 = 119.
            if (grey) v = v * 255 / maxValue;
            outRow[x] = static_cast<uint8_t>(v);
        }
    }
    return true;
}
