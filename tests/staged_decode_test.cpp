// The staged decode against the whole-image reference: a picture's stream,
// cut at every point, written straight into rows of several layouts (through
// the window, or expanded into where rows are contiguous) must give the rows
// of the reference image, with every pixel the cut stream does not reach
// left as the layout asks. The pictures are sized so that rows end
// around the history window's size and just before, at and after the point
// where the expander slides its window on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "decode/lzss.h"
#include "decode/pixels.h"
#include "decode/verdict.h"
#include "testing/random.h"
#include "testing/reference_lzss.h"
#include "testing/stream_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;


// The head's 781 bytes as literals: their token layout, and so every later
// group boundary, is the same whatever width and height they hold.
void AddHead(StreamBuilder& b, uint32_t width, uint32_t height) {
    Bytes head = {'G', 'R', 'P', 8, 0};
    for (int k = 0; k < 768; ++k) head.push_back(static_cast<uint8_t>(k * 7 + 3));
    for (uint32_t v : {width, height})
        for (int i = 0; i < 4; ++i) head.push_back(static_cast<uint8_t>(v >> (8 * i)));
    for (uint8_t byte : head) b.Literal(byte);
}

// Pixel tokens that do not depend on the picture's size, long matches mostly
// (few stream bytes for much output, so that cutting at every point stays
// cheap), with runs of literal groups, short periods, far sources and sources
// exactly 4096 back, until `pixels` bytes are made.
void AddPixels(StreamBuilder& b, size_t pixels, uint64_t seed) {
    Random rng{seed};
    const size_t target = b.produced + pixels;
    while (b.produced < target) {
        const uint32_t pick = rng.Below(100);
        if (pick < 3) {
            for (int i = 0; i < 8 * (1 + static_cast<int>(rng.Below(5))); ++i)
                b.Literal(static_cast<uint8_t>(rng.Next()));
        } else if (pick < 9) {
            b.Literal(static_cast<uint8_t>(rng.Below(8)));
        } else if (pick < 20) {
            b.Match(1 + rng.Below(7), 3 + rng.Below(16));
        } else if (pick < 40) {
            b.Match(4096, 17 + rng.Below(2));
        } else {
            static const uint32_t kFar[] = {8, 9, 16, 17, 100, 781, 2048, 4000, 4095};
            const uint32_t distance = rng.Below(4) ? kFar[rng.Below(9)] : 1 + rng.Below(4096);
            b.Match(distance, rng.Below(4) ? 18 : 3 + rng.Below(16));
        }
    }
}

// How many bytes each cut of the stream expands to: its whole tokens.
std::vector<size_t> ProducedAtEachCut(const Bytes& stream) {
    const size_t n = stream.size();
    std::vector<size_t> at(n + 1, 0);
    size_t pos = 0, produced = 0;
    while (pos < n) {
        const unsigned flags = stream[pos++];
        at[pos] = produced;
        for (int bit = 0; bit < 8 && pos < n; ++bit) {
            if ((flags >> bit) & 1) {
                at[++pos] = ++produced;
                continue;
            }
            at[pos + 1] = produced;  // a match cut after its first byte
            if (n - pos < 2) return at;
            produced += (stream[pos + 1] & 0x0Fu) + 3;
            pos += 2;
            at[pos] = produced;
        }
    }
    return at;
}

struct Layout {
    const char* name;
    tesmora_format format;
    bool bottomUp;
    size_t padding;      // bytes after each row
    bool fillUnreached;
};

constexpr uint8_t kUntouched = 0xA7;

// A layout's rows as they must be once all pixels are written (`full`) and
// while none is (`empty`).
struct Expected {
    size_t bpp;
    size_t stride;
    Bytes full;
    Bytes empty;
};

Expected ExpectedRows(const Bytes& image, uint32_t width, uint32_t height, const Layout& layout) {
    Expected e;
    e.bpp = BytesPerPixel(layout.format);
    e.stride = width * e.bpp + layout.padding;
    e.full.assign(e.stride * height, kUntouched);
    e.empty.assign(e.stride * height, kUntouched);
    const uint8_t* palette = image.data() + kGrpPaletteOffset;
    auto put = [&](uint8_t* to, uint8_t index) {
        if (e.bpp == 1) {
            *to = index;
            return;
        }
        std::memcpy(to, palette + 3 * index, 3);
        if (e.bpp == 4) to[3] = 0xFF;
    };
    for (uint32_t y = 0; y < height; ++y) {
        const size_t line = (layout.bottomUp ? height - 1 - y : y) * e.stride;
        for (uint32_t x = 0; x < width; ++x) {
            put(&e.full[line + x * e.bpp], image[kGrpHeadSize + size_t{y} * width + x]);
            if (layout.fillUnreached) put(&e.empty[line + x * e.bpp], 0);
        }
    }
    return e;
}

// Decodes the first `cut` stream bytes into `layout` and compares every byte
// of the destination: the first `reached` pixels as in the reference image,
// the others as the layout leaves them.
void ExpectRows(const Bytes& file, size_t cut, size_t reached, uint32_t width, uint32_t height,
                const Layout& layout, const Expected& e) {
    SzddContainer container{};
    ASSERT_TRUE(ReadSzddContainer(file.data(), file.size(), &container));
    GrpPicture picture;
    ASSERT_EQ(CheckGrpPicture(container, &picture), TESMORA_OK);
    container.streamLength = cut;
    static Bytes rows, window(kLzssStagedWindowSize);
    rows.assign(e.stride * height, kUntouched);
    // The history part of the window is the expander's to clear.
    std::memset(window.data(), 0x3C, 4 * kLzssWindowSize);
    const PixelTarget target{rows.data(), e.stride, layout.bottomUp, layout.format, layout.fillUnreached};
    ASSERT_EQ(DecodeGrpPixels(container, picture, target, window.data()), reached)
        << layout.name << ", cut " << cut;
    for (uint32_t y = 0; y < height; ++y) {
        const size_t line = (layout.bottomUp ? height - 1 - y : y) * e.stride;
        const size_t before = size_t{y} * width;
        const size_t done = reached <= before ? 0 : std::min<size_t>(reached - before, width) * e.bpp;
        if (std::memcmp(&rows[line], &e.full[line], done) != 0 ||
            std::memcmp(&rows[line + done], &e.empty[line + done], e.stride - done) != 0)
            FAIL() << layout.name << ", cut " << cut << " of " << file.size() - kSzddHeaderSize << ": row "
                   << y << " of " << height << " (" << reached << " pixels reached)";
    }
}

