// Our PNG writer and reader over zlib (the Windows tool's), each checked
// against libpng: what one writes the other reads back pixel for pixel, and
// our reader gives what the libpng reader of the Linux tool gives.
#include <gtest/gtest.h>
#include <png.h>

#include <zlib.h>

#include <random>

#include "tests/cli/cli_support.h"
#include "png_file.h"
#include "testing/synth.h"

namespace {

using cli::Bytes;

// libpng hands over a file in many pieces, so each call adds to the end. The io pointer is the
// Bytes given to png_set_write_fn, which must outlive the writing.
void AppendToVector(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Samples as libpng takes them: for depths below 8 one byte per pixel
// (packed by libpng), else every channel, 16-bit ones big-endian.
struct Raw {
    uint32_t width, height;
    int depth, colourType;
    Bytes samples;
    Bytes palette;  // entries as red, green, blue, for colour type 3
};

// The default covers grey and palette pictures, which have one sample per pixel.
unsigned Channels(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;
    }
}

// Bytes in one row of samples, not in the row as the file packs it. Depths below 8 need no channel
// count, since PNG allows them only for grey and palette. A row 13 wide takes 13 bytes at depth 4,
// and 13 * 4 * 2 = 104 as 16-bit RGBA.
size_t RowBytes(const Raw& r) {
    return r.depth < 8 ? r.width : size_t{r.width} * Channels(r.colourType) * (r.depth / 8);
}

// The same seed gives the same picture, so a failure can be repeated.
Raw RandomRaw(uint32_t width, uint32_t height, int depth, int colourType, uint32_t seed) {
    std::mt19937 rng(seed);
    Raw r{width, height, depth, colourType, {}, {}};
    r.samples.resize(RowBytes(r) * height);
    // The mask keeps a sample within its depth: at depth 4 it is 15, giving 0 to 15. From depth 8
    // up every byte value is valid.
    for (auto& b : r.samples) b = static_cast<uint8_t>(depth < 8 ? rng() & ((1u << depth) - 1) : rng());
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        // Three bytes for each of 2^depth entries, so no random index can fall outside the
        // palette: depth 4 gives 48 bytes, 16 entries.
        r.palette.resize(3u << depth);
        for (auto& b : r.palette) b = static_cast<uint8_t>(rng());
    }
    return r;
}

