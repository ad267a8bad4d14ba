/*
 * Writes palettised PNGs and reads PNGs of the five colour types, with zlib doing the packing and
 * checksums. The writer filters the whole picture into one buffer, deflates it in one call and
 * wraps the result in chunks. The reader walks the chunks and joins their pixel data, inflates
 * that to exactly the byte count the header implies, undoes the filters in place, then spreads the
 * samples into indices or RGBA. That order matters: sizes are checked before buffers grow, and
 * samples mean nothing until their rows are unfiltered. Smaller helpers read a header from a
 * file's first bytes and choose zlib settings.
 */
#include <zlib.h>

#include <cstring>

#include "i18n.h"
#include "png_file.h"
#include "png_filter.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kIdatChunk = 1 << 20;  // far below the 2^31 - 1 a chunk may hold

// The numbers are PNG's own, written to and read from the header byte as they are.
enum ColourType { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

uint32_t Be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

void PutBe32(std::vector<uint8_t>* out, uint32_t v) {
    for (int k = 3; k >= 0; --k) out->push_back(static_cast<uint8_t>(v >> (8 * k)));
}

void PutChunk(std::vector<uint8_t>* out, const char* type, const uint8_t* data, size_t length) {
    PutBe32(out, static_cast<uint32_t>(length));
    // Kept as an index, since the inserts below may move the buffer. The checksum starts here: it
    // covers type and data but not the length field.
    const size_t typeAt = out->size();
    out->insert(out->end(), type, type + 4);
    if (length) out->insert(out->end(), data, data + length);
    PutBe32(out, static_cast<uint32_t>(crc32(0, out->data() + typeAt, static_cast<uInt>(length + 4))));
}

// Returns false so that a caller can set the reason and leave in one statement.
bool Fail(std::string* why_ret, const char* why) {
    *why_ret = why;
    return false;
}

// Must choose as the Paeth in png_filter.cpp does, ties included, or rows written with that filter
// would not come back.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the filters of `height` rows of `rowBytes` bytes (each after its
// filter byte) in place; `bpp` is the filter's bytes per pixel.
bool Unfilter(uint8_t* raw, uint32_t height, size_t rowBytes, size_t bpp) {
    // Null for the first row, whose row above counts as zeros. With interlacing this function is
    // called once per pass, so a pass does not see the rows of the one before.
    const uint8_t* prior = nullptr;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = raw + y * (rowBytes + 1);
        const uint8_t type = row[0];
        uint8_t* x = row + 1;
        if (type > 4) return false;
        for (size_t i = 0; i < rowBytes; ++i) {
            // x[i - bpp] has already been restored by this loop, as the filters require, so the
            // bytes must be taken left to right.
            const int a = i >= bpp ? x[i - bpp] : 0;
            const int b = prior ? prior[i] : 0;
            const int c = prior && i >= bpp ? prior[i - bpp] : 0;
            switch (type) {
                case 1: x[i] = static_cast<uint8_t>(x[i] + a); break;
                case 2: x[i] = static_cast<uint8_t>(x[i] + b); break;
                case 3: x[i] = static_cast<uint8_t>(x[i] + ((a + b) >> 1)); break;
                case 4: x[i] = static_cast<uint8_t>(x[i] + Paeth(a, b, c)); break;
                default: break;
            }
        }
        prior = x;
    }
    return true;
}

