// Pack then convert, through the built program: indices and palette come back
// exactly, the stream expands to exactly the GRP image, and classic SZDD
// tools agree with our container.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>

#include "testing/reference_lzss.h"
#include "tests/cli/cli_support.h"
#include "testing/grp_fixtures.h"
#include "bmp.h"
#include "png_file.h"
#include "testing/synth.h"

namespace {

using cli::Bytes;

// One drawn picture; the table below feeds both the round trip and the comparison with the classic
// tools.
struct PictureCase {
    const char* name;
    SynthKind kind;
    uint32_t width, height;
};

// The widths cover all four remainders modulo 4, because BMP pads its rows to a multiple of four
// bytes and a mistake there shows only at some widths.
const PictureCase kCases[] = {
    {"1x1", SynthKind::kRandom, 1, 1},
    {"width 5 (1 mod 4)", SynthKind::kAnime, 5, 3},
    {"width 6 (2 mod 4)", SynthKind::kPhoto, 6, 4},
    {"width 7 (3 mod 4)", SynthKind::kRandom, 7, 5},
    {"flat", SynthKind::kFlat, 33, 17},
    {"noisy", SynthKind::kRandom, 101, 57},
    {"photo", SynthKind::kPhoto, 318, 199},
    {"640x480", SynthKind::kAnime, 640, 480},
};

// The expected contents of the container, built by the fixtures from the picture and not by the
// program under test.
Bytes GrpImageOf(const IndexedPicture& p) { return fixtures::MakeGrpImage(p.width, p.height, p.palette, p.pixels); }

// The top byte is widened first, since shifting a value of 128 or more by 24 would overflow int.
// Bytes 10 27 00 00 (hex) give 10000. The caller must make sure that at + 3 is inside the vector.
uint32_t Le32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The shell's exit status tells whether the program is on the path. The name goes into the command
// line unquoted, so pass plain literals only.
bool HaveProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(RoundTrip, PackThenConvertGivesBackIndicesAndPalette) {
    for (const PictureCase& c : kCases) {
        SCOPED_TRACE(c.name);
        cli::ScratchDir dir;
        const IndexedPicture picture = Drawn(c.kind, c.width, c.height, 11);
        Bytes bmp, png;
        ASSERT_TRUE(EncodeBmp(picture, &bmp));
        ASSERT_TRUE(EncodePng(picture, &png));
        cli::WriteBytes(dir / "in.bmp", bmp);
        cli::WriteBytes(dir / "in.png", png);

        ASSERT_EQ(cli::RunTesmora(dir.path(), "pack in.bmp -o from-bmp.grp").status, 0);
        ASSERT_EQ(cli::RunTesmora(dir.path(), "pack in.png -o from-png.grp").status, 0);
        const Bytes grp = cli::ReadBytes(dir / "from-bmp.grp");
        // The input format must leave no trace: the same picture as BMP and as PNG packs to the
        // same bytes.
        EXPECT_EQ(cli::ReadBytes(dir / "from-png.grp"), grp);

        // The container holds exactly the GRP image, byte for byte.
        const Bytes image = GrpImageOf(picture);
        // The header takes 14 bytes, with the expanded size in bytes 10 to 13. This check must
        // come first, as it covers both the read at 10 and the subtraction below.
        ASSERT_GT(grp.size(), 14u);
        ASSERT_EQ(Le32(grp, 10), image.size());
        Bytes expanded(image.size());
        // The returned count must fill the buffer exactly; a stream that ends early would give
        // less.
        EXPECT_EQ(ReferenceLzssExpand(grp.data() + 14, grp.size() - 14, expanded.data(), expanded.size()), image.size());
        EXPECT_EQ(expanded, image);

        ASSERT_EQ(cli::RunTesmora(dir.path(), "convert from-bmp.grp -o out.png").status, 0);
        IndexedPicture back;
        ASSERT_TRUE(cli::ReadPalettedPng(dir / "out.png", &back));
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        EXPECT_EQ(back.palette, picture.palette);
        EXPECT_EQ(back.pixels, picture.pixels);

        ASSERT_EQ(cli::RunTesmora(dir.path(), "convert from-bmp.grp -o out.bmp").status, 0);
        // The whole file is compared, so the program's BMP must match the input in its headers and
        // padding as well as in its pixels.
        EXPECT_EQ(cli::ReadBytes(dir / "out.bmp"), bmp);
    }
}

TEST(RoundTrip, TruecolorWithFewColoursIsQuantisedToThoseColours) {
    cli::ScratchDir dir;
    // Six colours in stripes, written by libpng as plain RGB.
    const uint8_t colours[6][3] = {{255, 0, 0}, {0, 128, 0}, {0, 0, 255}, {250, 250, 250}, {20, 20, 20}, {200, 120, 40}};
    const uint32_t w = 45, h = 30;
    Bytes rgb;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) rgb.insert(rgb.end(), colours[(x / 7 + y / 5) % 6], colours[(x / 7 + y / 5) % 6] + 3);
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = w;
    img.height = h;
    img.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&img, (dir / "rgb.png").c_str(), 0, rgb.data(), 0, nullptr));

    // Six colours fit the palette exactly, which leaves no error to spread, so dithering must
    // change nothing. Both rounds write the same file names, hence -f.
    for (const char* dither : {"", " --dither"}) {
        SCOPED_TRACE(dither);
        ASSERT_EQ(cli::RunTesmora(dir.path(), std::string("pack rgb.png -f -o rgb.grp") + dither).status, 0);
        ASSERT_EQ(cli::RunTesmora(dir.path(), "convert rgb.grp -f -o back.png").status, 0);
        IndexedPicture back;
        ASSERT_TRUE(cli::ReadPalettedPng(dir / "back.png", &back));
        ASSERT_EQ(back.pixels.size(), size_t{w} * h);
        for (size_t i = 0; i < back.pixels.size(); ++i) {
            const uint8_t* want = &rgb[3 * i];
            // Colours are compared, not indices, so the test does not depend on the order of the
            // palette entries.
            const uint8_t* got = &back.palette[3 * back.pixels[i]];
            ASSERT_EQ(Bytes(got, got + 3), Bytes(want, want + 3)) << "pixel " << i;
        }
    }
}

