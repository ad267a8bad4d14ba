#include <cstring>

#include "bmp.h"
#include "i18n.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;  // OS/2 1.x: 16-bit sizes, 3-byte colours
constexpr uint32_t kInfoHeaderSize = 40;

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6 };

uint32_t Le16(const uint8_t* p) { return p[0] | (static_cast<uint32_t>(p[1]) << 8); }
uint32_t Le32(const uint8_t* p) {
    return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// What the pixel readers need, whichever header layout it came from. The defaults suit the 12-byte
// header, which has no compression, colour count or masks to read.
struct Head {
    uint32_t width = 0, height = 0;
    bool topDown = false;
    uint32_t bits = 0, compression = kRgb, colours = 0;
    uint32_t masks[4] = {};  // red, green, blue, alpha for bitfields
    // Byte offset of the colour table from the start of the file, and bytes for each entry: 4, or
    // 3 after a 12-byte header.
    size_t tableAt = 0, entrySize = 4;
    size_t pixelAt = 0;
};

// Stores the reason and returns false, so that a caller can report and leave in one statement.
bool Fail(std::string* why_ret, std::string why) {
    *why_ret = std::move(why);
    return false;
}

bool ReadHead(const uint8_t* bytes, size_t length, Head* h, std::string* why_ret) {
    if (length < kFileHeaderSize + 4) return Fail(why_ret, _("truncated BMP header"));
    const uint8_t* info = bytes + kFileHeaderSize;
    const uint32_t infoSize = Le32(info);
    if (infoSize != kCoreHeaderSize && infoSize < kInfoHeaderSize)
        return Fail(why_ret, Format(_("BMP header of %s bytes is not one this tool reads"), {std::to_string(infoSize)}));
    if (infoSize > length - kFileHeaderSize) return Fail(why_ret, _("truncated BMP header"));
    h->pixelAt = Le32(bytes + 10);
    if (infoSize == kCoreHeaderSize) {
        h->width = Le16(info + 4);
        h->height = Le16(info + 6);
        h->bits = Le16(info + 10);
        h->entrySize = 3;
        h->tableAt = kFileHeaderSize + kCoreHeaderSize;
        return true;
    }
    const auto width = static_cast<int32_t>(Le32(info + 4));
    const auto height = static_cast<int32_t>(Le32(info + 8));
    if (width < 0 || height == INT32_MIN) return Fail(why_ret, _("BMP sizes are not valid"));
    h->width = static_cast<uint32_t>(width);
    h->topDown = height < 0;
    h->height = static_cast<uint32_t>(height < 0 ? -height : height);
    h->bits = Le16(info + 14);
    h->compression = Le32(info + 16);
    h->colours = Le32(info + 32);
    h->tableAt = kFileHeaderSize + infoSize;
    if (h->compression == kBitfields || h->compression == kAlphaBitfields) {
        // Masks follow the header inside it (V4, V5) or right after a 40-byte one.
        // An alpha mask too with ALPHABITFIELDS, or inside a V4 or V5 header.
        const size_t count = h->compression == kAlphaBitfields || infoSize >= 56 ? 4 : 3;
        const size_t masksAt = kFileHeaderSize + kInfoHeaderSize;
        if (length - masksAt < 4 * count) return Fail(why_ret, _("truncated BMP header"));
        for (size_t k = 0; k < count; ++k) h->masks[k] = Le32(bytes + masksAt + 4 * k);
        if (infoSize == kInfoHeaderSize) h->tableAt += 4 * count;
    }
    return true;
}

// Reads the colour table into `palette` (entries past the table stay black).
bool ReadColourTable(const uint8_t* bytes, size_t length, const Head& h, std::vector<uint8_t>* palette,
                     std::string* why_ret) {
    uint32_t count = 1u << h.bits;
    if (h.colours != 0 && h.colours < count) count = h.colours;
    // A table that runs into the pixels is cut there, as viewers read it.
    size_t end = length;
    if (h.pixelAt > h.tableAt && h.pixelAt < end) end = h.pixelAt;
    if (h.tableAt >= end) return Fail(why_ret, _("BMP has no colour table"));
    const size_t fit = (end - h.tableAt) / h.entrySize;
    if (fit < count) count = static_cast<uint32_t>(fit);
    palette->assign(TESMORA_PALETTE_BYTES, 0);
    for (uint32_t k = 0; k < count; ++k) {
        const uint8_t* q = bytes + h.tableAt + h.entrySize * k;
        (*palette)[3 * k] = q[2];
        (*palette)[3 * k + 1] = q[1];
        (*palette)[3 * k + 2] = q[0];
    }
    return true;
}

// Sets the pixel at column x of the row `y` rows above the bottom; pixels
// outside the picture are dropped, as a run may overshoot.
struct RleTarget {
    IndexedPicture* p;
    void Put(uint32_t x, uint32_t y, uint8_t v) const {
        // Row 0 of the stream is the last row in memory: in a picture 10 high, y = 0 lands in row
        // 9.
        if (x < p->width && y < p->height) p->pixels[size_t{p->height - 1 - y} * p->width + x] = v;
    }
};

// RLE8 and RLE4 as Windows defines them; pixels the stream never reaches
// (skipped by a delta, or after an early end) are index 0.
bool DecodeRle(const uint8_t* data, size_t length, bool four, IndexedPicture* p, std::string* why_ret) {
    const RleTarget t{p};
    uint32_t x = 0, y = 0;
    size_t at = 0;
    while (length - at >= 2 && y < p->height) {
        const uint32_t n = data[at], c = data[at + 1];
        at += 2;
        if (n > 0) {
            // A run of n pixels; RLE4 alternates the two nibbles of c.
            for (uint32_t k = 0; k < n && x < p->width; ++k, ++x)
                t.Put(x, y, static_cast<uint8_t>(four ? (k % 2 ? c & 0x0F : c >> 4) : c));
            continue;
        }
        if (c == 0) {
            x = 0;
            ++y;
        } else if (c == 1) {
            return true;
        } else if (c == 2) {
            if (length - at < 2) break;
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {
            // c literal pixels, padded to a 16-bit boundary.
            const size_t bytesUsed = four ? (c + 1) / 2 : c;
            const size_t padded = (bytesUsed + 1) & ~size_t{1};
            if (length - at < bytesUsed) return Fail(why_ret, _("truncated RLE BMP: a literal run is cut short"));
            for (uint32_t k = 0; k < c; ++k, ++x) {
                const uint8_t b = data[at + (four ? k / 2 : k)];
                t.Put(x, y, static_cast<uint8_t>(four ? (k % 2 ? b & 0x0F : b >> 4) : b));
            }
            at += padded < length - at ? padded : length - at;
        }
    }
    return true;  // no end-of-bitmap mark: what was drawn stands
}

// The bit position and width of a colour mask, for scaling to 8 bits.
struct Channel {
    uint32_t mask, shift = 0, maxValue = 0;
    explicit Channel(uint32_t m) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        // The largest value the field can hold when the mask's bits are adjacent: 0x7C00 gives
        // shift 10 and maxValue 31.
        maxValue = m >> shift;
    }
    uint8_t Of(uint32_t v) const {
        if (!maxValue) return 0;
        // Adding half the divisor rounds to nearest: 16 of 31 gives (16 * 255 + 15) / 31 = 132,
        // and 31 gives 255. The 64-bit product leaves room for a mask of all 32 bits.
        return static_cast<uint8_t>((uint64_t{(v & mask) >> shift} * 255 + maxValue / 2) / maxValue);
    }
};

}  // namespace