// Inflates the whole zlib stream, growing the output only as data really
// comes, so a header that claims a huge picture costs nothing.
bool Inflate(const std::vector<uint8_t>& compressed, uint64_t expected, std::vector<uint8_t>* out,
             std::string* why_ret) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return Fail(why_ret, _("out of memory"));
    z.next_in = const_cast<Bytef*>(compressed.data());
    z.avail_in = static_cast<uInt>(compressed.size());
    int result = Z_OK;
    while (result == Z_OK) {
        // The expected bytes are there but the stream has not reported its end. One more call lets
        // it finish; if that yields a byte, the data is longer than the header allows.
        if (out->size() >= expected) {
            // Room for one byte more tells a stream that is too long.
            uint8_t extra;
            z.next_out = &extra;
            z.avail_out = 1;
            result = inflate(&z, Z_NO_FLUSH);
            if (z.avail_out == 0) result = Z_DATA_ERROR;
            break;
        }
        const size_t at = out->size();
        // Grows by at most 1 MiB a turn: 2.5 MiB expected takes steps of 1, 1 and 0.5 MiB when the
        // data keeps coming.
        const uint64_t want = expected - at < (uint64_t{1} << 20) ? expected - at : (uint64_t{1} << 20);
        out->resize(at + static_cast<size_t>(want));
        z.next_out = out->data() + at;
        z.avail_out = static_cast<uInt>(want);
        result = inflate(&z, Z_NO_FLUSH);
        // Cuts off what inflate did not fill, so that the size is the count of real bytes and the
        // next turn continues right behind them.
        out->resize(out->size() - z.avail_out);
        if (result == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    if (result == Z_MEM_ERROR) return Fail(why_ret, _("out of memory"));
    // Z_BUF_ERROR passes here because it is what zlib gives when the input runs out; the size
    // check below then reports the data as cut short.
    if (result != Z_STREAM_END && result != Z_BUF_ERROR) return Fail(why_ret, _("PNG damaged: the pixel data does not inflate"));
    if (out->size() != expected) return Fail(why_ret, _("PNG damaged: the pixel data is cut short"));
    return true;
}

// The IHDR fields as read. Colour type -1 fails Valid, and Channels answers 1 for an unknown type,
// so Valid has to be asked before the other fields are relied on.
struct Header {
    uint32_t width = 0, height = 0;
    int depth = 0, colourType = -1, interlace = 0;
    unsigned Channels() const {
        return colourType == kRgb ? 3 : colourType == kGreyAlpha ? 2 : colourType == kRgba ? 4 : 1;
    }
    bool Valid() const {
        switch (colourType) {
            case kGrey: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
            // No 16-bit palettes: an index therefore fits a byte and stays within the 256 entries.
            case kPalette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
            case kRgb:
            case kGreyAlpha:
            case kRgba: return depth == 8 || depth == 16;
            default: return false;
        }
    }
};

// The value of channel `c` of pixel x in an unfiltered row, scaled to 8 bits
// for grey and colour (16-bit samples by their high byte, as libpng strips them).
unsigned SampleAt(const uint8_t* row, uint32_t x, unsigned c, const Header& h) {
    if (h.depth < 8) {
        // Depths below 8 have one channel, so `c` plays no part. Pixels fill a byte from its high
        // bits: at depth 2, pixel 5 starts at bit 10, which is byte 1 shifted right by 4. A grey 2
        // there becomes 2 * 255 / 3 = 170, while a palette index stays 2.
        const size_t bit = size_t{x} * h.depth;
        const unsigned v = (row[bit / 8] >> (8 - h.depth - bit % 8)) & ((1u << h.depth) - 1);
        return h.colourType == kPalette ? v : v * 255 / ((1u << h.depth) - 1);
    }
    const size_t bytes = h.depth / 8;
    // Samples are stored high byte first, so the first byte of a 16-bit one is its high byte.
    // Channel 2 of pixel 1 in 16-bit RGB is at (3 + 2) * 2 = 10.
    return row[(size_t{x} * h.Channels() + c) * bytes];
}

// Where a pass starts in the picture and how far apart its pixels lie, across and down.
struct Pass {
    uint32_t x0, y0, dx, dy;
};
// A plain picture is one pass over every pixel, so the same loops serve both layouts.
constexpr Pass kWhole[] = {{0, 0, 1, 1}};
constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// The sample at its own depth (16-bit ones whole), as tRNS keys are compared.
unsigned RawSampleAt(const uint8_t* row, uint32_t x, unsigned c, const Header& h) {
    // Left unscaled, unlike SampleAt: a key of 2 at depth 2 must meet 2, not 170, and two 16-bit
    // samples that differ in the low byte must stay different.
    if (h.depth < 8) {
        const size_t bit = size_t{x} * h.depth;
        return (row[bit / 8] >> (8 - h.depth - bit % 8)) & ((1u << h.depth) - 1);
    }
    const uint8_t* p = row + (size_t{x} * h.Channels() + c) * (h.depth / 8);
    return h.depth == 16 ? (p[0] << 8) | p[1] : p[0];
}

// Counts the positions start, start + step and so on below `size`, rounding up: size 10, start 4,
// step 8 gives (6 + 7) / 8 = 1. A size not above the start gives 0, which also keeps the unsigned
// subtraction from wrapping.
uint32_t PassSize(uint32_t size, uint32_t start, uint32_t step) { return size > start ? (size - start + step - 1) / step : 0; }

}  // namespace

