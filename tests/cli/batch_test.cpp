// A folder as users have them (nested folders, spaces, Japanese and accented
// names, upper-case .GRP, a cut and a corrupt file, two names that map to one
// output), run through the program: no output is lost or silently replaced,
// clashes and self-overwrites are refused before anything is written, and
// every run ends with the exit status it should.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "tests/cli/cli_support.h"
#include "testing/grp_fixtures.h"
#include "bmp.h"
#include "png_file.h"
#include "testing/synth.h"

namespace {

namespace fs = std::filesystem;
using cli::Bytes;

// The pictures of the messy folder, by name below it.
std::map<std::string, IndexedPicture> MessyPictures() {
    // Each picture has a size and seed of its own: top.grp is 21 x 11 with seed 1, deep/top.grp 27
    // x 17 with seed 7. An output holding another input's picture, such as the other top.grp's,
    // therefore shows up when pixels are compared.
    std::map<std::string, IndexedPicture> p;
    uint32_t seed = 1;
    for (const char* name : {"top.grp", "Upper.GRP", "with space.grp", "日本語/絵.grp", "accents/café déjà.grp",
                             "deep/a/b/c.grp", "deep/top.grp"})
        p[name] = Drawn(SynthKind::kAnime, 20 + seed, 10 + seed, seed), ++seed;
    return p;
}

// A stream that stops after the head and 19 of 200 pixels.
Bytes CutFile() {
    const IndexedPicture p = Drawn(SynthKind::kRandom, 20, 10, 6);
    const Bytes image = fixtures::MakeGrpImage(20, 10, p.palette, p.pixels);
    // The container declares the size of the whole image but carries only its first 800 bytes. The
    // head before the pixels takes 781 of them, which leaves 19 pixel bytes, the number
    // kCutWarning quotes.
    return fixtures::MakeSzdd(static_cast<uint32_t>(image.size()), fixtures::StoreAsLiterals(image.data(), 800));
}

// Without the clash this makes nine .grp files: seven whole pictures, one cut and one corrupt.
// notes.txt holds the same bytes as corrupt.grp, so it is the extension alone that keeps it out of
// the counts, as in "files 9" from info.
void MakeMessyFolder(const std::string& root, bool withClash) {
    for (const auto& [name, picture] : MessyPictures()) {
        // For a name without a folder, such as top.grp, the parent is `root` itself, so this also
        // makes the root before the plain writes further down need it.
        fs::create_directories(fs::path(root + "/" + name).parent_path());
        cli::WriteBytes(root + "/" + name, cli::PackedPicture(picture));
    }
    cli::WriteBytes(root + "/cut.grp", CutFile());
    const std::string text = "just some text\n";
    cli::WriteBytes(root + "/corrupt.grp", Bytes(text.begin(), text.end()));
    cli::WriteBytes(root + "/notes.txt", Bytes(text.begin(), text.end()));
    if (withClash) {
        fs::create_directories(root + "/clash");
        // The two names differ only in the case of the extension and both lead to x.png. This
        // needs a file system that tells case apart; elsewhere the second write would replace the
        // first and there would be no clash.
        cli::WriteBytes(root + "/clash/x.grp", cli::PackedPicture(5, 5, 10));
        cli::WriteBytes(root + "/clash/x.GRP", cli::PackedPicture(6, 6, 11));
    }
}

// An empty name yields the prefix itself, which is how a case lists the output folder's own entry:
// "packed" with {"", "/top.grp"} gives "packed" and "packed/top.grp".
std::set<std::string> Prefixed(const std::string& prefix, const std::set<std::string>& names) {
    std::set<std::string> out;
    for (const std::string& n : names) out.insert(prefix + n);
    return out;
}

// Every file and folder the outputs of the messy folder add below `dir`.
std::set<std::string> MessyOutputs(const std::string& dir, bool withCut) {
    // Folders are listed along with files because FilesBelow reports both. corrupt.grp and
    // notes.txt have no entry, as neither leads to an output.
    std::set<std::string> out = {dir, dir + "/top.png", dir + "/Upper.png", dir + "/with space.png", dir + "/日本語",
                                 dir + "/日本語/絵.png", dir + "/accents", dir + "/accents/café déjà.png", dir + "/deep",
                                 dir + "/deep/a", dir + "/deep/a/b", dir + "/deep/a/b/c.png", dir + "/deep/top.png"};
    // Under --strict the cut picture counts as failed and gets no output, so that case passes
    // false.
    if (withCut) out.insert(dir + "/cut.png");
    return out;
}

const char kCutWarning[] =
    "messy/cut.grp: warning: 20 x 10, 8 bits per pixel, cut: the stream gives 19 of 200 pixel bytes; the rest of "
    "the picture is palette index 0";
const char kCorrupt[] = "messy/corrupt.grp: not a GRP image (no SZDD container)";

// One run of the program in a fresh messy folder and what it must leave behind. `status` and
// `added` are compared exactly, while each string in `says` only has to occur somewhere in stderr,
// so part of a line is enough and order is not checked. The defaults let a case that needs no
// earlier run and replaces nothing stop after `added`.
struct BatchCase {
    const char* name;
    bool withClash;
    std::string args;
    int status;
    std::vector<std::string> says;    // lines stderr holds
    std::set<std::string> added;      // what the run adds below the test's folder
    std::string before = "";          // a run made first (its outputs are not counted)
    bool replaces = false;            // files there before may change (--force)
};

TEST(Batch, TheMessyFolder) {
    const std::set<std::string> none;
    // The expected counts follow from the folder. The seven whole pictures and the cut one make
    // "converted 8", the cut one is also the one warning, and corrupt.grp is the one failure,
    // which is why most runs over the folder end with 1. With --strict the cut picture moves to
    // the failures: converted 7, failed 2. On a second run the eight existing outputs are skipped
    // and corrupt.grp fails again.
    const BatchCase cases[] = {
        {"two names, one output: refused before anything is written", true, "convert messy -o out/", 1,
         {"messy/clash/x.GRP and messy/clash/x.grp would both be written to out/clash/x.png",
          "tesmora convert: nothing was written"},
         none},
        {"the folder converted: warnings and failures named, the rest written", false, "convert messy -o out/ -j 4", 1,
         {kCutWarning, kCorrupt, "converted 8, warnings 1, skipped 0, failed 1"}, MessyOutputs("out", true)},
        {"beside each input without -o", false, "convert messy --format bmp", 1,
         {"converted 8, warnings 1, skipped 0, failed 1"},
         {"messy/top.bmp", "messy/Upper.bmp", "messy/with space.bmp", "messy/日本語/絵.bmp",
          "messy/accents/café déjà.bmp", "messy/deep/a/b/c.bmp", "messy/deep/top.bmp", "messy/cut.bmp"}},
        {"--strict: the cut picture fails and is not written", false, "convert messy -o out --strict", 1,
         {"messy/cut.grp: 20 x 10, 8 bits per pixel, cut: the stream gives 19 of 200 pixel bytes (--strict: not written)",
          "converted 7, warnings 0, skipped 0, failed 2"},
         MessyOutputs("out", false)},
        {"a second run keeps every output", false, "convert messy -o out/", 1,
         {"messy/top.grp: skipped, out/top.png exists (--force replaces it)",
          "converted 0, warnings 0, skipped 8, failed 1"},
         none, "convert messy -o out/"},
        {"--force replaces them", false, "convert messy -o out/ -f", 1, {"converted 8, warnings 1, skipped 0, failed 1"},
         none, "convert messy -o out/", true},
        {"pack over its own input", false, "pack out/top.png -o out/top.png --force", 1,
         {"out/top.png: the output out/top.png would replace the input itself", "tesmora pack: nothing was written"},
         none, "convert messy -o out/"},
        {"pack over its own input, spelt ./", false, "pack out/top.png -o ./out/top.png --force", 1,
         {"would replace the input itself"}, none, "convert messy -o out/"},
        {"pack over its own input, spelt with ..", false, "pack out/top.png -o out/../out/top.png --force", 1,
         {"would replace the input itself"}, none, "convert messy -o out/"},
        {"pack over its own input through a link", false, "pack link.png -o out/top.png --force", 1,
         {"link.png: the output out/top.png would replace the input itself"}, none, "convert messy -o out/"},
        {"an output onto another input", false, "convert messy/top.grp out/top.png -o out/ --force", 1,
         {"messy/top.grp: the output out/top.png would replace the input out/top.png"}, none,
         "convert messy -o out/"},
        {"two inputs of one name from two folders", false, "convert messy/top.grp messy/deep/top.grp -o o/", 1,
         {"messy/top.grp and messy/deep/top.grp would both be written to o/top.png"}, none},
        {"one file named twice: taken once, with a warning", false, "convert messy/top.grp ./messy/top.grp -o o/", 0,
         {"messy/top.grp: named more than once, taken once", "converted 1, warnings 0, skipped 0, failed 0"},
         {"o", "o/top.png"}},
        {"-o into a folder that is not there: said so", false, "convert messy/top.grp -o nodir/deep/pic.png", 1,
         {"tesmora convert: cannot write nodir/deep/pic.png: the folder nodir/deep does not exist"}, none},
        {"info of a folder ends with a count", false, "info messy", 1, {"files 9, pictures 8 (cut 1), failed 1"}, none},
        {"an output folder that cannot be made: one line", false, "convert messy -o messy/notes.txt/sub/", 1,
         {"tesmora convert: cannot make the folder messy/notes.txt/sub/: Not a directory"}, none},
        {"an output folder that cannot be written: one line", false, "convert messy -o /sys/", 1,
         {"tesmora convert: cannot write into the folder /sys: Permission denied; nothing was written"}, none},
        {"pack walks folders too, into GRP files", false, "pack out -o packed/", 0,
         {"packed 8, warnings 0, skipped 0, failed 0"},
         Prefixed("packed", {"", "/top.grp", "/Upper.grp", "/with space.grp", "/日本語", "/日本語/絵.grp", "/accents",
                             "/accents/café déjà.grp", "/deep", "/deep/a", "/deep/a/b", "/deep/a/b/c.grp", "/deep/top.grp", "/cut.grp"}),
         "convert messy -o out/"},
        {"--quiet: failures only", false, "convert messy -o out/ -q", 1, {kCorrupt}, MessyOutputs("out", true)},
        {"-o with an extension the tool cannot write", false, "convert messy/top.grp -o top.jpg", 2,
         {"tesmora convert: cannot write .jpg files: convert writes .png or .bmp"}, none},
        {"-o naming a file for several inputs", false, "convert messy -o all.png", 2,
         {"-o all.png names a file, but there are several inputs"}, none},
        {"-o and --format disagree", false, "convert messy/top.grp -o top.png --format bmp", 2,
         {"-o top.png and --format bmp disagree"}, none},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the outputs of one from being found by the next. It is
        // removed at the end of the iteration, also when `continue` cuts the iteration short.
        cli::ScratchDir dir;
        MakeMessyFolder(dir / "messy", c.withClash);
        if (!c.before.empty()) {
            // The earlier run need not succeed: converting the messy folder ends with 1 because of
            // corrupt.grp, yet its outputs are there. Only -1, a run that was killed or could not
            // be waited for, makes the case pointless.
            ASSERT_NE(cli::RunTesmora(dir.path(), c.before).status, -1);
        }
        // The target is relative to the link's own folder, so it points at the output of the
        // earlier run, or at nothing when there was none. The link has to be made before the
        // listing below, or it would count as something the run added.
        fs::create_symlink("out/top.png", dir / "link.png");
        const std::set<std::string> before = cli::FilesBelow(dir.path());
        // The contents before the run, to compare afterwards. is_regular_file follows links, so
        // link.png is kept with the bytes of out/top.png when that exists, while folders and a
        // dangling link are left out.
        std::map<std::string, Bytes> kept;
        for (const std::string& f : before)
            if (fs::is_regular_file(dir / f)) kept[f] = cli::ReadBytes(dir / f);
        // The case that writes to /sys/ needs that folder to exist, so it is passed over on
        // systems without it; the other cases still run.
        if (std::string(c.args).find("/sys/") != std::string::npos && !fs::is_directory("/sys")) continue;

        const cli::Run r = cli::RunTesmora(dir.path(), c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string& line : c.says) EXPECT_TRUE(cli::Contains(r.err, line)) << "wanted: " << line << "\n" << r.err;

        // The difference of the two listings, compared as a whole set, shows a missing output as
        // well as an unexpected one. A file that was overwritten does not appear here; the
        // comparison with `kept` is there for that.
        std::set<std::string> added;
        for (const std::string& f : cli::FilesBelow(dir.path()))
            if (!before.count(f)) added.insert(f);
        EXPECT_EQ(added, c.added);
        // No temporary file left, and no file there before touched unless --force.
        for (const std::string& f : cli::FilesBelow(dir.path())) EXPECT_FALSE(cli::Contains(f, ".tmp")) << f;
        for (const auto& [name, bytes] : kept)
            if (!c.replaces) {
                // A file the run deleted is caught too, provided it was not empty, since ReadBytes
                // gives no bytes for a missing file.
                EXPECT_EQ(cli::ReadBytes(dir / name), bytes) << name << " changed";
            }
        // What was written is the picture the file holds.
        for (const auto& [name, picture] : MessyPictures()) {
            // The output name is the input's with its extension replaced, so Upper.GRP is looked
            // for as out/Upper.png.
            const std::string png = "out/" + fs::path(name).replace_extension(".png").string();
            // Only PNG files this run put below out/ are decoded. Cases that write BMP or GRP
            // files, write elsewhere or refuse to run pass over the pictures here.
            if (!added.count(png)) continue;
            IndexedPicture back;
            ASSERT_TRUE(cli::ReadPalettedPng(dir / png, &back)) << png;
            // MessyPictures draws the pictures anew, so this relies on Drawn giving the same
            // picture for the same arguments. Indices and palette are compared separately, because
            // a reordered palette could show the same colours with other indices.
            EXPECT_EQ(back.pixels, picture.pixels) << png;
            EXPECT_EQ(back.palette, picture.palette) << png;
        }
    }
}

// The run with one job sets the expected text, and runs with eight jobs must give the same text,
// apart from the folder name. It is repeated three times because the order in which workers finish
// can differ from run to run.
TEST(Batch, MessagesComeInInputOrderWhateverTheJobs) {
    cli::ScratchDir dir;
    MakeMessyFolder(dir / "messy", false);
    const cli::Run one = cli::RunTesmora(dir.path(), "convert messy -o one/ -v -j 1");
    for (int k = 0; k < 3; ++k) {
        const cli::Run many = cli::RunTesmora(dir.path(), "convert messy -o many" + std::to_string(k) + "/ -v -j 8");
        std::string expected = one.err;
        // Each run writes to its own folder so that none of them skips existing outputs, and the
        // folder name in the messages is then adapted. "-> one/" is 7 characters long, and its
        // replacement, such as "-> many0/", does not contain it, so the loop comes to an end.
        for (size_t at; (at = expected.find("-> one/")) != std::string::npos;)
            expected.replace(at, 7, "-> many" + std::to_string(k) + "/");
        EXPECT_EQ(many.err, expected);
    }
    // Equal texts would prove little if -v printed nothing for each file, so one such line is
    // looked for as well.
    EXPECT_TRUE(cli::Contains(one.err, "messy/Upper.GRP -> one/Upper.png\n")) << one.err;
}

// One picture goes through the pipes in a chain: GRP in and PNG out, then that PNG in and GRP out.
// The last bytes must equal the first, so indices and palette have to survive both steps
// unchanged.
TEST(Batch, StandardInputAndOutput) {
    cli::ScratchDir dir;
    const IndexedPicture picture = Drawn(SynthKind::kAnime, 33, 17, 3);
    const Bytes grp = cli::PackedPicture(picture);
    cli::WriteBytes(dir / "in.grp", grp);

    // The child opens its standard input after changing into the test's folder, so the path given
    // here is the full one from `dir /`.
    const cli::Run png = cli::RunTesmora(dir.path(), {"convert", "-", "-o", "-"}, dir / "in.grp");
    EXPECT_EQ(png.status, 0) << png.err;
    // Saved as a file because ReadPalettedPng takes a path; the same file is the standard input of
    // pack further down.
    cli::WriteBytes(dir / "piped.png", Bytes(png.out.begin(), png.out.end()));
    IndexedPicture back;
    ASSERT_TRUE(cli::ReadPalettedPng(dir / "piped.png", &back));
    EXPECT_EQ(back.pixels, picture.pixels);

    const cli::Run bmp = cli::RunTesmora(dir.path(), {"convert", "in.grp", "-o", "-", "--format=bmp"});
    Bytes expected;
    ASSERT_TRUE(EncodeBmp(picture, &expected));
    EXPECT_EQ(Bytes(bmp.out.begin(), bmp.out.end()), expected);

    // With "-" as input and no -o, pack writes to standard output. The result is compared byte for
    // byte with what the library's encoder gave, not just by its picture.
    const cli::Run packed = cli::RunTesmora(dir.path(), {"pack", "-"}, dir / "piped.png");
    EXPECT_EQ(packed.status, 0) << packed.err;
    EXPECT_EQ(Bytes(packed.out.begin(), packed.out.end()), grp);

    const cli::Run info = cli::RunTesmora(dir.path(), {"info", "-"}, dir / "in.grp");
    EXPECT_EQ(info.status, 0);
    // rfind with position 0 can only match at the start, so this checks how the output begins:
    // standard input is called "-" where a file name would stand.
    EXPECT_EQ(info.out.rfind("-: 33 x 17, 8 bits per pixel, ", 0), 0u) << info.out;
    // Nothing named "-" is ever made.
    EXPECT_FALSE(fs::exists(dir / "-"));
}

TEST(Batch, TerminalShowsAProgressBarAndPipesDoNot) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) to make a terminal";
    cli::ScratchDir dir;
    for (const char* name : {"a.grp", "b.grp"}) cli::WriteBytes(dir / name, cli::PackedPicture(6, 6, 5));
    const cli::Run piped = cli::RunTesmora(dir.path(), "convert a.grp b.grp -j 2 -o p/");
    // The whole of stderr is compared, so a single character of a progress bar in a piped run
    // would fail here.
    EXPECT_EQ(piped.err, "converted 2, warnings 0, skipped 0, failed 0\n");
    // script runs the command on a pseudo-terminal. With -e it passes on the command's exit
    // status, which the ASSERT needs, and its own record goes to /dev/null while the terminal's
    // output lands in tty.txt. The program's path stands in single quotes inside the double-quoted
    // -c argument, so a space in it does no harm.
    const std::string command = "cd '" + dir.path() + "' && script -qec \"'" TESMORA_CLI
                                "' convert a.grp b.grp -j 1\" /dev/null < /dev/null > tty.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes seen = cli::ReadBytes(dir / "tty.txt");
    // Only the bar's final state is looked for, as the terminal output may hold earlier states and
    // other text around it.
    EXPECT_TRUE(cli::Contains(std::string(seen.begin(), seen.end()), "] 2/2")) << std::string(seen.begin(), seen.end());
}

