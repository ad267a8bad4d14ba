// tesmora_decode_scaled: the same pixels as a full RGB8 decode followed by the
// plain box filter of testing/box_filter.h, at every size relation and at
// every cut of a small stream; the limits judging the destination, and the
// memory of a call following the destination, not the declared picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tesmora/tesmora.h"
#include "testing/box_filter.h"
#include "testing/grp_fixtures.h"

namespace {

using fixtures::Bytes;

// Streams come either from the encoder or from a hand-built head that declares more pixels than
// follow it. Most tests scale such a stream and compare the result with a reference made by
// decoding it in full and filtering afterwards. Others look at what surrounds the pixels: row
// gaps, bytes past the end, limits, and the blocks asked of a counting allocator. Destinations are
// often prefilled with this marker, so that a byte the call left alone can be told from one it
// wrote.
constexpr uint8_t kUntouched = 0xCD;

// When reading the head fails, only the status is set: the size stays 0 x 0 and rgb stays empty.
struct Decoded {
    tesmora_status status;
    uint32_t width = 0;
    uint32_t height = 0;
    Bytes rgb;  // tightly packed, unreached pixels palette entry 0
};

// Reads the head first, because the picture's size is needed to size the buffer before decoding. A
// failure there is returned as the status, which lets the cut test compare verdicts on streams too
// short to have a head.
Decoded FullDecode(const Bytes& file, const tesmora_options* options = nullptr) {
    Decoded d;
    tesmora_info info{};
    info.struct_size = sizeof info;
    d.status = tesmora_read_info(file.data(), file.size(), options, &info);
    if (d.status != TESMORA_OK) return d;
    d.width = info.width;
    d.height = info.height;
    size_t size = 0;
    EXPECT_EQ(tesmora_decoded_size(&info, TESMORA_FORMAT_RGB8, 0, &size), TESMORA_OK);
    d.rgb.resize(size);
    d.status = tesmora_decode(file.data(), file.size(), options, TESMORA_FORMAT_RGB8, 0, 0, d.rgb.data(), size, &info);
    return d;
}

Bytes BoxFilter(const Decoded& d, uint32_t w, uint32_t h) {
    return testing_box::BoxFilter(d.rgb.data(), d.width, d.height, w, h);
}

// The size of `out` is passed as the buffer size, so a caller tests the bounds by sizing the
// vector. Of `info` only struct_size is set here; the other fields keep what an earlier call left.
tesmora_status Scaled(const Bytes& file, tesmora_format format, uint32_t w, uint32_t h, size_t stride, Bytes* out,
                      tesmora_info* info, const tesmora_options* options = nullptr) {
    if (info != nullptr) info->struct_size = sizeof *info;
    return tesmora_decode_scaled(file.data(), file.size(), options, format, w, h, stride, out->data(), out->size(),
                                 info);
}

Bytes EncodedPixels(uint32_t width, uint32_t height, const Bytes& pixels) {
    Bytes file;
    size_t bound = 0;
    EXPECT_EQ(tesmora_encode_bound(width, height, &bound), TESMORA_OK);
    file.resize(bound);
    size_t written = 0;
    EXPECT_EQ(tesmora_encode(pixels.data(), pixels.size(), width, height, 0, fixtures::TestPalette().data(),
                             file.data(), file.size(), &written),
              TESMORA_OK);
    file.resize(written);
    return file;
}

Bytes Encoded(uint32_t width, uint32_t height) { return EncodedPixels(width, height, fixtures::TestPixels(width, height)); }

// A whole head declaring width x height, and the first `reached` pixels of
// TestPixels behind it as literals.
Bytes CutPicture(uint32_t width, uint32_t height, uint32_t reached) {
    Bytes pixels = fixtures::TestPixels(reached, 1);
    Bytes image = fixtures::MakeGrpImage(width, height, fixtures::TestPalette(), {});
    image.insert(image.end(), pixels.begin(), pixels.end());
    // The unpacked size counts all declared pixels, not just those present. For 65535 x 65535 the
    // product is 4294836225, which leaves room for 131070 head bytes before the cast to 32 bits
    // would wrap.
    return fixtures::MakeSzdd(static_cast<uint32_t>(TESMORA_HEAD_BYTES + uint64_t{width} * height),
                              fixtures::StoreAsLiterals(image.data(), image.size()));
}

// A destination size; `what` names the case in a failure message.
struct SizeCase {
    uint32_t w, h;
    const char* what;
};

// Down, up, both at once, by whole and by broken factors, to one pixel and to the same size.
const SizeCase kSizes[] = {
    {37, 23, "the same size"}, {12, 8, "down by about 3"}, {5, 7, "down, broken factors"},
    {1, 1, "one pixel"},       {37, 1, "one row"},        {80, 50, "up"},
    {9, 60, "down across, up down the picture"},          {36, 22, "down by one pixel"},
};

TEST(ScaledDecode, EqualsFullDecodeThenBoxFilter) {
    const Bytes file = Encoded(37, 23);
    const Decoded full = FullDecode(file);
    ASSERT_EQ(full.status, TESMORA_OK);
    for (const SizeCase& s : kSizes) {
        SCOPED_TRACE(s.what);
        Bytes out(size_t{s.w} * s.h * 3, kUntouched);
        tesmora_info info{};
        ASSERT_EQ(Scaled(file, TESMORA_FORMAT_RGB8, s.w, s.h, 0, &out, &info), TESMORA_OK);
        EXPECT_EQ(out, BoxFilter(full, s.w, s.h));
        // Info describes the picture in the file, not the destination asked for.
        EXPECT_EQ(info.width, 37u);
        EXPECT_EQ(info.complete, 1);
        // At the picture's own size each destination pixel covers exactly one source pixel, so the
        // result must be the plain decode. This checks the call without relying on the reference
        // filter.
        if (s.w == 37 && s.h == 23) {
            EXPECT_EQ(out, full.rgb);
        }
    }
}

TEST(ScaledDecode, EveryCutOfTheStream) {
    const Bytes file = Encoded(19, 13);
    // Both ends are included: the empty stream and the whole one.
    for (size_t cut = 0; cut <= file.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const Bytes part(file.begin(), file.begin() + static_cast<ptrdiff_t>(cut));
        const Decoded full = FullDecode(part);
        // From 19 x 13, the first size shrinks both ways, while the second widens 19 to 25 and
        // shrinks 13 to 4.
        for (const SizeCase& s : {SizeCase{7, 5, ""}, SizeCase{25, 4, ""}}) {
            Bytes out(size_t{s.w} * s.h * 3, kUntouched);
            tesmora_info info{};
            // A cut that makes the full decode fail must fail here with the same status; pixels
            // are compared only when both succeed.
            ASSERT_EQ(Scaled(part, TESMORA_FORMAT_RGB8, s.w, s.h, 0, &out, &info), full.status);
            if (full.status == TESMORA_OK) {
                ASSERT_EQ(out, BoxFilter(full, s.w, s.h));
            }
        }
    }
}

// Runs of rows alike are folded once: runs that start and end inside a
// destination row and across several, a row that differs only in its last
// pixel, and every cut of the stream, also inside a run.
TEST(ScaledDecode, RunsOfRowsAlike) {
    const uint32_t w = 29, h = 31;
    Bytes pixels = fixtures::TestPixels(w, h);
    const uint32_t kRowOf[h] = {0, 0, 0, 3, 3, 3, 3, 3, 3, 3, 10, 11, 11, 11, 11, 11, 11, 11,
                                11, 11, 11, 11, 22, 22, 24, 25, 25, 25, 25, 25, 30};
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(&pixels[size_t{y} * w], &fixtures::TestPixels(w, h)[size_t{kRowOf[y]} * w], w);
    pixels[size_t{14} * w + w - 1] ^= 1;  // row 14 differs from 13 in its last pixel alone
    const Bytes file = EncodedPixels(w, h, pixels);
    for (size_t cut = file.size(); cut > 7; cut -= cut > 200 ? 1 : 7) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const Bytes part(file.begin(), file.begin() + static_cast<ptrdiff_t>(cut));
        const Decoded full = FullDecode(part);
        if (full.status != TESMORA_OK) continue;
        for (const SizeCase& s : kSizes) {
            Bytes out(size_t{s.w} * s.h * 3, kUntouched);
            tesmora_info info{};
            ASSERT_EQ(Scaled(part, TESMORA_FORMAT_RGB8, s.w, s.h, 0, &out, &info), TESMORA_OK);
            ASSERT_EQ(out, BoxFilter(full, s.w, s.h)) << s.what;
        }
    }
}