TEST(ClassicTools, MsexpandGivesTheSameBytesAndMscompressIsNeverSmaller) {
    if (!HaveProgram("msexpand") || !HaveProgram("mscompress"))
        GTEST_SKIP() << "msexpand or mscompress not installed (Debian package mscompress)";
    for (const PictureCase& c : kCases) {
        SCOPED_TRACE(c.name);
        cli::ScratchDir dir;
        const IndexedPicture picture = Drawn(c.kind, c.width, c.height, 11);
        Bytes bmp;
        ASSERT_TRUE(EncodeBmp(picture, &bmp));
        cli::WriteBytes(dir / "in.bmp", bmp);
        ASSERT_EQ(cli::RunTesmora(dir.path(), "pack in.bmp -o in.grp").status, 0);
        const Bytes image = GrpImageOf(picture);
        cli::WriteBytes(dir / "image", image);
        const std::string d = "'" + dir.path() + "'";
        ASSERT_EQ(std::system(("msexpand < " + d + "/in.grp > " + d + "/expanded").c_str()), 0);
        EXPECT_EQ(cli::ReadBytes(dir / "expanded"), image);
        // mscompress chooses its own output name, image_, next to its input.
        ASSERT_EQ(std::system(("cd " + d + " && mscompress image").c_str()), 0);
        // Equal size passes; our file only may not be larger.
        EXPECT_LE(cli::ReadBytes(dir / "in.grp").size(), cli::ReadBytes(dir / "image_").size());
    }
}

}  // namespace
