// The one packing policy: exact for at most 256 colours, a count and a refusal
// for more, and transparency never dropped unasked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tesmora/tesmora.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Outcome of one pack call, returned by value so that a test can still inspect the info and the
// indices of a refused call.
struct Packed {
    tesmora_status status;
    tesmora_info info;
    Bytes indices;
};

// The pixel size passed on is the vector's own, so a width, height or stride that asks for more
// than it holds reaches the library's size check. A stride of 0 means rows without padding.
Packed Pack(const Bytes& pixels, tesmora_format format, uint32_t width, uint32_t height, size_t stride = 0,
            uint32_t flags = 0, uint32_t background = 0) {
    Packed p;
    std::memset(&p.info, 0, sizeof p.info);
    // Must be set before the call, and after the memset, which would clear it.
    p.info.struct_size = sizeof p.info;
    // The 0xEE filler lets a test see whether a refused call wrote any index.
    p.indices.assign(size_t{width} * height, 0xEE);
    p.status = tesmora_pack(pixels.data(), pixels.size(), format, width, height, stride, flags, background,
                            p.indices.data(), p.indices.size(), &p.info);
    return p;
}

// width x 1 pixels whose colour k is (k, k >> 8, 7), each twice in a row.
Bytes Colours(unsigned count, unsigned channels) {
    Bytes b;
    for (unsigned k = 0; k < count; ++k)
        for (int twice = 0; twice < 2; ++twice) {
            // The second byte keeps colours apart beyond 256: k = 256 gives (0, 1, 7), while k = 0
            // gives (0, 0, 7).
            b.insert(b.end(), {static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), 7});
            if (channels == 4) b.push_back(255);
        }
    return b;
}

TEST(Pack, ColoursInFirstSeenOrderWithTheRestBlack) {
    const Bytes rgb = {9, 9, 9, 1, 2, 3, 9, 9, 9, 4, 5, 6, 1, 2, 3, 9, 9, 9};
    const Packed p = Pack(rgb, TESMORA_FORMAT_RGB8, 3, 2);
    ASSERT_EQ(p.status, TESMORA_OK);
    EXPECT_EQ(p.indices, (Bytes{0, 1, 0, 2, 1, 0}));
    EXPECT_EQ(p.info.colours, 3u);
    EXPECT_EQ(Bytes(p.info.palette, p.info.palette + 9), (Bytes{9, 9, 9, 1, 2, 3, 4, 5, 6}));
    // Three colours fill 9 of the 768 palette bytes, leaving 759 that must be zero.
    EXPECT_EQ(Bytes(p.info.palette + 9, p.info.palette + 768), Bytes(759, 0));
    EXPECT_EQ(p.info.width, 3u);
    EXPECT_EQ(p.info.height, 2u);
}

TEST(Pack, TwoHundredFiftySixColoursFitAndOneMoreIsCounted) {
    struct Case {
        unsigned colours;
        unsigned channels;
        tesmora_status status;
    } cases[] = {
        {256, 3, TESMORA_OK},           {256, 4, TESMORA_OK},
        {257, 3, TESMORA_ERR_COLOURS},  {257, 4, TESMORA_ERR_COLOURS},
        {5000, 3, TESMORA_ERR_COLOURS},
    };
    for (const Case& c : cases) {
        const Bytes px = Colours(c.colours, c.channels);
        const auto format = c.channels == 4 ? TESMORA_FORMAT_RGBA8 : TESMORA_FORMAT_RGB8;
        // Each colour takes two pixels, hence the doubled width.
        const Packed p = Pack(px, format, 2 * c.colours, 1);
        EXPECT_EQ(p.status, c.status) << c.colours;
        // The count goes on past the limit: 5000 colours are reported as 5000, not as 257.
        EXPECT_EQ(p.info.colours, c.colours) << c.colours;
        if (c.status == TESMORA_OK) {
            // Colour k sits at pixels 2k and 2k + 1, and first-seen order makes its index k.
            for (unsigned k = 0; k < c.colours; ++k) EXPECT_EQ(p.indices[2 * k], k);
            // Byte 765 is the red of the last entry, which is 255 for k = 255.
            EXPECT_EQ(p.info.palette[3 * 255], 255);
        }
        char why[200];
        tesmora_explain(p.status, &p.info, nullptr, why, sizeof why);
        // The message has to name the actual count in decimal, taken from the info of the refused
        // call.
        if (c.status == TESMORA_ERR_COLOURS) {
            EXPECT_NE(std::strstr(why, std::to_string(c.colours).c_str()), nullptr) << why;
        }
    }
}

TEST(Pack, TransparencyIsRefusedOrFlattenedOntoTheBackground) {
    // One opaque pixel, the same colour at alpha 128, and one at alpha 0. Both of the latter count
    // as transparent.
    const Bytes rgba = {200, 100, 0, 255, 200, 100, 0, 128, 0, 0, 0, 0};
    const Packed refused = Pack(rgba, TESMORA_FORMAT_RGBA8, 3, 1);
    EXPECT_EQ(refused.status, TESMORA_ERR_TRANSPARENT);
    EXPECT_EQ(refused.info.transparent_pixels, 2u);
    EXPECT_EQ(refused.indices, Bytes(3, 0xEE));  // nothing written

    // The background reads as 0xRRGGBB: red 0, green 255, blue 64.
    const Packed flat = Pack(rgba, TESMORA_FORMAT_RGBA8, 3, 1, 0, TESMORA_PACK_FLATTEN, 0x00FF40);
    ASSERT_EQ(flat.status, TESMORA_OK);
    EXPECT_EQ(flat.info.transparent_pixels, 2u);
    // Colours are told apart after blending, so the first two pixels get different entries
    // although their RGB bytes are equal.
    EXPECT_EQ(flat.indices, (Bytes{0, 1, 2}));
    // 200 x 128/255 + 0 x 127/255 = 100.39; 100 x 128/255 + 255 x 127/255 = 177.2; 64 x 127/255 = 31.87.
    EXPECT_EQ(Bytes(flat.info.palette, flat.info.palette + 9), (Bytes{200, 100, 0, 100, 177, 32, 0, 255, 64}));
}