// Each way a row is folded: packed lanes up to 8224 pixels wide, channel by
// channel beyond, and every row as it comes beyond 16384; rows alike or not.
TEST(ScaledDecode, WideRowsEachWay) {
    for (uint32_t w : {8224u, 8225u, 16384u, 16385u}) {
        SCOPED_TRACE("width " + std::to_string(w));
        Bytes pixels = fixtures::TestPixels(w, 5);
        std::memcpy(&pixels[size_t{2} * w], &pixels[size_t{1} * w], w);  // row 2 as row 1
        const Bytes file = EncodedPixels(w, 5, pixels);
        const Decoded full = FullDecode(file);
        ASSERT_EQ(full.status, TESMORA_OK);
        for (const SizeCase& s : {SizeCase{7, 2, ""}, SizeCase{300, 3, ""}, SizeCase{1, 9, ""}}) {
            Bytes out(size_t{s.w} * s.h * 3, kUntouched);
            tesmora_info info{};
            ASSERT_EQ(Scaled(file, TESMORA_FORMAT_RGB8, s.w, s.h, 0, &out, &info), TESMORA_OK);
            ASSERT_EQ(out, BoxFilter(full, s.w, s.h)) << s.w << "x" << s.h;
        }
    }
}

// A row cut part way and the rows behind it, in closed form, against the real thing.
TEST(ScaledDecode, UnreachedRowsArePaletteEntryZero) {
    // 2345 pixels are one full row of 1500 and 845 pixels of the second; the other 898 rows are
    // never reached.
    const Bytes file = CutPicture(1500, 900, 2345);
    const Decoded full = FullDecode(file);
    ASSERT_EQ(full.status, TESMORA_OK);
    for (const SizeCase& s : {SizeCase{256, 154, ""}, SizeCase{7, 1000, ""}}) {
        Bytes out(size_t{s.w} * s.h * 3);
        tesmora_info info{};
        ASSERT_EQ(Scaled(file, TESMORA_FORMAT_RGB8, s.w, s.h, 0, &out, &info), TESMORA_OK);
        EXPECT_EQ(out, BoxFilter(full, s.w, s.h));
        EXPECT_EQ(info.complete, 0);
        EXPECT_EQ(info.pixel_bytes_produced, 2345u);
    }
}

