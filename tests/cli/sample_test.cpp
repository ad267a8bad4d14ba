// The bundled sample: what the README's main command converts.
#include <gtest/gtest.h>

#include "tests/cli/cli_support.h"
#include "testing/synth.h"

namespace {

TEST(BundledSample, ConvertsToAPngLibpngOpensHoldingOurOwnPicture) {
    cli::ScratchDir dir;
    const cli::Run r = cli::RunTesmora(dir.path(), "convert '" TESMORA_SAMPLE "' -o sample.png");
    ASSERT_EQ(r.status, 0) << r.err;
    IndexedPicture back;
    ASSERT_TRUE(cli::ReadPalettedPng(dir / "sample.png", &back));
    // The sample is tesmora_make_sample's picture; scripts/make-sample.sh remakes it.
    const IndexedPicture drawn = Drawn(SynthKind::kAnime, 317, 203, 2026);
    EXPECT_NE(back.width % 4, 0u);
    EXPECT_EQ(back.width, drawn.width);
    EXPECT_EQ(back.height, drawn.height);
    EXPECT_EQ(back.palette, drawn.palette);
    EXPECT_EQ(back.pixels, drawn.pixels);
}

}  // namespace