// `transparency` makes no difference for the types with an alpha channel of their own. Other
// values fall into the last case, so the colour type should be checked first, as DecodePngZlib
// does.
const char* KindOf(int colourType, bool transparency) {
    switch (colourType) {
        case kGrey: return transparency ? N_("grey PNG with transparency") : N_("grey PNG");
        case kRgb: return transparency ? N_("truecolour PNG with transparency") : N_("truecolour PNG");
        case kPalette: return transparency ? N_("palettised PNG with transparency") : N_("palettised PNG");
        case kGreyAlpha: return N_("grey PNG with alpha");
        default: return N_("truecolour PNG with alpha");
    }
}

bool PngSizeFromPrefix(const uint8_t* bytes, size_t length, uint32_t* width_ret, uint32_t* height_ret) {
    // After the 8 signature bytes come the chunk's length and type, 4 bytes each, so width is at
    // 16 and height at 20. The checksum is not looked at, and a size of zero is passed on as it
    // is.
    if (!LooksLikePng(bytes, length) || length < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return false;
    *width_ret = Be32(bytes + 16);
    *height_ret = Be32(bytes + 20);
    return true;
}

// A file of 100 bytes that claims 1000 x 1000 pixels at 8 bits can inflate to 103200 bytes; less
// 1000 filter bytes that leaves 102200 definable pixels, against 1000000 claimed. The products
// saturate instead of wrapping.
bool PngDefinablePixels(const uint8_t* bytes, size_t length, uint64_t fileBytes, uint64_t* definable_ret,
                        uint64_t* pixels_ret) {
    if (!LooksLikePng(bytes, length) || length < 29 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return false;
    const uint64_t width = Be32(bytes + 16), height = Be32(bytes + 20);
    const unsigned depth = bytes[24], colourType = bytes[25];
    const unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    // The header is not validated here, so a depth of 0 counts as 1 to keep the division below
    // defined.
    const uint64_t bitsPerPixel = uint64_t{channels} * (depth ? depth : 1);
    // Deflate gives at most 1032 bytes for each byte it stores (258 from a
    // match of a few bits); every pixel row, of every pass when interlaced,
    // also takes a filter byte, and the picture's rows are at least its height.
    const uint64_t rawBytes = fileBytes > UINT64_MAX / 1032 ? UINT64_MAX : fileBytes * 1032;
    const uint64_t pixelBytes = rawBytes > height ? rawBytes - height : 0;
    const uint64_t definable = pixelBytes > UINT64_MAX / 8 ? UINT64_MAX : pixelBytes * 8 / bitsPerPixel;
    *pixels_ret = width * height;
    *definable_ret = definable < *pixels_ret ? definable : *pixels_ret;
    return true;
}

bool LooksLikePng(const uint8_t* bytes, size_t length) {
    return length >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

std::string PngZlibWriteRefusal(uint32_t width, uint32_t height) {
    // Computed in 64 bits, with a filter byte per row: 65535 x 65535 needs 4294901760 bytes and
    // passes, 65535 x 65536 needs exactly 4 GiB and is refused. EncodePngZlib applies the same
    // bound.
    if ((uint64_t{width} + 1) * height > UINT32_MAX)
        return "too large for a PNG of this tesmora: " + std::to_string(width) + " x " + std::to_string(height) +
               " needs 4 GiB or more of rows (--format bmp writes it)";
    return "";
}

// A level of 0 or more is the caller's wish and is taken unchecked; a negative one lets the ratio
// decide. A ratio of 1.5 gives level 1 with `fewMatches` set, and exactly 2 gives level 6 without
// it.
PngCompression ChoosePngCompression(int level, double grpRatio) {
    if (level >= 0) return {level, Z_DEFAULT_STRATEGY, grpRatio < 2};
    if (grpRatio < 0.95) return {6, Z_RLE, true};
    if (grpRatio < 2) return {1, Z_DEFAULT_STRATEGY, true};
    return {6, Z_DEFAULT_STRATEGY, false};
}

// Expects width * height indices in `picture.pixels`. `file_ret` is first touched after packing
// has succeeded, so a false return leaves it as it was.
bool EncodePngZlib(const IndexedPicture& picture, std::vector<uint8_t>* file_ret, PngCompression how) {
    if (picture.width == 0 || picture.height == 0 || picture.palette.size() != TESMORA_PALETTE_BYTES) return false;
    const uint64_t raw64 = (uint64_t{picture.width} + 1) * picture.height;
    // Keeps the rows within the 32-bit count zlib takes as input, and within half the address
    // space where size_t is small.
    if (raw64 > UINT32_MAX || raw64 > SIZE_MAX / 2) return false;
    // Rows of mostly literals: the filter that leaves the fewest bits, its
    // residues packed as runs and codes; noise stored. Else filter None, as
    // libpng writes palettised rows.
    PngFilter filter = PngFilter::kNone;
    // The judgement can override the level and strategy passed in. They stay in force when filter
    // None wins and the rows are still worth packing.
    if (how.fewMatches) {
        const FilterJudgement j = JudgeFilters(picture);
        if (j.NothingToPack()) {
            how = {0, Z_DEFAULT_STRATEGY, true};
        } else if (j.filter != PngFilter::kNone) {
            filter = j.filter;
            how = {6, Z_RLE, true};
        }
    }
    const size_t rowBytes = size_t{picture.width} + 1;
    std::vector<uint8_t> raw(static_cast<size_t>(raw64));
    for (uint32_t y = 0; y < picture.height; ++y) {
        const uint8_t* row = &picture.pixels[size_t{y} * picture.width];
        // The row above is passed unfiltered, from the picture itself, because the reader predicts
        // from restored bytes.
        FilterRow(row, y ? row - picture.width : nullptr, picture.width, filter, &raw[y * rowBytes]);
    }
    z_stream z{};
    if (deflateInit2(&z, how.level, Z_DEFLATED, 15, 8, how.strategy) != Z_OK) return false;
    // Room for the worst case lets the single Z_FINISH call below complete; any result but
    // Z_STREAM_END is taken as failure.
    std::vector<uint8_t> packed(deflateBound(&z, static_cast<uLong>(raw.size())));
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    const int result = deflate(&z, Z_FINISH);
    const size_t packedLength = z.total_out;
    deflateEnd(&z);
    if (result != Z_STREAM_END) return false;

    std::vector<uint8_t>& f = *file_ret;
    f.assign(kSignature, kSignature + sizeof kSignature);
    uint8_t ihdr[13];
    // Big-endian, as PNG wants its numbers: a width of 300 becomes 0, 0, 1, 44.
    for (int k = 0; k < 4; ++k) {
        ihdr[k] = static_cast<uint8_t>(picture.width >> (24 - 8 * k));
        ihdr[4 + k] = static_cast<uint8_t>(picture.height >> (24 - 8 * k));
    }
    ihdr[8] = 8;         // bits per index
    ihdr[9] = kPalette;  // colour type
    ihdr[10] = 0;        // deflate
    ihdr[11] = 0;        // adaptive filtering
    ihdr[12] = 0;        // not interlaced
    PutChunk(&f, "IHDR", ihdr, sizeof ihdr);
    PutChunk(&f, "PLTE", picture.palette.data(), TESMORA_PALETTE_BYTES);
    // The cuts fall anywhere in the stream, since readers join the pieces again: 2.5 MiB packed
    // makes three chunks.
    for (size_t at = 0; at < packedLength; at += kIdatChunk)
        PutChunk(&f, "IDAT", packed.data() + at, packedLength - at < kIdatChunk ? packedLength - at : kIdatChunk);
    PutChunk(&f, "IEND", nullptr, 0);
    return true;
}

// On failure `why_ret` holds the reason, and `image_ret` may already be partly filled, so its
// contents count only after a true return.
bool DecodePngZlib(const uint8_t* bytes, size_t length, LoadedImage* image_ret, std::string* why_ret,
                   const PictureLimits& limits) {
    if (!LooksLikePng(bytes, length)) return Fail(why_ret, _("not a PNG file"));
    size_t at = sizeof kSignature;
    Header h;
    bool haveHeader = false;
    std::vector<uint8_t> palette(TESMORA_PALETTE_BYTES, 0), compressed;
    // tRNS: an alpha for each palette entry (the rest opaque), or the one grey or colour that is transparent.
    std::vector<uint8_t> paletteAlpha(kPaletteEntries, 255);
    bool haveKey = false, paletteTransparent = false;
    unsigned key[3] = {};
    for (bool ended = false; !ended;) {
        // Length, type and checksum take 12 bytes even in an empty chunk. `at` stays at or below
        // `length`, so the subtraction cannot wrap.
        if (length - at < 12) return Fail(why_ret, _("PNG cut short"));
        const uint32_t n = Be32(bytes + at);
        const uint8_t* type = bytes + at + 4;
        // Compared by subtraction, so a huge claimed length cannot overflow a sum. Past this line
        // the data and its checksum lie within the file.
        if (n > length - at - 12) return Fail(why_ret, _("PNG cut short"));
        const uint8_t* data = type + 4;
        if (crc32(0, type, n + 4) != Be32(data + n)) return Fail(why_ret, _("PNG damaged: a chunk fails its checksum"));
        if (!std::memcmp(type, "IHDR", 4)) {
            if (n != 13 || haveHeader) return Fail(why_ret, _("PNG damaged: a bad picture header"));
            h.width = Be32(data);
            h.height = Be32(data + 4);
            h.depth = data[8];
            h.colourType = data[9];
            h.interlace = data[12];
            haveHeader = true;
            // Refused before any pixel data is gathered.
            if (h.width != 0 && h.height != 0) {
                const std::string refusal = SizeRefusal(h.width, h.height, limits);
                // Set either way, so that a caller can tell a size refusal from damage. Zero sizes
                // skip this block and fail the header check after the loop.
                image_ret->aboveLimit = !refusal.empty();
                if (!refusal.empty()) return Fail(why_ret, refusal.c_str());
            }
        } else if (!haveHeader) {
            return Fail(why_ret, _("PNG damaged: no picture header first"));
        } else if (!std::memcmp(type, "PLTE", 4)) {
            // A short palette leaves the remaining entries black, so any 8-bit index has an entry
            // to look up.
            std::memcpy(palette.data(), data, n < TESMORA_PALETTE_BYTES ? n : TESMORA_PALETTE_BYTES);
        } else if (!std::memcmp(type, "tRNS", 4)) {
            if (h.colourType == kPalette) {
                for (uint32_t k = 0; k < n && k < kPaletteEntries; ++k) {
                    paletteAlpha[k] = data[k];
                    // One entry below 255 is enough to make the picture RGBA; a tRNS chunk of
                    // opaque entries leaves it indexed.
                    paletteTransparent |= data[k] != 255;
                }
            } else if ((h.colourType == kGrey && n >= 2) || (h.colourType == kRgb && n >= 6)) {
                haveKey = true;
                // Keys are 16-bit whatever the depth, one for grey and three for RGB.
                for (unsigned c = 0; c < (h.colourType == kRgb ? 3u : 1u); ++c) key[c] = (data[2 * c] << 8) | data[2 * c + 1];
            }
        } else if (!std::memcmp(type, "IDAT", 4)) {
            // The second test subtracts n, which the first has shown to be no larger than the
            // limit, so it cannot wrap.
            if (n > limits.maxOutputBytes || compressed.size() > limits.maxOutputBytes - n)
                return Fail(why_ret, _("PNG too large: its pixel data is above the output limit"));
            // The IDAT chunks carry one zlib stream between them, so they are joined before
            // inflating.
            compressed.insert(compressed.end(), data, data + n);
        } else if (!std::memcmp(type, "IEND", 4)) {
            ended = true;
        }
        // Chunks of other types also get here, skipped once their checksum has held. Anything
        // behind IEND is not read.
        at += size_t{n} + 12;
    }
    if (!haveHeader || h.width == 0 || h.height == 0 || !h.Valid() || h.interlace > 1 ||
        h.width > TESMORA_MAX_DIMENSION || h.height > TESMORA_MAX_DIMENSION)
        return Fail(why_ret, _("PNG damaged: a bad picture header"));
    const unsigned bitsPerPixel = h.Channels() * static_cast<unsigned>(h.depth);
    // The filters work on bytes, with a distance of at least 1: 1-bit grey uses 1, 16-bit RGB uses
    // 6.
    const size_t bpp = bitsPerPixel < 8 ? 1 : bitsPerPixel / 8;
    const Pass* passes = h.interlace ? kAdam7 : kWhole;
    const int passCount = h.interlace ? 7 : 1;
    uint64_t expected = 0;
    for (int k = 0; k < passCount; ++k) {
        const uint64_t w = PassSize(h.width, passes[k].x0, passes[k].dx), rows = PassSize(h.height, passes[k].y0, passes[k].dy);
        // Rows are rounded up to whole bytes, plus the filter byte: 10 pixels at 1 bit take 2 + 1.
        // Passes without pixels have no filter bytes either. A 5 x 5 interlaced picture at 8 bits
        // has 11 pass rows, so 25 + 11 = 36 bytes.
        if (w && rows) expected += ((w * bitsPerPixel + 7) / 8 + 1) * rows;
    }
    if (expected > SIZE_MAX / 2 || uint64_t{h.width} * h.height * 4 > SIZE_MAX) return Fail(why_ret, _("PNG too large"));
    std::vector<uint8_t> raw;
    if (!Inflate(compressed, expected, &raw, why_ret)) return false;
    // Swapping with an empty vector gives the memory back before the pixels are allocated, which
    // clear() would not.
    std::vector<uint8_t>().swap(compressed);

    const bool hasAlpha = h.colourType == kGreyAlpha || h.colourType == kRgba || paletteTransparent || haveKey;
    // Palette and grey pictures without transparency keep their indices; the rest becomes RGBA.
    // Just one of the two pictures is filled, as `isIndexed` tells.
    const bool indexed = (h.colourType == kPalette || h.colourType == kGrey) && !hasAlpha;
    image_ret->isIndexed = indexed;
    image_ret->kind = KindOf(h.colourType, paletteTransparent || haveKey);
    IndexedPicture& ip = image_ret->indexed;
    RgbaPicture& tp = image_ret->truecolor;
    if (indexed) {
        ip.width = h.width;
        ip.height = h.height;
        ip.pixels.assign(size_t{h.width} * h.height, 0);
        if (h.colourType == kPalette) {
            ip.palette = palette;
        } else {
            // Grey values scaled to 8 bits are the indices: entry k is grey k.
            ip.palette.resize(TESMORA_PALETTE_BYTES);
            for (unsigned k = 0; k < kPaletteEntries; ++k) std::memset(&ip.palette[3 * k], static_cast<int>(k), 3);
        }
    } else {
        tp.width = h.width;
        tp.height = h.height;
        // Starting from 255 leaves pixels opaque unless an alpha value or a matching key is
        // written below.
        tp.rgba.assign(size_t{h.width} * h.height * 4, 255);
    }
    uint8_t* pass = raw.data();
    for (int k = 0; k < passCount; ++k) {
        const Pass& p = passes[k];
        const uint32_t w = PassSize(h.width, p.x0, p.dx), rows = PassSize(h.height, p.y0, p.dy);
        // Must skip the same passes as the sum for `expected` did, or `pass` would lose its place
        // in the inflated data.
        if (!w || !rows) continue;
        const size_t rowBytes = (size_t{w} * bitsPerPixel + 7) / 8;
        if (!Unfilter(pass, rows, rowBytes, bpp)) return Fail(why_ret, _("PNG damaged: unknown row filter"));
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t* row = pass + size_t{r} * (rowBytes + 1) + 1;
            // Maps the pass's row and column back to the picture: in the fourth pass, starting at
            // (2, 0) with steps of 4, row 1 and column 1 land on x 6, y 4.
            const size_t y = p.y0 + size_t{r} * p.dy;
            for (uint32_t i = 0; i < w; ++i) {
                const size_t x = p.x0 + size_t{i} * p.dx;
                if (indexed) {
                    ip.pixels[y * h.width + x] = static_cast<uint8_t>(SampleAt(row, i, 0, h));
                    continue;
                }
                uint8_t* out = &tp.rgba[(y * h.width + x) * 4];
                if (h.colourType == kPalette) {
                    const unsigned v = SampleAt(row, i, 0, h);
                    std::memcpy(out, &palette[3 * v], 3);
                    // Palette transparency comes from the entry, so `key` is not used for these
                    // pictures.
                    out[3] = paletteAlpha[v];
                } else if (h.colourType == kGrey || h.colourType == kGreyAlpha) {
                    std::memset(out, static_cast<int>(SampleAt(row, i, 0, h)), 3);
                    if (h.colourType == kGreyAlpha) out[3] = static_cast<uint8_t>(SampleAt(row, i, 1, h));
                    else if (haveKey && RawSampleAt(row, i, 0, h) == key[0]) out[3] = 0;
                } else {
                    // The colour is reduced to 8 bits, but the key comparison below reads the raw
                    // samples, and all three must match.
                    for (unsigned c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(SampleAt(row, i, c, h));
                    if (h.colourType == kRgba) out[3] = static_cast<uint8_t>(SampleAt(row, i, 3, h));
                    else if (haveKey && RawSampleAt(row, i, 0, h) == key[0] && RawSampleAt(row, i, 1, h) == key[1] &&
                             RawSampleAt(row, i, 2, h) == key[2])
                        out[3] = 0;
                }
            }
        }
        pass += (rowBytes + 1) * rows;
    }
    return true;
}