TEST(ScaledDecode, RgbaStrideAndBufferBounds) {
    const Bytes file = Encoded(37, 23);
    Bytes rgb(12 * 8 * 3);
    tesmora_info info{};
    ASSERT_EQ(Scaled(file, TESMORA_FORMAT_RGB8, 12, 8, 0, &rgb, &info), TESMORA_OK);
    // Rows 50 bytes apart: the gap keeps its bytes, alpha is 255, exactly enough space suffices.
    const size_t stride = 50, needed = stride * 7 + 12 * 4;
    // Needed is 50 x 7 + 12 x 4 = 398, as the last row has no gap behind it. The extra byte shows
    // a write past the end.
    Bytes rgba(needed + 1, kUntouched);
    ASSERT_EQ(Scaled(file, TESMORA_FORMAT_RGBA8, 12, 8, stride, &rgba, &info), TESMORA_OK);
    for (size_t y = 0; y < 8; ++y) {
        for (size_t x = 0; x < 12; ++x) {
            EXPECT_EQ(std::memcmp(&rgba[y * stride + x * 4], &rgb[(y * 12 + x) * 3], 3), 0);
            EXPECT_EQ(rgba[y * stride + x * 4 + 3], 0xFF);
        }
        // Behind row 7 lies the extra byte instead of a gap; it is checked after the loop.
        if (y < 7) {
            EXPECT_EQ(rgba[y * stride + 48], kUntouched);
        }
    }
    EXPECT_EQ(rgba[needed], kUntouched);
    Bytes small(needed - 1, kUntouched);
    EXPECT_EQ(Scaled(file, TESMORA_FORMAT_RGBA8, 12, 8, stride, &small, &info), TESMORA_ERR_BUFFER_SIZE);
    // One byte too few is refused before anything is written.
    EXPECT_EQ(small, Bytes(needed - 1, kUntouched));
    // A row of 12 RGBA pixels takes 48 bytes, so 47 is one short.
    EXPECT_EQ(Scaled(file, TESMORA_FORMAT_RGBA8, 12, 8, 47, &rgba, &info), TESMORA_ERR_STRIDE);
    EXPECT_EQ(Scaled(file, TESMORA_FORMAT_INDEX8, 12, 8, 0, &rgba, &info), TESMORA_ERR_ARGUMENT);
    EXPECT_EQ(Scaled(file, TESMORA_FORMAT_RGB8, 12, 8, 0, &rgb, nullptr), TESMORA_OK);
    Bytes none;
    // A destination of no width needs no bytes, so an empty buffer is enough.
    EXPECT_EQ(Scaled(file, TESMORA_FORMAT_RGB8, 0, 8, 0, &none, &info), TESMORA_OK);
}

