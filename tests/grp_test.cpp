// The GRP head's sizes and their conversion into DIB parts.
#include <gtest/gtest.h>

#include <cstring>

#include "decode/grp.h"
#include "host/dib.h"
#include "testing/grp_fixtures.h"
#include "decode/sizes.h"

namespace {

using fixtures::Bytes;

// Checks three conversions on small inputs with known answers: palette triples into RGBQUAD
// entries, a picture size into a DIB header, and a width and height into pixel count, padded
// stride and block size. The first two tests fill the output beforehand, so a byte left alone can
// be told from one written.
TEST(ConvertGrpPalette, ReversesToBlueGreenRedAndLeavesReservedAlone) {
    Bytes palette(768, 0);
    palette[0] = 0x10;  // entry 0: red
    palette[1] = 0x20;  //          green
    palette[2] = 0x30;  //          blue
    palette[765] = 1;   // entry 255
    palette[766] = 2;
    palette[767] = 3;
    Bytes img = fixtures::MakeGrpImage(1, 1, palette, {0});
    RGBQUAD table[256];
    std::memset(table, 0, sizeof table);
    ConvertGrpPalette(img.data() + kGrpPaletteOffset, table);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(table);
    EXPECT_EQ(Bytes(raw, raw + 4), (Bytes{0x30, 0x20, 0x10, 0x00}));
    // Entry 255 starts at 255 * 4 = 1020 in the table, but at 255 * 3 = 765 in the palette.
    EXPECT_EQ(Bytes(raw + 1020, raw + 1024), (Bytes{3, 2, 1, 0}));
    for (const RGBQUAD& q : table) EXPECT_EQ(q.rgbReserved, 0);
}

TEST(FillDibHeader, WritesEveryFieldButClrUsed) {
    struct Case {
        // sizeImage counts padded rows: width 5 takes 8 bytes, and two rows make 16.
        uint32_t width, height, sizeImage;
    } cases[] = {{4, 3, 12}, {3, 3, 12}, {5, 2, 16}, {1, 1, 4}, {640, 480, 307200}};
    for (const Case& c : cases) {
        BITMAPINFOHEADER h;
        std::memset(&h, 0xAB, sizeof h);
        // FillDibHeader leaves this field to its caller; the 0xAB in the others exposes any it
        // fails to write.
        h.biClrUsed = 0;
        FillDibHeader(c.width, c.height, 8, &h);
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, static_cast<LONG>(c.width));
        EXPECT_EQ(h.biHeight, static_cast<LONG>(c.height));
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, 8);
        EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
        EXPECT_EQ(h.biSizeImage, c.sizeImage) << c.width << "x" << c.height;
        EXPECT_EQ(h.biXPelsPerMeter, 0);
        EXPECT_EQ(h.biYPelsPerMeter, 0);
        EXPECT_EQ(h.biClrUsed, 0u);
        EXPECT_EQ(h.biClrImportant, 0u);
    }
}

TEST(ComputeGrpSizes, RefusesWhatDoesNotFitIn32Bits) {
    GrpSizes s{};
    ASSERT_TRUE(ComputeGrpSizes(7, 3, &s));
    EXPECT_EQ(s.pixelCount, 21u);
    EXPECT_EQ(s.stride, 8u);
    EXPECT_EQ(s.blockSize, 24u);
    EXPECT_TRUE(ComputeGrpSizes(0, 100, &s));
    EXPECT_EQ(s.blockSize, 0u);
    EXPECT_FALSE(ComputeGrpSizes(0xFFFFFFFE, 1, &s));  // stride itself overflows
    EXPECT_FALSE(ComputeGrpSizes(0x10000, 0x10000, &s));  // width x height
    // One pixel is padded to 4 bytes, and 4 * 0x40000000 is 2^32; one row fewer, below, still
    // fits.
    EXPECT_FALSE(ComputeGrpSizes(1, 0x40000000, &s));     // only the padded block
    EXPECT_TRUE(ComputeGrpSizes(4, 0x3FFFFFFF, &s));
}

}  // namespace
