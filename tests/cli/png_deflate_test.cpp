// The native tool's PNG writer over libdeflate: every row filter and level it
// may use reads back through libpng pixel for pixel, and its choice per
// picture writes no more than libpng's writer did at the same setting.
#include <gtest/gtest.h>

#include <zlib.h>

#include "tests/cli/cli_support.h"
#include "png_file.h"
#include "testing/synth.h"

namespace {

using cli::Bytes;

IndexedPicture ReadBack(const Bytes& png) {
    cli::ScratchDir dir;
    cli::WriteBytes(dir / "p.png", png);
    IndexedPicture back;
    EXPECT_TRUE(cli::ReadPalettedPng(dir / "p.png", &back));
    return back;
}

TEST(EncodePngDeflate, LibpngReadsBackEveryFilterAtEveryKindOfLevel) {
    struct Case {
        SynthKind kind;
        uint32_t width, height;
    };
    // One pixel (no row above, no pixel to the left); a width 3 mod 4; smooth rows; noise.
    const Case cases[] = {{SynthKind::kRandom, 1, 1}, {SynthKind::kAnime, 7, 3}, {SynthKind::kPhoto, 318, 199},
                          {SynthKind::kRandom, 130, 70}};
    const PngFilter filters[] = {PngFilter::kNone, PngFilter::kSub, PngFilter::kUp, PngFilter::kAverage,
                                 PngFilter::kPaeth};
    // Stored, the fastest, the default's, the smallest.
    const int levels[] = {0, 1, 6, 12};
    for (const Case& c : cases) {
        const IndexedPicture picture = Drawn(c.kind, c.width, c.height, 5);
        for (PngFilter filter : filters) {
            for (int level : levels) {
                SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " filter " +
                             std::to_string(static_cast<int>(filter)) + " level " + std::to_string(level));
                Bytes png;
                ASSERT_TRUE(EncodePngDeflate(picture, &png, {level, filter}));
                const IndexedPicture back = ReadBack(png);
                EXPECT_EQ(back.width, c.width);
                EXPECT_EQ(back.height, c.height);
                EXPECT_EQ(back.palette, picture.palette);
                EXPECT_EQ(back.pixels, picture.pixels);
            }
        }
    }
}

TEST(EncodePngDeflate, RefusesWhatItCannotWrite) {
    const IndexedPicture picture = Drawn(SynthKind::kAnime, 8, 8, 1);
    IndexedPicture noPalette = picture;
    noPalette.palette.resize(3);
    IndexedPicture shortPixels = picture;
    shortPixels.pixels.pop_back();
    Bytes png;
    EXPECT_FALSE(EncodePngDeflate(noPalette, &png, {6, PngFilter::kNone}));
    EXPECT_FALSE(EncodePngDeflate(shortPixels, &png, {6, PngFilter::kNone}));
    EXPECT_FALSE(EncodePngDeflate(picture, &png, {13, PngFilter::kNone}));
    EXPECT_FALSE(EncodePngDeflate(picture, &png, {-1, PngFilter::kNone}));
}

TEST(ChooseDeflate, PicksPerPictureAndWritesNoMoreThanLibpngAtTheToolsChoice) {
    struct Case {
        const char* name;
        SynthKind kind;
        PngCompression how;  // as ChoosePngCompression gives it for the kind
        int level;           // what ChooseDeflate should answer
        bool filtered;
    };
    const Case cases[] = {
        // Matches: no filter, the level standing for zlib's 6.
        {"anime", SynthKind::kAnime, {6, Z_DEFAULT_STRATEGY, false}, 6, false},
        {"flat", SynthKind::kFlat, {6, Z_DEFAULT_STRATEGY, false}, 6, false},
        // Few matches: smooth rows get a filter; noise is stored.
        {"photo", SynthKind::kPhoto, {1, Z_DEFAULT_STRATEGY, true}, 1, true},
        {"noise", SynthKind::kRandom, {6, Z_RLE, true}, 0, false},
        // --fast and --best: their level, the filter as the picture wants.
        {"anime --fast", SynthKind::kAnime, {1, Z_DEFAULT_STRATEGY, false}, 2, false},
        {"anime --best", SynthKind::kAnime, {9, Z_DEFAULT_STRATEGY, false}, 12, false},
        {"photo --best", SynthKind::kPhoto, {9, Z_DEFAULT_STRATEGY, true}, 12, true},
        {"noise --best", SynthKind::kRandom, {9, Z_DEFAULT_STRATEGY, true}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IndexedPicture picture = Drawn(c.kind, 512, 384, 3);
        const DeflateChoice choice = ChooseDeflate(picture, c.how);
        EXPECT_EQ(choice.level, c.level);
        EXPECT_EQ(choice.filter != PngFilter::kNone, c.filtered);
        Bytes ours, libpngs;
        ASSERT_TRUE(EncodePng(picture, &ours, c.how));
        ASSERT_TRUE(EncodePngLibpng(picture, &libpngs, c.how));
        EXPECT_LE(ours.size(), libpngs.size());
        EXPECT_EQ(ReadBack(ours).pixels, picture.pixels);
    }
}

}  // namespace