// Verdicts of the ladder are the decode's; the limits judge the destination.
TEST(ScaledDecode, LimitsJudgeTheDestination) {
    for (const fixtures::FileCase& c : fixtures::StandardCases()) {
        SCOPED_TRACE(c.name);
        Bytes out(4 * 4 * 3);
        tesmora_info info{};
        EXPECT_EQ(Scaled(c.bytes, TESMORA_FORMAT_RGB8, 4, 4, 0, &out, &info), c.status);
    }
    const Bytes hostile = CutPicture(65535, 65535, 3000);
    tesmora_info info{};
    info.struct_size = sizeof info;
    ASSERT_EQ(tesmora_read_info(hostile.data(), hostile.size(), nullptr, &info), TESMORA_ERR_LIMIT);
    tesmora_options options{};
    options.struct_size = sizeof options;
    options.max_pixels = 100;
    Bytes out(11 * 10 * 3);
    EXPECT_EQ(Scaled(hostile, TESMORA_FORMAT_RGB8, 11, 10, 0, &out, &info, &options), TESMORA_ERR_LIMIT);
    EXPECT_EQ(info.limit, TESMORA_LIMIT_PIXELS);
    EXPECT_EQ(info.limit_needed, 110u);
    EXPECT_EQ(info.width, 65535u);
    options.max_pixels = 0;
    options.max_width = 10;
    EXPECT_EQ(Scaled(hostile, TESMORA_FORMAT_RGB8, 11, 10, 0, &out, &info, &options), TESMORA_ERR_LIMIT);
    EXPECT_EQ(info.limit, TESMORA_LIMIT_WIDTH);
    // The width, 11, within its own limit: only the height is above one.
    options.max_width = 0;
    options.max_height = 9;
    EXPECT_EQ(Scaled(hostile, TESMORA_FORMAT_RGB8, 11, 10, 0, &out, &info, &options), TESMORA_ERR_LIMIT);
    EXPECT_EQ(info.limit, TESMORA_LIMIT_HEIGHT);
    EXPECT_EQ(info.limit_needed, 10u);
    options.max_height = 0;
    options.max_output_bytes = 11 * 10 * 3 - 1;
    EXPECT_EQ(Scaled(hostile, TESMORA_FORMAT_RGB8, 11, 10, 0, &out, &info, &options), TESMORA_ERR_LIMIT);
    EXPECT_EQ(info.limit, TESMORA_LIMIT_OUTPUT_BYTES);
}

