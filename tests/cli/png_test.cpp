// Our own PNG writer (the Windows tool's) read back by libpng.
#include <gtest/gtest.h>

#include "cli_support.h"
#include "png_file.h"
#include "synth.h"

namespace {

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
        cli::Bytes png;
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

}  // namespace
