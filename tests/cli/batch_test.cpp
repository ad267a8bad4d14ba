// How the program behaves around the pictures: batches with bad files,
// outputs that exist, pipes, and its own texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "tests/cli/cli_support.h"
#include "encode/grp_write.h"
#include "tools/synth.h"
#include "encode/szdd_write.h"

namespace {

using cli::Bytes;

Bytes PackedPicture(uint32_t width, uint32_t height, uint32_t seed) {
    const IndexedPicture p = MakeSynthPicture(SynthKind::kAnime, width, height, seed);
    Bytes image, container;
    EXPECT_TRUE(WriteGrpImage(p.palette.data(), width, height, p.pixels.data(), p.pixels.size(), &image));
    EXPECT_TRUE(WriteSzddContainer(image.data(), image.size(), &container));
    return container;
}

std::set<std::string> FilesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ConvertBatch, ConvertsTheRestAndNamesEachBadFileWithItsReason) {
    cli::ScratchDir dir;
    cli::WriteBytes(dir / "good1.grp", PackedPicture(9, 4, 1));
    cli::WriteBytes(dir / "good2.grp", PackedPicture(13, 6, 2));
    const std::string text = "just some text\n";
    cli::WriteBytes(dir / "text.grp", Bytes(text.begin(), text.end()));
    // A 7 x 5 picture whose header says it expands to the head and 20 pixels.
    Bytes cut = PackedPicture(7, 5, 3);
    cut[10] = 781 + 20 - 768;
    cut[11] = 3;
    cli::WriteBytes(dir / "cut.grp", cut);

    const cli::Run r = cli::RunTesmora(dir.path(), "convert good1.grp text.grp cut.grp missing.grp good2.grp -j 3");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "text.grp: not a GRP image")) << r.err;
    EXPECT_TRUE(Contains(r.err, "cut.grp: truncated: 7 × 5 needs 35 bytes, image holds 20\n")) << r.err;
    EXPECT_TRUE(Contains(r.err, "missing.grp: cannot open: No such file or directory\n")) << r.err;
    EXPECT_TRUE(Contains(r.err, "converted 2, skipped 0, failed 3\n")) << r.err;
    IndexedPicture p;
    EXPECT_TRUE(cli::ReadPalettedPng(dir / "good1.png", &p));
    EXPECT_TRUE(cli::ReadPalettedPng(dir / "good2.png", &p));
    // Nothing for the bad ones, and no temporary file left behind.
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"good1.grp", "good2.grp", "text.grp", "cut.grp",
                                                            "good1.png", "good2.png"}));
}

TEST(ConvertBatch, KeepsAnExistingOutputUnlessForced) {
    cli::ScratchDir dir;
    cli::WriteBytes(dir / "a.grp", PackedPicture(5, 5, 4));
    const Bytes mine = {'m', 'i', 'n', 'e'};
    cli::WriteBytes(dir / "a.png", mine);

    const cli::Run kept = cli::RunTesmora(dir.path(), "convert a.grp");
    EXPECT_EQ(kept.status, 0);
    EXPECT_EQ(kept.err, "a.grp: skipped, a.png exists (--force replaces it)\nconverted 0, skipped 1, failed 0\n");
    EXPECT_EQ(cli::ReadBytes(dir / "a.png"), mine);

    const cli::Run forced = cli::RunTesmora(dir.path(), "convert a.grp --force");
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(forced.err, "converted 1, skipped 0, failed 0\n");
    IndexedPicture p;
    EXPECT_TRUE(cli::ReadPalettedPng(dir / "a.png", &p));

    // pack keeps its outputs the same way.
    cli::WriteBytes(dir / "b.grp", mine);
    const cli::Run packKept = cli::RunTesmora(dir.path(), "pack a.png -o b.grp");
    EXPECT_EQ(packKept.status, 0);
    EXPECT_EQ(cli::ReadBytes(dir / "b.grp"), mine);
    EXPECT_EQ(cli::RunTesmora(dir.path(), "pack a.png -o b.grp -f").status, 0);
    EXPECT_EQ(cli::ReadBytes(dir / "b.grp"), cli::ReadBytes(dir / "a.grp"));
}

TEST(ConvertBatch, AStreamThatEndsEarlyConvertsWithAWarning) {
    cli::ScratchDir dir;
    const IndexedPicture p = MakeSynthPicture(SynthKind::kRandom, 20, 10, 6);
    Bytes image;
    ASSERT_TRUE(WriteGrpImage(p.palette.data(), 20, 10, p.pixels.data(), p.pixels.size(), &image));
    // Literals only, cut after 100 groups: 800 bytes, the head and 19 pixels.
    Bytes file = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A', 0,
                  static_cast<uint8_t>(image.size()), static_cast<uint8_t>(image.size() >> 8), 0, 0};
    for (size_t i = 0; i < 800; i += 8) {
        file.push_back(0xFF);
        file.insert(file.end(), image.begin() + static_cast<long>(i), image.begin() + static_cast<long>(i + 8));
    }
    cli::WriteBytes(dir / "cut.grp", file);
    const cli::Run r = cli::RunTesmora(dir.path(), "convert cut.grp");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "cut.grp: warning: the stream ends after 800 of 981 bytes; the rest of the picture is palette "
                     "index 0\nconverted 1, skipped 0, failed 0\n");
    IndexedPicture back;
    ASSERT_TRUE(cli::ReadPalettedPng(dir / "cut.png", &back));
    Bytes expected(p.pixels.begin(), p.pixels.begin() + 19);
    expected.resize(200, 0);
    EXPECT_EQ(back.pixels, expected);
}