// libpng writes the samples with every row filter tried.
Bytes WriteWithLibpng(const Raw& r, int interlace) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // On an error libpng jumps back here instead of returning. The empty result tells the caller
    // that writing failed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToVector, nullptr);
    png_set_IHDR(png, info, r.width, r.height, r.depth, r.colourType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Asked for by name because libpng by default leaves palette rows and depths below 8
    // unfiltered, and the reader would then meet no filters there.
    png_set_filter(png, 0, PNG_ALL_FILTERS);
    std::vector<png_color> palette(r.palette.size() / 3);
    for (size_t k = 0; k < palette.size(); ++k) palette[k] = {r.palette[3 * k], r.palette[3 * k + 1], r.palette[3 * k + 2]};
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    // Tells libpng that the samples come one per byte; otherwise it would take each row as already
    // packed bits. It has to follow png_write_info, which sets the depth up from the header.
    if (r.depth < 8) png_set_packing(png);
    // Seven passes for Adam7, else one. Each pass is given every full row, and libpng picks out
    // the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < r.height; ++y) png_write_row(png, &r.samples[y * RowBytes(r)]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(EncodePngZlib, LibpngReadsBackTheSamePixelsAtTheSizeLibpngWrites) {
    struct Case {
        SynthKind kind;
        uint32_t width, height;
    };
    // One pixel; a width 3 mod 4; flat areas; noise; more than one IDAT chunk.
    const Case cases[] = {{SynthKind::kRandom, 1, 1}, {SynthKind::kAnime, 7, 3}, {SynthKind::kAnime, 640, 480},
                          {SynthKind::kPhoto, 318, 199}, {SynthKind::kRandom, 1100, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        cli::ScratchDir dir;
        const IndexedPicture picture = Drawn(c.kind, c.width, c.height, 5);
        Bytes ours, libpngs;
        ASSERT_TRUE(EncodePngZlib(picture, &ours));
        ASSERT_TRUE(EncodePngLibpng(picture, &libpngs));
        cli::WriteBytes(dir / "p.png", ours);
        IndexedPicture back;
        ASSERT_TRUE(cli::ReadPalettedPng(dir / "p.png", &back));
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        EXPECT_EQ(back.palette, picture.palette);
        EXPECT_EQ(back.pixels, picture.pixels);
        // The Windows tool's files are the Linux tool's size.
        EXPECT_LE(ours.size(), libpngs.size() + libpngs.size() / 50 + 16) << "libpng: " << libpngs.size();
    }
}

TEST(EncodePngZlib, WithFewMatchesFiltersSmoothRowsAndStoresNoiseNoLarger) {
    struct Case {
        SynthKind kind;
        PngCompression how;  // as ChoosePngCompression gives it for the kind
    };
    const Case cases[] = {{SynthKind::kPhoto, {1, Z_DEFAULT_STRATEGY, true}}, {SynthKind::kRandom, {6, Z_RLE, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        cli::ScratchDir dir;
        const IndexedPicture picture = Drawn(c.kind, 318, 199, 5);
        // Only fewMatches differs between the two files, so a difference in size comes from that
        // flag alone.
        PngCompression unfiltered = c.how;
        unfiltered.fewMatches = false;
        Bytes ours, plain;
        ASSERT_TRUE(EncodePngZlib(picture, &ours, c.how));
        ASSERT_TRUE(EncodePngZlib(picture, &plain, unfiltered));
        EXPECT_LE(ours.size(), plain.size());
        cli::WriteBytes(dir / "p.png", ours);
        IndexedPicture back;
        ASSERT_TRUE(cli::ReadPalettedPng(dir / "p.png", &back));
        EXPECT_EQ(back.palette, picture.palette);
        EXPECT_EQ(back.pixels, picture.pixels);
    }
}

// Both readers get the same bytes, written by libpng from known samples, and must agree on the
// form, the kind and the pixels.
TEST(DecodePngZlib, ReadsEveryKindLibpngWritesAsTheLibpngReaderDoes) {
    struct Case {
        const char* name;
        int depth, colourType;
        // Whether the picture must come back as palette and indices; if not, it is compared as
        // RGBA.
        bool indexed;
    };
    const Case cases[] = {
        {"palette 8", 8, PNG_COLOR_TYPE_PALETTE, true},     {"palette 4", 4, PNG_COLOR_TYPE_PALETTE, true},
        {"palette 2", 2, PNG_COLOR_TYPE_PALETTE, true},     {"palette 1", 1, PNG_COLOR_TYPE_PALETTE, true},
        {"grey 8", 8, PNG_COLOR_TYPE_GRAY, true},           {"grey 4", 4, PNG_COLOR_TYPE_GRAY, true},
        {"grey 1", 1, PNG_COLOR_TYPE_GRAY, true},           {"grey 16", 16, PNG_COLOR_TYPE_GRAY, true},
        // Alpha is kept for tesmora_pack to judge: grey with alpha comes as RGBA.
        {"grey alpha 8", 8, PNG_COLOR_TYPE_GRAY_ALPHA, false}, {"grey alpha 16", 16, PNG_COLOR_TYPE_GRAY_ALPHA, false},
        {"rgb 8", 8, PNG_COLOR_TYPE_RGB, false},            {"rgb 16", 16, PNG_COLOR_TYPE_RGB, false},
        {"rgba 8", 8, PNG_COLOR_TYPE_RGB_ALPHA, false},     {"rgba 16", 16, PNG_COLOR_TYPE_RGB_ALPHA, false},
    };
    for (const Case& c : cases) {
        // A 1 x 1 picture has a pixel in the first Adam7 pass only, so the other six are empty.
        for (int interlace : {PNG_INTERLACE_NONE, PNG_INTERLACE_ADAM7}) {
            // Widths and heights that leave some Adam7 passes empty or short.
            for (const auto& size : {std::pair<uint32_t, uint32_t>{1, 1}, {13, 7}, {61, 40}}) {
                SCOPED_TRACE(std::string(c.name) + (interlace ? " interlaced " : " ") + std::to_string(size.first) +
                             "x" + std::to_string(size.second));
                const Raw raw = RandomRaw(size.first, size.second, c.depth, c.colourType, 9);
                const Bytes png = WriteWithLibpng(raw, interlace);
                ASSERT_FALSE(png.empty());
                LoadedImage ours, theirs;
                std::string why;
                ASSERT_TRUE(DecodePngZlib(png.data(), png.size(), &ours, &why)) << why;
                ASSERT_TRUE(DecodePng(png.data(), png.size(), &theirs, &why)) << why;
                // These stop the test on a mismatch, because the form decides which half of
                // LoadedImage is compared below.
                ASSERT_EQ(ours.isIndexed, c.indexed);
                ASSERT_EQ(theirs.isIndexed, c.indexed);
                EXPECT_STREQ(ours.kind, theirs.kind);
                if (c.indexed) {
                    EXPECT_EQ(ours.indexed.width, size.first);
                    EXPECT_EQ(ours.indexed.height, size.second);
                    EXPECT_EQ(ours.indexed.palette, theirs.indexed.palette);
                    EXPECT_EQ(ours.indexed.pixels, theirs.indexed.pixels);
                } else {
                    EXPECT_EQ(ours.truecolor.width, size.first);
                    EXPECT_EQ(ours.truecolor.rgba, theirs.truecolor.rgba);
                }
                // Two readers could agree and both be wrong. Palette samples are already one index
                // per byte, so they can also be held against the source itself.
                if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
                    EXPECT_EQ(ours.indexed.pixels, raw.samples);
                }
            }
        }
    }
}

TEST(DecodePngZlib, RefusesDamagedFilesInWords) {
    const IndexedPicture picture = Drawn(SynthKind::kAnime, 40, 30, 3);
    Bytes good;
    ASSERT_TRUE(EncodePngZlib(picture, &good));
    Bytes badCrc = good;
    // The signature, chunk length, type and 13 data bytes take 29 bytes, so byte 30 lies in the
    // stored checksum. The header fields stay valid and only the checksum can give the damage
    // away.
    badCrc[30] ^= 1;  // inside IHDR
    const Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    // The IDAT data cut in the middle, its chunk length and checksum made right.
    Bytes shortData;
    {
        IndexedPicture big = Drawn(SynthKind::kRandom, 64, 64, 3);
        Bytes file;
        ASSERT_TRUE(EncodePngZlib(big, &file));
        // Where the first IDAT chunk's length field starts, byte 813. This holds only while the
        // writer puts a full 256-entry palette straight after IHDR and IDAT straight after that.
        const size_t idat = 8 + 25 + 12 + 768;  // signature, IHDR, PLTE chunks
        const uint32_t length = (file[idat] << 24) | (file[idat + 1] << 16) | (file[idat + 2] << 8) | file[idat + 3];
        const uint32_t kept = length / 2;
        shortData.assign(file.begin(), file.begin() + static_cast<long>(idat));
        // PNG numbers have the high byte first: a length of 2080 goes out as 0, 0, 8, 32.
        for (int k = 3; k >= 0; --k) shortData.push_back(static_cast<uint8_t>(kept >> (8 * k)));
        // From the chunk type through the kept data: 4 + kept bytes.
        shortData.insert(shortData.end(), file.begin() + static_cast<long>(idat + 4),
                         file.begin() + static_cast<long>(idat + 8 + kept));
        // A chunk's checksum covers its type and data but not its length, hence the start at idat
        // + 4 and the 4 added to kept.
        const uint32_t crc = static_cast<uint32_t>(crc32(0, &shortData[idat + 4], kept + 4));
        for (int k = 3; k >= 0; --k) shortData.push_back(static_cast<uint8_t>(crc >> (8 * k)));
        // A proper end chunk, so that the short pixel data is the only thing left to refuse. It
        // holds no data, so its checksum is the same in every PNG.
        const uint8_t iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
        shortData.insert(shortData.end(), iend, iend + sizeof iend);
    }
    struct Case {
        const char* name;
        Bytes png;
        std::string why;
    };
    const Case cases[] = {
        {"not a PNG", Bytes(40, 'x'), "not a PNG file"},
        {"damaged chunk", badCrc, "PNG damaged: a chunk fails its checksum"},
        {"cut in half", cut, "PNG cut short"},
        {"pixel data cut", shortData, "PNG damaged: the pixel data is cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedImage image;
        std::string why;
        EXPECT_FALSE(DecodePngZlib(c.png.data(), c.png.size(), &image, &why));
        // The whole message is compared, so a change of wording in the reader has to be made in
        // the table too.
        EXPECT_EQ(why, c.why);
    }
}

}  // namespace
