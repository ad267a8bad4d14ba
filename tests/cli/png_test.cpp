// Our own PNG writer and reader (the Windows tool's), each checked against
// libpng: what one writes the other reads back pixel for pixel.
#include <gtest/gtest.h>
#include <png.h>

#include "tests/cli/cli_support.h"
#include "tools/png_file.h"
#include "tools/synth.h"

namespace {

using cli::Bytes;

TEST(EncodePngStored, LibpngReadsBackTheSamePixelsAndPalette) {
    struct Case {
        uint32_t width, height;
    };
    // 1 pixel; a width 3 mod 4; more than one 65535-byte stored block.
    const Case cases[] = {{1, 1}, {7, 3}, {300, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        cli::ScratchDir dir;
        const IndexedPicture picture = MakeSynthPicture(SynthKind::kRandom, c.width, c.height, 5);
        Bytes png;
        ASSERT_TRUE(EncodePngStored(picture, &png));
        cli::WriteBytes(dir / "p.png", png);
        IndexedPicture back;
        ASSERT_TRUE(cli::ReadPalettedPng(dir / "p.png", &back));
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        EXPECT_EQ(back.palette, picture.palette);
        EXPECT_EQ(back.pixels, picture.pixels);
    }
}

void AppendToVector(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// libpng writes `picture` (indices below 2^depth) with every row filter tried.
Bytes WriteWithLibpng(const IndexedPicture& picture, int depth, int colourType, int interlace = PNG_INTERLACE_NONE) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToVector, nullptr);
    png_set_IHDR(png, info, picture.width, picture.height, depth, colourType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, PNG_ALL_FILTERS);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[256];
        for (int k = 0; k < 256; ++k)
            palette[k] = {picture.palette[3 * k], picture.palette[3 * k + 1], picture.palette[3 * k + 2]};
        png_set_PLTE(png, info, palette, 1 << depth);
    }
    png_write_info(png, info);
    if (depth < 8) png_set_packing(png);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < picture.height; ++y)
            png_write_row(png, &picture.pixels[size_t{y} * picture.width]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

IndexedPicture Limited(IndexedPicture p, int depth) {
    for (auto& v : p.pixels) v = static_cast<uint8_t>(v & ((1 << depth) - 1));
    // Entries past 2^depth are not in the file; they read back as black.
    std::fill(p.palette.begin() + 3 * (1 << depth), p.palette.end(), 0);
    return p;
}

TEST(DecodePngBuiltin, ReadsWhatLibpngWritesAsLibpngReadsIt) {
    struct Case {
        const char* name;
        SynthKind kind;
        uint32_t width, height;
        int depth, colourType;
    };
    const Case cases[] = {
        {"palette 8, 1x1", SynthKind::kRandom, 1, 1, 8, PNG_COLOR_TYPE_PALETTE},
        {"palette 8, anime 640x480", SynthKind::kAnime, 640, 480, 8, PNG_COLOR_TYPE_PALETTE},
        {"palette 8, photo 203x99", SynthKind::kPhoto, 203, 99, 8, PNG_COLOR_TYPE_PALETTE},
        {"palette 4, width 7", SynthKind::kRandom, 7, 9, 4, PNG_COLOR_TYPE_PALETTE},
        {"palette 2, width 13", SynthKind::kRandom, 13, 5, 2, PNG_COLOR_TYPE_PALETTE},
        {"palette 1, width 17", SynthKind::kRandom, 17, 4, 1, PNG_COLOR_TYPE_PALETTE},
        {"grey 8", SynthKind::kPhoto, 61, 40, 8, PNG_COLOR_TYPE_GRAY},
        {"grey 4", SynthKind::kRandom, 9, 6, 4, PNG_COLOR_TYPE_GRAY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IndexedPicture picture = Limited(MakeSynthPicture(c.kind, c.width, c.height, 9), c.depth);
        const Bytes png = WriteWithLibpng(picture, c.depth, c.colourType);
        ASSERT_FALSE(png.empty());
        LoadedImage ours, theirs;
        std::string why;
        ASSERT_TRUE(DecodePngBuiltin(png.data(), png.size(), &ours, &why)) << why;
        ASSERT_TRUE(DecodePng(png.data(), png.size(), &theirs, &why)) << why;
        ASSERT_TRUE(ours.isIndexed);
        EXPECT_EQ(ours.indexed.width, c.width);
        EXPECT_EQ(ours.indexed.height, c.height);
        EXPECT_EQ(ours.indexed.palette, theirs.indexed.palette);
        EXPECT_EQ(ours.indexed.pixels, theirs.indexed.pixels);
        if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
            EXPECT_EQ(ours.indexed.pixels, picture.pixels);
            EXPECT_EQ(ours.indexed.palette, picture.palette);
        }
    }
}

TEST(DecodePngBuiltin, RefusesInWords) {
    const IndexedPicture picture = MakeSynthPicture(SynthKind::kAnime, 40, 30, 3);
    const Bytes good = WriteWithLibpng(picture, 8, PNG_COLOR_TYPE_PALETTE);
    Bytes badCrc = good;
    badCrc[30] ^= 1;  // inside IHDR
    const Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    IndexedPicture rgbSource = picture;
    rgbSource.pixels.resize(size_t{40} * 30 * 3, 7);
    struct Case {
        const char* name;
        Bytes png;
        std::string why;
    };
    const Case cases[] = {
        {"damaged chunk", badCrc, "PNG damaged: a chunk fails its checksum"},
        {"cut in half", cut, "PNG cut short"},
        {"interlaced", WriteWithLibpng(picture, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_ADAM7),
         "interlaced PNG is not read by this tesmora; save it without interlacing"},
        {"truecolor", WriteWithLibpng(rgbSource, 8, PNG_COLOR_TYPE_RGB),
         "truecolor picture: this tesmora has no quantiser built in; save it with 256 colours (palettised PNG or "
         "8-bit BMP) first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedImage image;
        std::string why;
        EXPECT_FALSE(DecodePngBuiltin(c.png.data(), c.png.size(), &image, &why));
        EXPECT_EQ(why, c.why);
    }
}

}  // namespace
