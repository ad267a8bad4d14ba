// Every hand-built case of the shared table, through the program: `info`
// gives the library's verdict in tesmora_explain's words, and `convert`
// gives the same verdict in the same words.
#include <gtest/gtest.h>

#include "tesmora/tesmora.h"
#include "tests/cli/cli_support.h"
#include "testing/grp_fixtures.h"
#include "testing/tiny_files.h"

namespace {

// Gives the library's own wording for these bytes and stores the status. The info struct must have
// its size set before the read, and the explanation needs what the read put into it.
std::string Explained(const fixtures::Bytes& bytes, tesmora_status* status_ret) {
    tesmora_info info{};
    info.struct_size = sizeof info;
    *status_ret = tesmora_read_info(bytes.data(), bytes.size(), nullptr, &info);
    char words[256];
    tesmora_explain(*status_ret, &info, nullptr, words, sizeof words);
    return words;
}

TEST(Verdicts, InfoAndConvertSayWhatTheLibrarySays) {
    for (const fixtures::FileCase& c : fixtures::StandardCases()) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so the listing at the end of the failure branch sees only
        // what this case left behind.
        cli::ScratchDir dir;
        cli::WriteBytes(dir / "case.grp", c.bytes);
        tesmora_status status;
        const std::string words = Explained(c.bytes, &status);
        // The library must agree with the table first, because the table's status picks the branch
        // below.
        ASSERT_EQ(status, c.status) << words;

        const cli::Run info = cli::RunTesmora(dir.path(), "info case.grp");
        const cli::Run json = cli::RunTesmora(dir.path(), "info --json case.grp");
        const cli::Run convert = cli::RunTesmora(dir.path(), "convert case.grp");
        // A picture cut short also has status TESMORA_OK; only its complete flag is false.
        if (c.status == TESMORA_OK) {
            EXPECT_EQ(info.status, 0);
            // rfind with position 0 tests for a prefix, so the rest of the line after the comma is
            // left open.
            EXPECT_EQ(info.out.rfind("case.grp: " + words + ", ", 0), 0u) << info.out;
            EXPECT_TRUE(cli::Contains(json.out, std::string("\"complete\": ") + (c.complete ? "true" : "false")))
                << json.out;
            EXPECT_EQ(convert.status, 0) << convert.err;
            IndexedPicture back;
            ASSERT_TRUE(cli::ReadPalettedPng(dir / "case.png", &back));
            EXPECT_EQ(back.width, c.width);
            EXPECT_EQ(back.height, c.height);
            EXPECT_EQ(back.palette, c.palette);
            // A cut picture warns in the same words, and --strict fails it.
            const std::string warning = "case.grp: warning: " + words + "; the rest of the picture is palette index 0\n";
            EXPECT_EQ(convert.err, (c.complete ? "" : warning) + "converted 1, warnings " +
                                       (c.complete ? "0" : "1") + ", skipped 0, failed 0\n");
            // Without --strict the same cut file has just converted with exit status 0.
            if (!c.complete) {
                EXPECT_EQ(cli::RunTesmora(dir.path(), "info --strict case.grp").status, 1);
                EXPECT_EQ(cli::RunTesmora(dir.path(), "convert --strict case.grp -o strict.png").status, 1);
                EXPECT_FALSE(cli::ReadBytes(dir / "strict.png").size());
            }
        } else {
            EXPECT_EQ(info.status, 1);
            EXPECT_EQ(info.out, "");
            EXPECT_EQ(info.err, "case.grp: " + words + "\n");
            // The words go between the quotes unchanged, so this match works only while an
            // explanation holds no character that JSON escapes.
            EXPECT_TRUE(cli::Contains(json.out, "\"status\": " + std::to_string(c.status) + ", \"error\": \"" + words + "\""))
                << json.out;
            EXPECT_EQ(convert.status, 1);
            EXPECT_EQ(convert.err, "case.grp: " + words + "\nconverted 0, warnings 0, skipped 0, failed 1\n");
            // A refused file must leave nothing behind, neither a picture nor a partial output.
            EXPECT_EQ(cli::FilesBelow(dir.path()), std::set<std::string>{"case.grp"});
        }
        EXPECT_EQ(json.status, info.status);
    }
}

}  // namespace

namespace {

// A head within the limits whose stream goes on far past the first bytes the tool
// judges: zeros, which give every pixel. Judged from those bytes alone, the most they
// could give would call it cut; the tool judges what the stream reaches from the whole file.
TEST(Verdicts, ALargePictureIsNotCalledCutFromItsFirstBytes) {
    cli::ScratchDir dir;
    const uint32_t side = 8200;  // 67,240,000 pixels: more than 64 MiB the first bytes cannot reach
    fixtures::Bytes file = TinyFileWithLargePicture(side, side, 300);
    uint64_t bound = 0;
    tesmora_info info{};
    info.struct_size = sizeof info;
    ASSERT_EQ(tesmora_read_info(file.data(), file.size(), nullptr, &info), TESMORA_ERR_LIMIT);
    ASSERT_EQ(info.limit, TESMORA_LIMIT_UNREACHED);
    ASSERT_EQ(tesmora_stream_bound(&info, &bound), TESMORA_OK);
    file.resize(static_cast<size_t>(bound), 0);
    ASSERT_EQ(tesmora_read_info(file.data(), file.size(), nullptr, &info), TESMORA_OK);
    ASSERT_EQ(info.complete, 1);
    cli::WriteBytes(dir / "large.grp", file);
    fixtures::Bytes().swap(file);
    const cli::Run run = cli::RunTesmora(dir.path(), "info large.grp");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("large.grp: 8200 x 8200, ", 0), 0u) << run.out;
}

}  // namespace