bool LooksLikeBmp(const uint8_t* bytes, size_t length) { return length >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

// The bytes may stop before the pixels, as long as the header and any masks are there. On false
// the outputs are untouched. Zero sizes and unsupported depths still pass here; DecodeBmp is what
// refuses them.
bool BmpSizeFromPrefix(const uint8_t* bytes, size_t length, uint32_t* width_ret, uint32_t* height_ret) {
    Head h;
    std::string why;
    if (!LooksLikeBmp(bytes, length) || !ReadHead(bytes, length, &h, &why)) return false;
    *width_ret = h.width;
    *height_ret = h.height;
    return true;
}

bool BmpDefinablePixels(const uint8_t* bytes, size_t length, uint64_t fileBytes, uint64_t* definable_ret,
                        uint64_t* pixels_ret) {
    Head h;
    std::string why;
    if (!LooksLikeBmp(bytes, length) || !ReadHead(bytes, length, &h, &why)) return false;
    const uint64_t pixels = uint64_t{h.width} * h.height;
    const uint64_t held = fileBytes > h.pixelAt ? fileBytes - h.pixelAt : 0;
    uint64_t definable;
    if ((h.compression == kRle8 && h.bits == 8) || (h.compression == kRle4 && h.bits == 4)) {
        // Each two bytes of the stream, a run or a literal's count, define at most 255 pixels;
        // the rest of the picture is what an end-of-bitmap or a delta leaves undefined.
        definable = held / 2 * 255;
    } else {
        // Rows padded to 4 bytes, as many as the file holds.
        const uint64_t stride = ((uint64_t{h.width} * (h.bits ? h.bits : 1) + 31) / 32) * 4;
        definable = stride ? held / stride * h.width : pixels;
    }
    *pixels_ret = pixels;
    *definable_ret = definable < pixels ? definable : pixels;
    return true;
}

bool DecodeBmp(const uint8_t* bytes, size_t length, LoadedImage* image_ret, std::string* why_ret,
               const PictureLimits& limits) {
    if (!LooksLikeBmp(bytes, length)) return Fail(why_ret, _("not a BMP file"));
    Head h;
    if (!ReadHead(bytes, length, &h, why_ret)) return false;
    if (h.width == 0 || h.height == 0) return Fail(why_ret, _("BMP has no pixels"));
    // Refused from the header, before the pixels are allocated.
    std::string refusal = SizeRefusal(h.width, h.height, limits);
    image_ret->aboveLimit = !refusal.empty();
    if (!refusal.empty()) return Fail(why_ret, std::move(refusal));
    const bool palettised = h.bits == 1 || h.bits == 2 || h.bits == 4 || h.bits == 8;
    const bool rle = (h.compression == kRle8 && h.bits == 8) || (h.compression == kRle4 && h.bits == 4);
    const bool fields = (h.compression == kBitfields || h.compression == kAlphaBitfields) && (h.bits == 16 || h.bits == 32);
    const bool plain = h.compression == kRgb && (palettised || h.bits == 16 || h.bits == 24 || h.bits == 32);
    if (!(rle || fields || plain))
        return Fail(why_ret, Format(_("BMP of %s bits per pixel with compression %s is not read (1, 2, 4, 8 bits, RLE4 "
                                      "and RLE8, 16, 24, 32 bits)"),
                                    {std::to_string(h.bits), std::to_string(h.compression)}));
    if (rle && h.topDown) return Fail(why_ret, _("BMP sizes are not valid: RLE rows are always bottom-up"));
    if (h.pixelAt > length) return Fail(why_ret, _("truncated BMP: no pixels"));
    const uint8_t* data = bytes + h.pixelAt;
    const size_t dataLength = length - h.pixelAt;

    static const char* const kPaletteKinds[] = {"", N_("1-bit BMP"), N_("2-bit BMP"), "", N_("4-bit BMP"), "", "", "", N_("8-bit BMP")};
    if (palettised) {
        IndexedPicture& p = image_ret->indexed;
        image_ret->isIndexed = true;
        image_ret->kind = rle ? (h.bits == 8 ? N_("RLE8 BMP") : N_("RLE4 BMP")) : kPaletteKinds[h.bits];
        p.width = h.width;
        p.height = h.height;
        if (!ReadColourTable(bytes, length, h, &p.palette, why_ret)) return false;
        p.pixels.assign(size_t{h.width} * h.height, 0);
        if (rle) return DecodeRle(data, dataLength, h.bits == 4, &p, why_ret);
        const uint64_t stride = ((uint64_t{h.width} * h.bits + 31) / 32) * 4;
        if (stride * h.height > dataLength)
            return Fail(why_ret, Format(_("truncated BMP: %s pixel bytes needed, %s held"),
                                        {std::to_string(stride * h.height), std::to_string(dataLength)}));
        const uint32_t valueMask = (1u << h.bits) - 1;
        for (uint32_t y = 0; y < h.height; ++y) {
            const uint8_t* row = data + (h.topDown ? y : h.height - 1 - y) * stride;
            uint8_t* out = &p.pixels[size_t{y} * h.width];
            for (uint32_t x = 0; x < h.width; ++x) {
                const size_t bit = size_t{x} * h.bits;
                out[x] = static_cast<uint8_t>((row[bit / 8] >> (8 - h.bits - bit % 8)) & valueMask);
            }
        }
        return true;
    }

    const uint64_t stride = ((uint64_t{h.width} * h.bits + 31) / 32) * 4;
    if (stride * h.height > dataLength)
        return Fail(why_ret, Format(_("truncated BMP: %s pixel bytes needed, %s held"),
                                    {std::to_string(stride * h.height), std::to_string(dataLength)}));
    if (!fields) {
        // Plain 16-bit is 5-5-5, plain 32-bit is blue, green, red and a byte unused.
        const uint32_t r = h.bits == 16 ? 0x7C00 : 0xFF0000, g = h.bits == 16 ? 0x03E0 : 0xFF00,
                       b = h.bits == 16 ? 0x001F : 0xFF;
        h.masks[0] = r, h.masks[1] = g, h.masks[2] = b;
    }
    static const char* const kTrueKinds[] = {N_("16-bit BMP"), N_("24-bit BMP"), N_("32-bit BMP")};
    image_ret->kind = kTrueKinds[h.bits / 8 - 2];
    RgbaPicture& t = image_ret->truecolor;
    image_ret->isIndexed = false;
    t.width = h.width;
    t.height = h.height;
    t.rgba.resize(size_t{h.width} * h.height * 4);
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
    const unsigned step = h.bits / 8;
    for (uint32_t y = 0; y < h.height; ++y) {
        const uint8_t* src = data + (h.topDown ? y : h.height - 1 - y) * stride;
        uint8_t* dst = &t.rgba[size_t{y} * h.width * 4];
        for (uint32_t x = 0; x < h.width; ++x, src += step, dst += 4) {
            if (h.bits == 24) {
                dst[0] = src[2], dst[1] = src[1], dst[2] = src[0], dst[3] = 255;
            } else {
                const uint32_t v = h.bits == 16 ? Le16(src) : Le32(src);
                dst[0] = red.Of(v), dst[1] = green.Of(v), dst[2] = blue.Of(v);
                // Alpha only where a mask names it (tesmora_pack judges it); else opaque.
                dst[3] = h.masks[3] ? alpha.Of(v) : 255;
            }
        }
    }
    return true;
}