// Every cut of a picture's stream, through the layouts in turn.
void CheckEveryCut(uint32_t width, uint32_t height, uint64_t seed) {
    StreamBuilder b;
    AddHead(b, width, height);
    AddPixels(b, size_t{width} * height, seed);
    const size_t expandedLength = kGrpHeadSize + size_t{width} * height;
    Bytes file = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A', 0};
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(expandedLength >> (8 * i)));
    file.insert(file.end(), b.bytes.begin(), b.bytes.end());

    Bytes image(expandedLength);
    ASSERT_EQ(ReferenceLzssExpand(b.bytes.data(), b.bytes.size(), image.data(), expandedLength),
              expandedLength);
    const std::vector<size_t> producedAt = ProducedAtEachCut(b.bytes);
    static const Layout kLayouts[] = {
        {"DIB rows", TESMORA_FORMAT_INDEX8, true, 3, false},
        {"top-down RGBA, wide stride", TESMORA_FORMAT_RGBA8, false, 8, true},
        {"bottom-up RGB", TESMORA_FORMAT_RGB8, true, 0, true},
        // Contiguous top-down rows are expanded into straight.
        {"top-down indices, filled", TESMORA_FORMAT_INDEX8, false, 0, true},
        {"top-down RGBA", TESMORA_FORMAT_RGBA8, false, 0, false},
        {"top-down RGB, filled", TESMORA_FORMAT_RGB8, false, 0, true},
        // Odd strides: rows that start anywhere in a word.
        {"top-down RGB, odd stride", TESMORA_FORMAT_RGB8, false, 5, false},
        {"bottom-up RGBA, odd stride", TESMORA_FORMAT_RGBA8, true, 1, true},
        {"top-down indices, odd stride", TESMORA_FORMAT_INDEX8, false, 7, true},
    };
    constexpr size_t kLayoutCount = sizeof kLayouts / sizeof kLayouts[0];
    std::vector<Expected> expected;
    for (const Layout& layout : kLayouts) expected.push_back(ExpectedRows(image, width, height, layout));
    // Cuts inside the head are the ladder's to decline.
    size_t first = 0;
    while (producedAt[first] < kGrpHeadSize) ++first;
    for (size_t cut = first; cut <= b.bytes.size(); ++cut) {
        const size_t produced = std::min(producedAt[cut], expandedLength);
        ExpectRows(file, cut, produced - kGrpHeadSize, width, height, kLayouts[cut % kLayoutCount],
                   expected[cut % kLayoutCount]);
        if (::testing::Test::HasFailure()) return;
    }
}

// Where the first stretch ends: the staged expander hands over the bytes of
// whole groups, so a little past kLzssStagedStretch.
size_t FirstStretch(size_t pixels, uint64_t seed) {
    StreamBuilder b;
    AddHead(b, 1, 1);
    AddPixels(b, pixels, seed);
    struct First {
        size_t size = 0;
        static void Take(void* context, const uint8_t*, size_t count) {
            auto* f = static_cast<First*>(context);
            if (f->size == 0) f->size = count;
        }
    } first;
    Bytes window(kLzssStagedWindowSize);
    LzssExpandStaged(b.bytes.data(), b.bytes.size(), b.produced, window.data(), First::Take, &first);
    return first.size;
}

constexpr uint64_t kSeed = 7;

struct Picture {
    const char* name;
    uint32_t width;  // 0: the first row ends `delta` pixels past the first slide
    int delta;
    uint32_t height;
};

void PrintTo(const Picture& p, std::ostream* os) { *os << p.name; }

class StagedDecode : public ::testing::TestWithParam<Picture> {};

TEST_P(StagedDecode, EveryCutGivesTheReferenceRows) {
    const Picture& p = GetParam();
    uint32_t width = p.width;
    if (width == 0) {
        const size_t slide = FirstStretch(2 * kLzssStagedStretch, kSeed);
        ASSERT_GE(slide, kLzssStagedStretch);
        ASSERT_LT(slide, kLzssStagedStretch + 8 * 18);
        width = static_cast<uint32_t>(static_cast<int>(slide - kGrpHeadSize) + p.delta);
    }
    CheckEveryCut(width, p.height, kSeed);
}

// One slide and a short last stretch at least.
INSTANTIATE_TEST_SUITE_P(
    Widths, StagedDecode,
    ::testing::Values(Picture{"history_size_less_one", 4095, 0, 24}, Picture{"history_size", 4096, 0, 24},
                      Picture{"history_size_plus_one", 4097, 0, 24},
                      Picture{"row_end_before_the_slide", 0, -1, 2}, Picture{"row_end_at_the_slide", 0, 0, 2},
                      Picture{"row_end_after_the_slide", 0, 1, 2}, Picture{"narrow", 7, 0, 14000}),
    [](const ::testing::TestParamInfo<Picture>& param) { return std::string(param.param.name); });

}  // namespace
