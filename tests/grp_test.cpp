// The GRP head and its conversion into DIB parts.
#include <gtest/gtest.h>

#include <cstring>

#include "decode/grp.h"
#include "tests/fixtures/grp_fixtures.h"
#include "decode/sizes.h"

namespace {

using fixtures::Bytes;

TEST(ParseGrpHeader, ReadsAnEightBitHead) {
    Bytes img = fixtures::MakeGrpImage(640, 480);
    img[4] = 0x5A;  // the unread byte changes nothing
    GrpImageInfo info{};
    ASSERT_EQ(ParseGrpHeader(img.data(), img.size(), &info), 8);
    EXPECT_EQ(info.width, 640u);
    EXPECT_EQ(info.height, 480u);
    EXPECT_EQ(info.depth, 8);
    EXPECT_EQ(info.pixelOffset, 781u);
}

TEST(ParseGrpHeader, FieldsAreUnalignedLittleEndian) {
    Bytes img = fixtures::MakeGrpImage(0x04030201, 0x0D0C0B0A, {}, {});
    GrpImageInfo info{};
    ASSERT_EQ(ParseGrpHeader(img.data(), img.size(), &info), 8);
    EXPECT_EQ(info.width, 0x04030201u);
    EXPECT_EQ(info.height, 0x0D0C0B0Au);
}

TEST(ParseGrpHeader, OtherDepthsAndShortHeads) {
    const GrpImageInfo untouched{111, 222, 333, 444};
    struct Case {
        const char* name;
        uint8_t depth;
        size_t length;
        int32_t expected;
    } cases[] = {
        {"depth 4", 4, 781, 4},
        {"depth 24", 24, 781, 24},
        {"depth byte 136 is negative", 136, 781, -120},
        {"depth 0", 0, 781, 0},
        {"depth 4 needs only four bytes", 4, 4, 4},
        {"8-bit head one byte short", 8, 780, 0},
        {"three bytes", 8, 3, 0},
    };
    for (const Case& c : cases) {
        Bytes img = fixtures::MakeGrpImage(9, 9, {}, {}, c.depth);
        GrpImageInfo info = untouched;
        EXPECT_EQ(ParseGrpHeader(img.data(), c.length, &info), c.expected) << c.name;
        EXPECT_EQ(info.depth, c.expected) << c.name;
        EXPECT_EQ(info.width, untouched.width) << c.name;
        EXPECT_EQ(info.height, untouched.height) << c.name;
        EXPECT_EQ(info.pixelOffset, untouched.pixelOffset) << c.name;
    }
}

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
    ConvertGrpPalette(img.data(), table);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(table);
    EXPECT_EQ(Bytes(raw, raw + 4), (Bytes{0x30, 0x20, 0x10, 0x00}));
    EXPECT_EQ(Bytes(raw + 1020, raw + 1024), (Bytes{3, 2, 1, 0}));
    for (const RGBQUAD& q : table) EXPECT_EQ(q.rgbReserved, 0);
}

TEST(FillDibHeader, WritesEveryFieldButClrUsed) {
    struct Case {
        uint32_t width, height, sizeImage;
    } cases[] = {{4, 3, 12}, {3, 3, 12}, {5, 2, 16}, {1, 1, 4}, {640, 480, 307200}};
    for (const Case& c : cases) {
        BITMAPINFOHEADER h;
        std::memset(&h, 0xAB, sizeof h);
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

TEST(CopyRowsBottomUp, FlipsRowsIntoPaddedStride) {
    // Widths 1 to 8 cover every remainder of 4; a canary after the block.
    for (uint32_t width = 1; width <= 8; ++width) {
        const uint32_t height = 3;
        Bytes pixels = fixtures::TestPixels(width, height);
        Bytes expected = fixtures::BottomUpPadded(pixels, width, height);
        Bytes block(expected.size() + 1, 0x77);
        ASSERT_EQ(CopyRowsBottomUp(pixels.data(), block.data(), width, height, 8), 0);
        EXPECT_EQ(block.back(), 0x77) << "width " << width;
        block.pop_back();
        EXPECT_EQ(block, expected) << "width " << width;  // pad bytes zero, not the fill
    }
}

TEST(CopyRowsBottomUp, RowsCBAForABCAndOneRowUnchanged) {
    const Bytes abc = {'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B', 'C', 'C', 'C', 'C'};
    Bytes block(12, 0);
    ASSERT_EQ(CopyRowsBottomUp(abc.data(), block.data(), 4, 3, 8), 0);
    EXPECT_EQ(block, (Bytes{'C', 'C', 'C', 'C', 'B', 'B', 'B', 'B', 'A', 'A', 'A', 'A'}));
    Bytes one(4, 0);
    ASSERT_EQ(CopyRowsBottomUp(abc.data(), one.data(), 4, 1, 8), 0);
    EXPECT_EQ(one, (Bytes{'A', 'A', 'A', 'A'}));
}

TEST(CopyRowsBottomUp, OtherDepthsAndZeroHeightCopyNothing) {
    Bytes src(12, 1), dst(12, 9);
    EXPECT_EQ(CopyRowsBottomUp(src.data(), dst.data(), 4, 3, 4), 8);
    EXPECT_EQ(CopyRowsBottomUp(src.data(), dst.data(), 4, 0, 8), 0);
    EXPECT_EQ(dst, Bytes(12, 9));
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
    EXPECT_FALSE(ComputeGrpSizes(1, 0x40000000, &s));     // only the padded block
    EXPECT_TRUE(ComputeGrpSizes(4, 0x3FFFFFFF, &s));
}

}  // namespace
