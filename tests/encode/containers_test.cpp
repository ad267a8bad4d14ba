// The two writers: exact header bytes of the SZDD container and of the GRP head.
#include <gtest/gtest.h>

#include <vector>

#include "encode/grp_write.h"
#include "decode/lzss.h"
#include "encode/szdd_write.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(WriteSzddContainer, HeaderIsSignatureClassicMagicAndLittleEndianLength) {
    // 0x010203 bytes: each byte of the length field tells a misplaced one apart.
    const Bytes expanded(0x010203, 0x5A);
    Bytes c;
    ASSERT_TRUE(WriteSzddContainer(expanded.data(), expanded.size(), &c));
    const uint32_t n = static_cast<uint32_t>(expanded.size());
    // For 0x010203 the last four bytes are 03 02 01 00.
    const Bytes head = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A', 0x00,
                        static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                        static_cast<uint8_t>(n >> 24)};
    // Stops here if the output is too short, since the slices below need 14 bytes.
    ASSERT_GE(c.size(), head.size());
    EXPECT_EQ(Bytes(c.begin(), c.begin() + 14), head);
    Bytes out(expanded.size());
    // The stream must follow the header directly: expansion starts at byte 14 and has to yield all
    // 66051 bytes.
    EXPECT_EQ(LzssExpand(c.data() + 14, c.size() - 14, out.data(), out.size()), out.size());
    EXPECT_EQ(out, expanded);
}

TEST(WriteGrpImage, HeadFieldsAndPixels) {
    Bytes palette(768);
    // The values wrap at 256: entry 51 is 255 and entry 52 is 4. Neighbouring bytes differ, so a
    // palette written one byte off would not compare equal.
    for (size_t k = 0; k < 768; ++k) palette[k] = static_cast<uint8_t>(k * 5);
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};  // 5 x 3
    Bytes image;
    ASSERT_TRUE(WriteGrpImage(palette.data(), 5, 3, pixels.data(), pixels.size(), &image));
    // 5 leading bytes, 768 of palette and 8 for the two sizes make 781; one byte per pixel
    // follows. The slices below depend on this total.
    ASSERT_EQ(image.size(), 781u + 15u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 5), (Bytes{'G', 'R', 'P', 8, 0}));
    EXPECT_EQ(Bytes(image.begin() + 5, image.begin() + 773), palette);
    // Width, then height, each as four bytes with the lowest first.
    EXPECT_EQ(Bytes(image.begin() + 773, image.begin() + 781), (Bytes{5, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(Bytes(image.begin() + 781, image.end()), pixels);
}

TEST(WriteGrpImage, RefusesPixelCountsThatDisagreeOrOverflow) {
    // The buffer holds 15 pixels in every case. The case with length 16 claims one more, so the
    // count has to be refused before the pixels are read.
    const Bytes palette(768), pixels(15);
    Bytes image;
    struct Case {
        uint32_t width, height;
        size_t length;
    };
    // 0x10000 x 0x10000 is 2^32, which becomes 0 in 32 bits.
    const Case cases[] = {
        {5, 3, 14},                  // one pixel short
        {5, 3, 16},                  // one pixel over
        {0x10000, 0x10000, 15},      // width x height overflows 32 bits
        {0xFFFFFFFF, 1, 15},         // stride overflows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_FALSE(WriteGrpImage(palette.data(), c.width, c.height, pixels.data(), c.length, &image));
    }
}

}  // namespace