// Grey levels stay the indices over the grey ramp, whatever order they come in:
// the bytes every door gives a grey picture. Strides apply as for colour; the
// flag takes one byte a pixel and no other flag.
TEST(Pack, GreyKeepsItsLevelsOverTheGreyRamp) {
    const Bytes grey = {200, 4, 0xAA, 4, 0, 0xBB};  // two rows of two, each padded by one byte
    const Packed p = Pack(grey, TESMORA_FORMAT_INDEX8, 2, 2, 3, TESMORA_PACK_GREY);
    ASSERT_EQ(p.status, TESMORA_OK);
    EXPECT_EQ(p.indices, (Bytes{200, 4, 4, 0}));
    // Levels 200, 4 and 0; the padding bytes 0xAA and 0xBB are not counted.
    EXPECT_EQ(p.info.colours, 3u);
    for (unsigned k = 0; k < 256; ++k)
        ASSERT_EQ(Bytes(p.info.palette + 3 * k, p.info.palette + 3 * k + 3), Bytes(3, uint8_t(k))) << "entry " << k;
    // A stride of 1 is shorter than a row of two bytes.
    EXPECT_EQ(Pack(grey, TESMORA_FORMAT_INDEX8, 2, 2, 1, TESMORA_PACK_GREY).status, TESMORA_ERR_STRIDE);
    // Three rows need at least 2 x 3 + 2 = 8 bytes, and there are 6.
    EXPECT_EQ(Pack(grey, TESMORA_FORMAT_INDEX8, 2, 3, 3, TESMORA_PACK_GREY).status, TESMORA_ERR_BUFFER_SIZE);
    // The six bytes would hold 1 x 2 RGB pixels at this stride, so the refusal comes from the
    // format, not the size.
    EXPECT_EQ(Pack(grey, TESMORA_FORMAT_RGB8, 1, 2, 3, TESMORA_PACK_GREY).status, TESMORA_ERR_ARGUMENT);
    EXPECT_EQ(Pack(grey, TESMORA_FORMAT_INDEX8, 2, 2, 3, TESMORA_PACK_GREY | TESMORA_PACK_FLATTEN).status,
              TESMORA_ERR_ARGUMENT);
}

TEST(Pack, StridesAndRefusedArguments) {
    // Two rows of two RGB pixels, each row padded by two bytes.
    const Bytes padded = {1, 1, 1, 2, 2, 2, 0xAA, 0xAA, 3, 3, 3, 1, 1, 1, 0xBB, 0xBB};
    const Packed p = Pack(padded, TESMORA_FORMAT_RGB8, 2, 2, 8);
    ASSERT_EQ(p.status, TESMORA_OK);
    // (1, 1, 1) returns in the second row and finds entry 0 again; the padding adds no colour.
    EXPECT_EQ(p.indices, (Bytes{0, 1, 2, 0}));

    // A row of two RGB pixels takes 6 bytes.
    EXPECT_EQ(Pack(padded, TESMORA_FORMAT_RGB8, 2, 2, 5).status, TESMORA_ERR_STRIDE);
    // Needs 2 x 8 + 6 = 22 bytes of the 16 given.
    EXPECT_EQ(Pack(padded, TESMORA_FORMAT_RGB8, 2, 3, 8).status, TESMORA_ERR_BUFFER_SIZE);
    // One byte a pixel is refused without the grey flag.
    EXPECT_EQ(Pack(padded, TESMORA_FORMAT_INDEX8, 2, 2).status, TESMORA_ERR_ARGUMENT);
    EXPECT_EQ(Pack(padded, TESMORA_FORMAT_RGB8, 2, 2, 8, 2).status, TESMORA_ERR_ARGUMENT);
    // A zero width is a success marked as empty, even with no pixel bytes at all.
    const Packed empty = Pack({}, TESMORA_FORMAT_RGB8, 0, 5);
    EXPECT_EQ(empty.status, TESMORA_OK);
    EXPECT_TRUE(empty.info.flags & TESMORA_INFO_EMPTY);
}

TEST(Pack, PackedPicturesEncodeAndDecodeToTheirColours) {
    Bytes rgb;
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 16; ++x) rgb.insert(rgb.end(), {uint8_t(x * 16), uint8_t(y * 16), uint8_t(x ^ y)});
    const Packed p = Pack(rgb, TESMORA_FORMAT_RGB8, 16, 16);
    ASSERT_EQ(p.status, TESMORA_OK);
    size_t bound = 0, written = 0;
    ASSERT_EQ(tesmora_encode_bound(16, 16, &bound), TESMORA_OK);
    Bytes file(bound);
    ASSERT_EQ(tesmora_encode(p.indices.data(), p.indices.size(), 16, 16, 0, p.info.palette, file.data(), file.size(),
                             &written),
              TESMORA_OK);
    Bytes back(rgb.size());
    // Only the bytes written are decoded, since the buffer was sized by the upper bound.
    ASSERT_EQ(tesmora_decode(file.data(), written, nullptr, TESMORA_FORMAT_RGB8, 0, 0, back.data(), back.size(), nullptr),
              TESMORA_OK);
    EXPECT_EQ(back, rgb);
}

}  // namespace