TEST(ConvertBatch, WritesIntoAnOutputFolderUnderTheInputsNames) {
    cli::ScratchDir dir;
    std::filesystem::create_directory(dir / "in");
    std::filesystem::create_directory(dir / "out");
    cli::WriteBytes(dir / "in/a.grp", PackedPicture(6, 6, 5));
    cli::WriteBytes(dir / "in/b.grp", PackedPicture(7, 3, 6));
    const cli::Run r = cli::RunTesmora(dir.path(), "convert in/a.grp in/b.grp -o out --format bmp");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FilesIn(dir / "out"), (std::set<std::string>{"a.bmp", "b.bmp"}));
    EXPECT_EQ(FilesIn(dir / "in"), (std::set<std::string>{"a.grp", "b.grp"}));
}

TEST(ConvertBatch, AFolderIsWalkedForGrpFilesInAnyCase) {
    cli::ScratchDir dir;
    std::filesystem::create_directories(dir / "in/sub");
    std::filesystem::create_directory(dir / "out");
    cli::WriteBytes(dir / "in/a.grp", PackedPicture(6, 6, 5));
    cli::WriteBytes(dir / "in/sub/B.GRP", PackedPicture(7, 3, 6));
    cli::WriteBytes(dir / "in/notes.txt", Bytes{'x'});
    const cli::Run r = cli::RunTesmora(dir.path(), "convert in -o out");
    EXPECT_EQ(r.status, 0) << r.err;
    // Subfolders are kept below the output folder; other files are left alone.
    EXPECT_EQ(FilesIn(dir / "out"), (std::set<std::string>{"a.png", "sub"}));
    EXPECT_EQ(FilesIn(dir / "out/sub"), (std::set<std::string>{"B.png"}));
    EXPECT_TRUE(Contains(r.err, "converted 2, skipped 0, failed 0")) << r.err;

    // Without -o each picture lands beside its file.
    const cli::Run beside = cli::RunTesmora(dir.path(), "convert in --format bmp");
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(FilesIn(dir / "in/sub"), (std::set<std::string>{"B.GRP", "B.bmp"}));
    // A folder cannot go into a single output file.
    EXPECT_EQ(cli::RunTesmora(dir.path(), "convert in -o one.png").status, 2);
}

TEST(ConvertBatch, PipedOutputHasNoProgressBar) {
    cli::ScratchDir dir;
    for (const char* name : {"a.grp", "b.grp", "c.grp"}) cli::WriteBytes(dir / name, PackedPicture(6, 6, 5));
    const cli::Run r = cli::RunTesmora(dir.path(), "convert a.grp b.grp c.grp -j 2");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "converted 3, skipped 0, failed 0\n");
    EXPECT_EQ(r.out, "");
}

TEST(ConvertBatch, TerminalShowsAProgressBar) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) to make a terminal";
    cli::ScratchDir dir;
    for (const char* name : {"a.grp", "b.grp"}) cli::WriteBytes(dir / name, PackedPicture(6, 6, 5));
    const std::string command = "cd '" + dir.path() + "' && script -qec \"'" TESMORA_CLI
                                "' convert a.grp b.grp -j 1\" /dev/null < /dev/null > tty.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes seen = cli::ReadBytes(dir / "tty.txt");
    EXPECT_TRUE(Contains(std::string(seen.begin(), seen.end()), "] 2/2")) << std::string(seen.begin(), seen.end());
}

TEST(InfoCommand, ReportsWhatThePluginSeesAsTextAndJson) {
    cli::ScratchDir dir;
    const Bytes good = PackedPicture(9, 4, 1);
    cli::WriteBytes(dir / "good.grp", good);
    cli::WriteBytes(dir / "bad.grp", Bytes(40, 'x'));
    const std::string size = std::to_string(good.size());

    const cli::Run text = cli::RunTesmora(dir.path(), "info good.grp");
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "good.grp: 9 x 4, 8 bits per pixel, 817 bytes expanded, " + size + " bytes stored\n");

    const cli::Run json = cli::RunTesmora(dir.path(), "info --json good.grp bad.grp");
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.out, "[\n {\"file\": \"good.grp\", \"width\": 9, \"height\": 4, \"depth\": 8, \"expandedLength\": 817, "
                        "\"fileSize\": " + size + "},\n {\"file\": \"bad.grp\", \"error\": \"not a GRP image (no SZDD "
                        "container)\"}\n]\n");
}

TEST(CliTexts, VersionHelpAndWrongCommandLines) {
    cli::ScratchDir dir;
    const cli::Run version = cli::RunTesmora(dir.path(), "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tesmora " TESMORA_VERSION "\n");
    for (const char* command : {"info", "convert", "pack"}) {
        SCOPED_TRACE(command);
        const cli::Run help = cli::RunTesmora(dir.path(), std::string(command) + " --help");
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(std::string("usage: tesmora ") + command + " ", 0), 0u) << help.out;
    }
    struct Wrong {
        const char* args;
        const char* says;
    };
    const Wrong wrong[] = {
        {"frobnicate", "unknown command frobnicate"},
        {"convert", "no input files"},
        {"convert a.grp --bogus", "unknown option --bogus"},
        {"convert a.grp -j 0", "-j takes a number from 1 to 1024"},
        {"convert a.grp b.grp -o nowhere.png", "-o must name an existing directory"},
        {"info a.grp --force", "unknown option --force"},
    };
    for (const Wrong& w : wrong) {
        SCOPED_TRACE(w.args);
        const cli::Run r = cli::RunTesmora(dir.path(), w.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(Contains(r.err, w.says)) << r.err;
    }
}

}  // namespace