TEST(CommandLine, OptionsInEverySpellingAndWrongLines) {
    cli::ScratchDir dir;
    cli::WriteBytes(dir / "a.grp", cli::PackedPicture(6, 6, 5));
    // A file whose name reads like the option -f. Only after "--" is it taken as an input.
    cli::WriteBytes(dir / "-f.grp", cli::PackedPicture(6, 6, 6));
    struct Spelling {
        std::vector<std::string> args;
        const char* made;
    };
    // Values attached to a short option, values after "=", a format in capitals and an extension
    // in mixed case. "-oo1.bmp" is -o with the value o1.bmp. The arguments are given as lists, so
    // they reach the program without going through Split.
    const Spelling spellings[] = {
        {{"convert", "a.grp", "-j8", "-o", "j.png"}, "j.png"},
        {{"convert", "a.grp", "--jobs=8", "--output=k.bmp"}, "k.bmp"},
        {{"convert", "a.grp", "--format=BMP", "-oo1.bmp"}, "o1.bmp"},
        {{"convert", "-o", "dash/", "--", "-f.grp"}, "dash/-f.png"},
        {{"convert", "a.grp", "-o", "Upper.Bmp"}, "Upper.Bmp"},
    };
    for (const Spelling& s : spellings) {
        SCOPED_TRACE(s.made);
        const cli::Run r = cli::RunTesmora(dir.path(), s.args);
        EXPECT_EQ(r.status, 0) << r.err;
        const Bytes made = cli::ReadBytes(dir / s.made);
        // "mp" occurs in .bmp and in .Bmp but in none of the PNG names of the table, which avoids
        // a comparison that ignores case.
        const bool bmp = cli::Contains(s.made, "mp");
        // A missing output reads as no bytes, so this also stops the test before made[0] would
        // reach past the end.
        ASSERT_GT(made.size(), 2u);
        // A BMP file starts with 'B' and the PNG signature with 0x89, so the first byte tells
        // which encoder ran.
        EXPECT_EQ(made[0], bmp ? 'B' : 0x89) << "the extension in any case sets the format";
    }
    for (const char* command : {"info", "convert", "pack"}) {
        SCOPED_TRACE(command);
        const cli::Run help = cli::RunTesmora(dir.path(), std::string(command) + " --help");
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(std::string("usage: tesmora ") + command + " ", 0), 0u) << help.out;
        // "help convert" and "convert --help" must print the same text, and likewise for the other
        // two commands.
        EXPECT_EQ(cli::RunTesmora(dir.path(), std::string("help ") + command).out, help.out);
    }
    struct Wrong {
        const char* args;
        const char* says;
    };
    // Mistakes in the command line end with 2, whereas a run that was understood but failed on a
    // file ends with 1. The empty string splits into no words, so the first entry starts the
    // program without arguments.
    const Wrong wrong[] = {
        {"", "usage: tesmora COMMAND"},
        {"frobnicate", "unknown command frobnicate"},
        {"convert", "no input files"},
        {"convert a.grp --bogus", "--bogus"},
        {"convert a.grp -j 0", "--jobs"},
        {"convert a.grp --format jpg", "--format"},
        {"info a.grp --force", "--force"},
        {"convert - - -o x/", "standard input (-) can be read only once"},
        {"convert a.grp other.grp -o -", "-o - takes one input"},
        {"help frobnicate", "help takes one command name"},
    };
    for (const Wrong& w : wrong) {
        SCOPED_TRACE(w.args);
        const cli::Run r = cli::RunTesmora(dir.path(), w.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(cli::Contains(r.err, w.says)) << r.err;
    }
    const cli::Run version = cli::RunTesmora(dir.path(), "--version");
    EXPECT_EQ(version.out, "tesmora " TESMORA_VERSION_STRING "\n");
}

}  // namespace