// Rows summed down the columns first (columns up to eight source pixels wide)
// are folded across from running sums, red and blue sharing a word, while a
// destination pixel's sums stay below 2^32; beyond that (pictures over
// 16843009 pixels) column by column, its words split per column or not.
TEST(ScaledDecode, DownTheColumnsEachWay) {
    const struct {
        uint32_t w, h, dw, dh;
    } kCases[] = {{641, 37, 256, 15}, {4200, 4100, 600, 7}, {8200, 2060, 4100, 3}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Bytes file = Encoded(c.w, c.h);
        const Decoded full = FullDecode(file);
        ASSERT_EQ(full.status, TESMORA_OK);
        Bytes out(size_t{c.dw} * c.dh * 3, kUntouched);
        tesmora_info info{};
        ASSERT_EQ(Scaled(file, TESMORA_FORMAT_RGB8, c.dw, c.dh, 0, &out, &info), TESMORA_OK);
        ASSERT_EQ(out, BoxFilter(full, c.dw, c.dh));
    }
}

struct Counted {
    size_t blocks = 0;
    size_t largest = 0;
    size_t total = 0;
};

// Requests are added up and a release takes nothing off, so `total` is the sum of all blocks ever
// asked for, not the peak in use.
void* CountedAllocate(void* context, size_t size) {
    auto* c = static_cast<Counted*>(context);
    ++c->blocks;
    c->total += size;
    if (size > c->largest) c->largest = size;
    return ::operator new(size);
}

void CountedRelease(void*, void* block) { ::operator delete(block); }

// A 65535 x 65535 head with a short stream: two small blocks, the picture all
// palette entry 0 but for the first row's start, and no more bytes written.
TEST(ScaledDecode, HostileHeadCostsTheDestination) {
    const Bytes hostile = CutPicture(65535, 65535, 3000);
    Counted counted;
    tesmora_options options{};
    options.struct_size = sizeof options;
    options.allocate = CountedAllocate;
    options.release = CountedRelease;
    options.allocator_context = &counted;
    Bytes out(256 * 256 * 3 + 1, kUntouched);
    tesmora_info info{};
    ASSERT_EQ(Scaled(hostile, TESMORA_FORMAT_RGB8, 256, 256, 0, &out, &info, &options), TESMORA_OK);
    EXPECT_EQ(info.complete, 0);
    EXPECT_EQ(info.pixel_bytes_produced, 3000u);
    EXPECT_EQ(counted.blocks, 2u);
    // The bound is 71680 + 12288 = 83968 bytes, while one byte per declared pixel would take over
    // four thousand million.
    EXPECT_LE(counted.total, 70u * 1024 + 256u * 48);
    EXPECT_EQ(out[256 * 256 * 3], kUntouched);
    // Entry 0 of the test palette is (0, 255, 0).
    for (size_t i = 3; i < 256 * 256; ++i) ASSERT_EQ(std::memcmp(&out[i * 3], "\x00\xff\x00", 3), 0) << i;
}

TEST(ScaledDecode, EmptyPictureWritesNothing) {
    const Bytes file = fixtures::PackAsLiterals(fixtures::MakeGrpImage(0, 5));
    Bytes out(4 * 4 * 3, kUntouched);
    tesmora_info info{};
    ASSERT_EQ(Scaled(file, TESMORA_FORMAT_RGB8, 4, 4, 0, &out, &info), TESMORA_OK);
    EXPECT_NE(info.flags & TESMORA_INFO_EMPTY, 0u);
    // With no source pixels there is no colour to average, so even a 4 x 4 destination keeps its
    // bytes.
    EXPECT_EQ(out, Bytes(4 * 4 * 3, kUntouched));
}

}  // namespace
