// Files that declare huge pictures in a few hundred bytes (testing/hostile.h),
// and inputs that are no file at all, through the program as users run it:
// each refused from its first bytes with the library's words, in the per-file
// line and the summary; what the limits are can be changed on the command
// line; and the small faults of reading and writing (a full disk, long names,
// an output folder that goes away) each end in an error that says so.
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/cli/cli_support.h"
#include "testing/grp_fixtures.h"
#include "testing/hostile.h"
#include "testing/tiny_files.h"

namespace {

namespace fs = std::filesystem;
using cli::Bytes;

// The library's own sentence for a file of the table, as the tool must show it.
std::string LibraryWords(const HostileFile& f) {
    tesmora_info info{};
    info.struct_size = sizeof info;
    const tesmora_status s = tesmora_read_info(f.bytes.data(), f.bytes.size(), nullptr, &info);
    char text[256];
    tesmora_explain(s, &info, nullptr, text, sizeof text);
    return text;
}

TEST(Hostile, EveryGrpOfTheTableIsRefusedWithTheLibrarysWordsByInfoAndConvert) {
    cli::ScratchDir dir;
    for (const HostileFile& f : HostileGrpFiles()) {
        SCOPED_TRACE(f.name);
        cli::WriteBytes(dir / f.name, f.bytes);
        const std::string words = LibraryWords(f);
        const cli::Run info = cli::RunTesmora(dir.path(), {"info", f.name});
        EXPECT_EQ(info.status, 1);
        EXPECT_TRUE(cli::Contains(info.err, f.name + ": " + words)) << info.err;
        const cli::Run json = cli::RunTesmora(dir.path(), {"info", "--json", f.name});
        EXPECT_EQ(json.status, 1);
        EXPECT_TRUE(cli::Contains(json.out, "\"status\": " + std::to_string(f.status))) << json.out;
        const cli::Run convert = cli::RunTesmora(dir.path(), {"convert", f.name, "-o", "out/"});
        EXPECT_EQ(convert.status, 1);
        EXPECT_TRUE(cli::Contains(convert.err, f.name + ": " + words)) << convert.err;
        // The summary counts what the limits refused.
        if (f.status == TESMORA_ERR_LIMIT) {
            EXPECT_TRUE(cli::Contains(convert.err, "failed 1 (1 above the limits")) << convert.err;
        }
        EXPECT_TRUE(cli::FilesBelow(dir / "out").empty());
    }
    // All of them in one batch with the default -j.
    fs::create_directories(dir / "all");
    for (const HostileFile& f : HostileGrpFiles()) cli::WriteBytes(dir / ("all/" + f.name), f.bytes);
    const cli::Run batch = cli::RunTesmora(dir.path(), "convert all -o all-out/");
    EXPECT_EQ(batch.status, 1);
    size_t limited = 0;
    for (const HostileFile& f : HostileGrpFiles()) limited += f.status == TESMORA_ERR_LIMIT;
    EXPECT_TRUE(cli::Contains(batch.err, "converted 0, warnings 0, skipped 0, failed " +
                                             std::to_string(HostileGrpFiles().size()) + " (" + std::to_string(limited) +
                                             " above the limits"))
        << batch.err;
}

TEST(Hostile, EveryPictureOfTheTableIsRefusedByPackFromItsHeader) {
    cli::ScratchDir dir;
    for (const HostileFile& f : HostilePictureFiles()) {
        SCOPED_TRACE(f.name);
        cli::WriteBytes(dir / f.name, f.bytes);
        const cli::Run pack = cli::RunTesmora(dir.path(), {"pack", f.name, "-o", "x.grp"});
        EXPECT_EQ(pack.status, 1);
        // Cut short (from the header and the file's length) or too large: both a limit the user may raise.
        EXPECT_TRUE(cli::Contains(pack.err, f.name + (f.limit == TESMORA_LIMIT_UNREACHED
                                                          ? ": cut short: its data can define at most "
                                                          : ": too large: ")))
            << pack.err;
        if (f.limit == TESMORA_LIMIT_UNREACHED) {
            EXPECT_TRUE(cli::Contains(pack.err, " pixels (--max-unreached raises it)\n")) << pack.err;
        }
        EXPECT_TRUE(cli::Contains(pack.err, "(1 above the limits")) << pack.err;
        EXPECT_FALSE(fs::exists(dir / "x.grp"));
    }
}

TEST(Limits, MaxPixelsAndMaxMemoryAreTheUsersToSet) {
    cli::ScratchDir dir;
    cli::WriteBytes(dir / "p.grp", cli::PackedPicture(64, 32, 3));
    // 2048 pixels: refused below, converted at and above.
    cli::Run r = cli::RunTesmora(dir.path(), "convert p.grp -o a.png --max-pixels 2047");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(cli::Contains(r.err, "p.grp: too large: 64 x 32 is 2048 pixels, above the limit of 2047")) << r.err;
    EXPECT_EQ(cli::RunTesmora(dir.path(), "convert p.grp -o a.png --max-pixels 2048").status, 0);
    EXPECT_EQ(cli::RunTesmora(dir.path(), "convert p.grp -o b.png --max-pixels none").status, 0);
    r = cli::RunTesmora(dir.path(), "info p.grp --max-pixels 100");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(cli::Contains(r.err, "above the limit of 100")) << r.err;
    // The same limit for the pictures pack reads.
    r = cli::RunTesmora(dir.path(), "convert p.grp -o p.bmp");
    ASSERT_EQ(r.status, 0) << r.err;
    r = cli::RunTesmora(dir.path(), "pack p.bmp -o q.grp --max-pixels 2000");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(cli::Contains(r.err, "p.bmp: too large: 64 x 32 is 2048 pixels, above the limit of 2000")) << r.err;
    EXPECT_EQ(cli::RunTesmora(dir.path(), "pack p.bmp -o at-limit.grp --max-pixels 2048").status, 0);
    // A budget smaller than one job's peak refuses that job and says by how much.
    r = cli::RunTesmora(dir.path(), "pack p.bmp -o q.grp --max-memory 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(cli::Contains(r.err, "MiB, above the memory budget of 1 MiB (--max-memory)")) << r.err;
    // Above what a PNG writer takes: refused before the decode, with the way out.
    cli::WriteBytes(dir / "tall.grp", TinyFileWithLargePicture(1, 1100000, 400));
    r = cli::RunTesmora(dir.path(), "convert tall.grp -o tall.png --max-pixels none");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(cli::Contains(r.err, "tall.grp: too large for a PNG")) << r.err;
    EXPECT_TRUE(cli::Contains(r.err, "(--format bmp writes it)")) << r.err;
    EXPECT_EQ(cli::RunTesmora(dir.path(), "convert tall.grp -o tall.bmp --max-pixels none").status, 0);
    // A PNG libpng cannot read says what libpng said.
    Bytes broken = cli::ReadBytes(dir / "a.png");
    broken[40] ^= 0xFF;
    cli::WriteBytes(dir / "broken.png", broken);
    r = cli::RunTesmora(dir.path(), "pack broken.png -o broken.grp");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(cli::Contains(r.err, "broken.png: PNG damaged: libpng says ")) << r.err;
    for (const char* wrong : {"--max-pixels 0", "--max-pixels -5", "--max-pixels lots", "--max-memory 0"})
        EXPECT_EQ(cli::RunTesmora(dir.path(), std::string("convert p.grp -f -o a.png ") + wrong).status, 2) << wrong;
}

TEST(Inputs, SpecialFilesAreRefusedAndSkippedEntriesOfAFolderAreReported) {
    cli::ScratchDir dir;
    fs::create_directories(dir / "in/folder.grp");
    ASSERT_EQ(mkfifo((dir / "in/pipe.grp").c_str(), 0644), 0);
    fs::create_symlink("nowhere.grp", dir / "in/dangling.grp");
    fs::create_symlink("loop.grp", dir / "in/loop.grp");
    cli::WriteBytes(dir / "in/good.grp", cli::PackedPicture(8, 8, 1));
    // Named on the command line: refused at once, never waited on.
    for (const auto& [name, kind] : std::vector<std::pair<std::string, std::string>>{
             {"in/pipe.grp", "a FIFO (named pipe), not a file: not read"}, {"/dev/zero", "a device, not a file: not read"},
             {"/dev/null", "a device, not a file: not read"}}) {
        const cli::Run r = cli::RunTesmora(dir.path(), {"info", name});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_TRUE(cli::Contains(r.err, name + ": " + kind)) << r.err;
    }
    // Met in a folder: each a line with why, counted as skipped; the good file still converted.
    const cli::Run r = cli::RunTesmora(dir.path(), "convert in -o out/");
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* line : {"in/pipe.grp: skipped, a FIFO (named pipe), not a file", "in/dangling.grp: skipped, a link that leads nowhere",
                             "in/loop.grp: skipped, a link in a loop"})
        EXPECT_TRUE(cli::Contains(r.err, line)) << line << "\n" << r.err;
    EXPECT_TRUE(cli::Contains(r.err, "converted 1, warnings 0, skipped 3, failed 0")) << r.err;
    EXPECT_EQ(cli::FilesBelow(dir / "out"), (std::set<std::string>{"good.png"}));
}

TEST(Inputs, OnlyTheFirstBytesOfAFileThatIsNoGrpAreRead) {
    cli::ScratchDir dir;
    // 64 MiB of zeros on standard input: refused from the first bytes, the rest never read.
    const std::string zeros = dir / "zeros";
    {
        FILE* f = std::fopen(zeros.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(ftruncate(fileno(f), 64 << 20), 0);
        std::fclose(f);
    }
    const cli::Run r = cli::RunTesmora(dir.path(), {"info", "-"}, zeros);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(cli::Contains(r.err, "-: not a GRP image")) << r.err;
}

TEST(SmallFaults, AFullDiskLongNamesAndAVanishedFolder) {
    cli::ScratchDir dir;
    cli::WriteBytes(dir / "p.grp", cli::PackedPicture(8, 8, 1));
    // Standard output that cannot be written is a failure, not exit 0 with nothing.
    for (const std::string args : {"info p.grp", "info --json p.grp", "--version"}) {
        const std::string command = "cd '" + dir.path() + "' && " TESMORA_CLI " " + args + " > /dev/full 2> err.txt";
        EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1) << args;
        const Bytes err = cli::ReadBytes(dir / "err.txt");
        EXPECT_TRUE(cli::Contains(std::string(err.begin(), err.end()), "cannot write standard output")) << args;
    }
    // Names of 245 to 255 bytes: the temporary name beside them stays within NAME_MAX.
    for (size_t length : {245u, 250u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".png";
        const cli::Run r = cli::RunTesmora(dir.path(), {"convert", "p.grp", "-o", name});
        EXPECT_EQ(r.status, 0) << length << r.err;
        EXPECT_TRUE(fs::exists(dir / name)) << length;
    }
    // An output folder removed while the run goes on is not made again.
    fs::create_directories(dir / "many");
    for (int k = 0; k < 40; ++k) cli::WriteBytes(dir / ("many/" + std::to_string(k) + ".grp"), cli::PackedPicture(600, 400, k));
    // The tool held after its first file, so nothing is made while the folder goes.
    const std::string held = dir / "held";
    const pid_t pid = cli::StartTesmora(dir.path(), {"convert", "many", "-o", "gone/", "-j", "1"}, dir / "gone.txt",
                                        "file-done:1:" + held);
    const std::string why = cli::WaitForHold(pid, held);
    ASSERT_EQ(why, "");
    EXPECT_TRUE(fs::exists(dir / "gone/0.png"));
    fs::remove_all(dir / "gone");
    fs::remove(held);
    const int status = cli::WaitFor(pid);
    const Bytes err = cli::ReadBytes(dir / "gone.txt");
    const std::string text(err.begin(), err.end());
    EXPECT_EQ(status, 1) << text;
    EXPECT_TRUE(cli::Contains(text, "was removed during the run")) << text;
    EXPECT_FALSE(fs::exists(dir / "gone"));
}

TEST(Convert, APictureWithNoPixelsIsDeclinedInWords) {
    cli::ScratchDir dir;
    cli::WriteBytes(dir / "empty.grp", fixtures::MakeSzdd(781, fixtures::StoreAsLiterals(
                                                                     fixtures::MakeGrpImage(0, 5).data(), 781)));
    const cli::Run r = cli::RunTesmora(dir.path(), "convert empty.grp -o e.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(cli::Contains(r.err, "a picture with no pixels is not converted")) << r.err;
    EXPECT_FALSE(fs::exists(dir / "e.png"));
}

// Under a Japanese locale that exists: glibc from 2.41 on ignores LANGUAGE
// under C.UTF-8, so only a generated ja_JP.UTF-8 says what a user's machine
// says (stage 10 makes it where it can).
TEST(Messages, JapaneseWhereTheUserReadsJapanese) {
    const locale_t japanese = newlocale(LC_ALL_MASK, "ja_JP.UTF-8", static_cast<locale_t>(0));
    if (japanese == static_cast<locale_t>(0))
        GTEST_SKIP() << "no ja_JP.UTF-8 locale here (localedef -i ja_JP -f UTF-8 ja_JP.UTF-8 makes one)";
    freelocale(japanese);
    cli::ScratchDir dir;
    const std::string command = "cd '" + dir.path() + "' && LANGUAGE=ja LC_ALL=ja_JP.UTF-8 " TESMORA_CLI
                                " info missing.grp 2> err.txt; LANGUAGE=ja LC_ALL=ja_JP.UTF-8 " TESMORA_CLI
                                " convert missing.grp 2>> err.txt";
    std::system(command.c_str());
    const Bytes err = cli::ReadBytes(dir / "err.txt");
    const std::string text(err.begin(), err.end());
    EXPECT_TRUE(cli::Contains(text, "missing.grp: 開けません: ")) << text;
    EXPECT_TRUE(cli::Contains(text, "変換 0、警告 0、スキップ 0、失敗 1")) << text;
}

// Every kind of error the argument parser reports comes in our own words:
// under Japanese no English sentence of the parser gets through.
TEST(Messages, TheParsersErrorsInJapanese) {
    cli::ScratchDir dir;
    const char* const kLines[] = {
        "convert --bogus x.grp",      // an unknown option
        "info x.grp -x",              // a short one
        "convert x.grp -o",           // an option without its value
        "pack --background",          // the same, last
        "convert -j 2 -j 3 x.grp",    // an option given twice
        "convert --jobs 0 x.grp",     // a value out of range
        "pack --jobs many x.png",     // a value that is no number
        "convert --format gif x.grp", // a value not among the choices
        "info --max-pixels 0 x.grp",  // the options' own checks
        "pack --max-memory x x.png",
        "help nothing",               // the tool's own usage errors
        "xyz x.grp",                  // no such command (three letters: not an English word)
        "info",
    };
    for (const char* line : kLines) {
        const cli::Run ja = cli::RunTesmoraInJapanese(dir.path(), line);
        EXPECT_EQ(ja.status, 2) << line << "\n" << ja.err;
        EXPECT_EQ(cli::EnglishWords(ja.err), "") << line << "\n" << ja.err;
        EXPECT_NE(ja.err, cli::RunTesmora(dir.path(), line).err) << line;
    }
    // The help in Japanese, its usage line and the names of its values too.
    for (const char* command : {"info", "convert", "pack"}) {
        const cli::Run help = cli::RunTesmoraInJapanese(dir.path(), std::string("help ") + command);
        EXPECT_TRUE(cli::Contains(help.out, "[オプション]")) << help.out;
        EXPECT_EQ(cli::EnglishWords(help.out), "") << help.out;
    }
    EXPECT_EQ(cli::EnglishWords(cli::RunTesmoraInJapanese(dir.path(), "--help").out), "");
}

}  // namespace

namespace {

// What a cut file may leave undefined is the user's to set, for GRP streams and the pictures pack reads alike.
TEST(Limits, MaxUnreachedIsTheUsersToSet) {
    cli::ScratchDir dir;
    // 3000 x 3000 in 200 bytes: 9,000,000 pixel bytes the stream does not reach.
    cli::WriteBytes(dir / "cut.grp", TinyFileWithLargePicture(3000, 3000, 200));
    cli::Run r = cli::RunTesmora(dir.path(), "convert cut.grp -o a.bmp --max-unreached 8");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(cli::Contains(r.err, "cut.grp: cut: 3000 x 3000 needs 9000000 pixel bytes")) << r.err;
    EXPECT_TRUE(cli::Contains(r.err, "above the limit of 8388608 unreached bytes")) << r.err;
    EXPECT_TRUE(cli::Contains(r.err, "(1 above the limits: see --max-pixels, --max-unreached")) << r.err;
    EXPECT_EQ(cli::RunTesmora(dir.path(), "convert cut.grp -o a.bmp --max-unreached 9").status, 0);
    EXPECT_EQ(cli::RunTesmora(dir.path(), "info cut.grp --max-unreached 8").status, 1);
    // Lifted, an RLE BMP that defines nothing goes on to the memory budget.
    for (const HostileFile& f : HostilePictureFiles()) {
        if (f.name != "rle4-13377x13377.bmp") continue;
        cli::WriteBytes(dir / f.name, f.bytes);
        r = cli::RunTesmora(dir.path(), {"pack", f.name, "-o", "r.grp", "--max-unreached", "none", "--max-memory", "1"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(cli::Contains(r.err, "above the memory budget of 1 MiB")) << r.err;  // past the cut check
    }
    for (const char* wrong : {"0", "-1", "1.5", "x"}) {
        r = cli::RunTesmora(dir.path(), {"info", "cut.grp", "--max-unreached", wrong});
        EXPECT_EQ(r.status, 2) << wrong;
    }
}

}  // namespace