TEST(Batch, BinaryOutputIsNotSentToATerminalUnlessForced) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) to make a terminal";
    cli::ScratchDir dir;
    cli::WriteBytes(dir / "a.grp", cli::PackedPicture(6, 6, 5));
    // The second command redirects inside the terminal session: its input is the file but its
    // output is still the terminal, and no -o is given. It shows that the refusal also covers
    // output that goes to standard output by default.
    for (const char* command : {"convert a.grp -o -", "convert - < a.grp"}) {
        SCOPED_TRACE(command);
        const std::string refused = "cd '" + dir.path() + "' && script -qec \"'" TESMORA_CLI "' " + command +
                                    "\" /dev/null < /dev/null > tty.txt";
        // system() returns a wait status, so the exit code has to be extracted; script -e makes it
        // the program's own.
        EXPECT_EQ(WEXITSTATUS(std::system(refused.c_str())), 2) << "a usage error";
        const Bytes seen = cli::ReadBytes(dir / "tty.txt");
        const std::string text(seen.begin(), seen.end());
        EXPECT_TRUE(cli::Contains(text, "binary data is not written to a terminal")) << text;
        // The letters PNG are part of the signature at the start of a PNG file, so their absence
        // shows that no image data was sent before the refusal.
        EXPECT_FALSE(cli::Contains(text, "PNG")) << text;
    }
    const std::string forced = "cd '" + dir.path() + "' && script -qec \"'" TESMORA_CLI
                               "' convert a.grp -o - --force\" /dev/null < /dev/null > tty.txt";
    EXPECT_EQ(std::system(forced.c_str()), 0);
    const Bytes seen = cli::ReadBytes(dir / "tty.txt");
    EXPECT_TRUE(cli::Contains(std::string(seen.begin(), seen.end()), "PNG"));
}
