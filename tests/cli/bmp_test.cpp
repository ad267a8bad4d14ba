// The BMP reader on files written byte by byte here, each field commented:
// the palettised kinds image programs write (1-, 4-, 8-bit, RLE4, RLE8)
// keep indices and palette; the truecolour kinds give their colours.
#include <gtest/gtest.h>

#include "tests/cli/cli_support.h"
#include "bmp.h"

namespace {

using cli::Bytes;

void Le16(Bytes* b, uint32_t v) {
    b->push_back(static_cast<uint8_t>(v));
    b->push_back(static_cast<uint8_t>(v >> 8));
}
void Le32(Bytes* b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b->push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// A BMP with a 40-byte info header: `table` (4 bytes an entry, blue first)
// and then `pixels`, as given.
Bytes Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression, const Bytes& table,
          const Bytes& pixels, uint32_t coloursUsed = 0) {
    Bytes b = {'B', 'M'};
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(table.size());
    Le32(&b, offset + static_cast<uint32_t>(pixels.size()));  // file size
    Le32(&b, 0);                                             // reserved
    Le32(&b, offset);                                        // where the pixels start
    Le32(&b, 40);                                            // info header size
    Le32(&b, static_cast<uint32_t>(width));
    Le32(&b, static_cast<uint32_t>(height));  // negative: top-down
    Le16(&b, 1);                              // planes
    Le16(&b, bits);
    Le32(&b, compression);
    Le32(&b, static_cast<uint32_t>(pixels.size()));
    Le32(&b, 2835);  // pixels per metre
    Le32(&b, 2835);
    Le32(&b, coloursUsed);
    Le32(&b, 0);  // important colours
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// Entries k = (red k*10, green 100 + k, blue 200 - k), stored blue first.
Bytes Table(unsigned entries) {
    Bytes t;
    for (unsigned k = 0; k < entries; ++k) t.insert(t.end(), {static_cast<uint8_t>(200 - k), static_cast<uint8_t>(100 + k),
                                                            static_cast<uint8_t>(k * 10), 0});
    return t;
}

Bytes PaletteOf(unsigned entries) {
    Bytes p(TESMORA_PALETTE_BYTES, 0);
    for (unsigned k = 0; k < entries; ++k) {
        p[3 * k] = static_cast<uint8_t>(k * 10);
        p[3 * k + 1] = static_cast<uint8_t>(100 + k);
        p[3 * k + 2] = static_cast<uint8_t>(200 - k);
    }
    return p;
}

TEST(DecodeBmp, PalettisedKindsKeepIndicesAndPalette) {
    struct Case {
        const char* name;
        Bytes file;
        uint32_t width, height;
        Bytes pixels;  // indices, top row first
        unsigned entries;
    };
    const Case cases[] = {
        {"1-bit, width 10: rows of 2 bytes padded to 4, bottom-up",
         Bmp(10, 2, 1, 0, Table(2),
             {0b10110000, 0b01000000, 0, 0,    // bottom row: 1 0 1 1 0 0 0 0 | 0 1
              0b00000001, 0b11000000, 0, 0}),  // top row:    0 0 0 0 0 0 0 1 | 1 1
         10, 2, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1}, 2},
        {"4-bit, width 3, top-down", Bmp(3, -2, 4, 0, Table(16), {0x12, 0x30, 0, 0, 0xFE, 0xD0, 0, 0}), 3, 2,
         {1, 2, 3, 15, 14, 13}, 16},
        {"8-bit with 3 colours used", Bmp(2, 1, 8, 0, Table(3), {2, 1, 0, 0}, 3), 2, 1, {2, 1}, 3},
        {"RLE8: run, absolute run with padding, delta, end of line, end of bitmap",
         Bmp(6, 3, 8, 1, Table(8),
             {3, 5,           // bottom row: three pixels of index 5
              0, 3, 1, 2, 3,  // then 3 literal pixels 1 2 3,
              0,              // padded to an even length
              0, 0,           // end of line
              0, 2, 2, 1,     // delta: 2 right, 1 up (row 1 stays 0, row 2 starts at x 2)
              2, 7,           // two pixels of index 7
              0, 1}),         // end of bitmap
         6, 3, {0, 0, 7, 7, 0, 0, /**/ 0, 0, 0, 0, 0, 0, /**/ 5, 5, 5, 1, 2, 3}, 8},
        {"RLE4: alternating nibbles, absolute nibbles with padding",
         Bmp(5, 2, 4, 2, Table(16),
             {5, 0x9A,              // bottom row: 9 A 9 A 9
              0, 0,                 // end of line
              0, 3, 0x12, 0x30,     // 3 literal nibbles 1 2 3, two bytes: even already
              2, 0x44,              // 4 4
              0, 1}),               // end of bitmap
         5, 2, {1, 2, 3, 4, 4, 9, 10, 9, 10, 9}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedImage image;
        std::string why;
        ASSERT_TRUE(DecodeBmp(c.file.data(), c.file.size(), &image, &why)) << why;
        ASSERT_TRUE(image.isIndexed);
        EXPECT_EQ(image.indexed.width, c.width);
        EXPECT_EQ(image.indexed.height, c.height);
        EXPECT_EQ(image.indexed.pixels, c.pixels);
        EXPECT_EQ(image.indexed.palette, PaletteOf(c.entries));
    }
}

TEST(DecodeBmp, TruecolourKindsGiveTheirColours) {
    Bytes masks565;
    Le32(&masks565, 0xF800);
    Le32(&masks565, 0x07E0);
    Le32(&masks565, 0x001F);
    // ALPHABITFIELDS (compression 6): an alpha mask after the colour masks.
    Bytes masks8888;
    for (uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) Le32(&masks8888, m);
    struct Case {
        const char* name;
        Bytes file;
        Bytes rgba;  // top row first
    };
    const Case cases[] = {
        {"32-bit with an alpha mask: alpha kept for the packing policy",
         Bmp(2, 1, 32, 6, masks8888, {10, 20, 30, 128, 1, 2, 3, 255}), {30, 20, 10, 128, 3, 2, 1, 255}},
        {"24-bit, rows padded", Bmp(1, 2, 24, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}), {6, 5, 4, 255, 3, 2, 1, 255}},
        {"32-bit, the fourth byte unused", Bmp(1, 1, 32, 0, {}, {10, 20, 30, 99}), {30, 20, 10, 255}},
        {"16-bit 5-5-5", Bmp(2, 1, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00}), {255, 0, 0, 255, 0, 0, 255, 255}},
        {"16-bit 5-6-5 bitfields", Bmp(2, 1, 16, 3, masks565, {0xE0, 0x07, 0x00, 0xF8}),
         {0, 255, 0, 255, 255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedImage image;
        std::string why;
        ASSERT_TRUE(DecodeBmp(c.file.data(), c.file.size(), &image, &why)) << why;
        ASSERT_FALSE(image.isIndexed);
        EXPECT_EQ(image.truecolor.rgba, c.rgba);
    }
}

TEST(DecodeBmp, RefusesInWords) {
    Bytes cutHeader = Bmp(2, 2, 8, 0, Table(2), {0, 0, 0, 0, 0, 0, 0, 0});
    cutHeader.resize(30);
    struct Case {
        const char* name;
        Bytes file;
        std::string why;
    };
    const Case cases[] = {
        {"text", Bytes(20, 'x'), "not a BMP file"},
        {"header cut", cutHeader, "truncated BMP header"},
        {"3 bits per pixel", Bmp(2, 2, 3, 0, {}, Bytes(8, 0)),
         "BMP of 3 bits per pixel with compression 0 is not read (1, 2, 4, 8 bits, RLE4 and RLE8, 16, 24, 32 bits)"},
        {"RLE8 top-down", Bmp(2, -2, 8, 1, Table(2), {0, 1}), "BMP sizes are not valid: RLE rows are always bottom-up"},
        {"RLE8 literal run cut", Bmp(4, 1, 8, 1, Table(2), {0, 4, 1, 1}),
         "truncated RLE BMP: a literal run is cut short"},
        {"pixels cut", Bmp(4, 4, 8, 0, Table(2), Bytes(12, 0)), "truncated BMP: 16 pixel bytes needed, 12 held"},
        {"no pixels", Bmp(0, 4, 8, 0, Table(2), {}), "BMP has no pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedImage image;
        std::string why;
        EXPECT_FALSE(DecodeBmp(c.file.data(), c.file.size(), &image, &why));
        EXPECT_EQ(why, c.why);
    }
}

TEST(PackCommand, AnRle8BmpPacksLosslessly) {
    cli::ScratchDir dir;
    cli::WriteBytes(dir / "rle.bmp", Bmp(4, 2, 8, 1, Table(8), {4, 3, 0, 0, 0, 4, 1, 2, 6, 7, 0, 1}));
    ASSERT_EQ(cli::RunTesmora(dir.path(), "pack rle.bmp").status, 0);
    ASSERT_EQ(cli::RunTesmora(dir.path(), "convert rle.grp").status, 0);
    IndexedPicture back;
    ASSERT_TRUE(cli::ReadPalettedPng(dir / "rle.png", &back));
    EXPECT_EQ(back.pixels, (Bytes{1, 2, 6, 7, 3, 3, 3, 3}));
    EXPECT_EQ(back.palette, PaletteOf(8));
}

}  // namespace
