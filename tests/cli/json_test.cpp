// Names a user did not choose: quotes, backslashes, control characters, an
// escape sequence, bytes that are not UTF-8, right-to-left marks, Japanese
// and emoji. `info --json` stays valid JSON that gives every name back
// exactly (Python's json module is the judge), and text output never passes
// a control character to the terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <fstream>

#include "tests/cli/cli_support.h"

namespace {

// Some of them hold no picture, so error objects get the names too.
bool Corrupt(size_t k) { return k == 5 || k == 7 || k == 11; }

const std::vector<std::string> kHostileNames = {
    "quote\".grp",      "back\\slash.grp",    "new\nline.grp", "escape\x1b[31mred.grp", "del\x7f.grp",
    "tab\t.grp",        "bad\xff\xfe.grp",    "half\xe6\x97.grp", "日本語.grp",          "emoji 🎨.grp",
    "bidi\xe2\x80\xaeslu.grp", "c1\xc2\x9b.grp",
};

std::string Hex(const std::string& bytes) {
    std::string out;
    char b[3];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

TEST(InfoJson, HostileNamesGiveValidJsonAndComeBackExactly) {
    if (std::system("python3 -c 'import json' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 to judge the JSON";
    cli::ScratchDir dir;
    const cli::Bytes good = cli::PackedPicture(7, 5, 1);
    for (size_t k = 0; k < kHostileNames.size(); ++k)
        cli::WriteBytes(dir / kHostileNames[k], Corrupt(k) ? cli::Bytes(30, 'x') : good);

    const cli::Run json = cli::RunTesmora(dir.path(), "info --json .");
    EXPECT_EQ(json.status, 1);  // some of them are no pictures
    const std::string saved = dir.path() + ".json";
    cli::WriteBytes(saved, cli::Bytes(json.out.begin(), json.out.end()));
    // Each name as its bytes in hex: the lossless field where there is one.
    const std::string judge = "python3 -c 'import json,sys\n"
                              "for o in json.load(open(sys.argv[1])):\n"
                              "    b = bytes(o[\"file_bytes\"]) if \"file_bytes\" in o else o[\"file\"].encode()\n"
                              "    print(b.hex(), \"error\" in o)' '" + saved + "' > '" + saved + ".out'";
    ASSERT_EQ(std::system(judge.c_str()), 0) << json.out;
    std::ifstream seen(saved + ".out");
    std::set<std::string> names;
    for (std::string hex, error; seen >> hex >> error;) names.insert(hex);
    std::remove(saved.c_str());
    std::remove((saved + ".out").c_str());
    std::set<std::string> expected;
    for (const std::string& n : kHostileNames) expected.insert(Hex("./" + n));
    EXPECT_EQ(names, expected);
}

TEST(InfoText, ControlCharactersInNamesAreEscaped) {
    cli::ScratchDir dir;
    const cli::Bytes good = cli::PackedPicture(7, 5, 1);
    for (size_t k = 0; k < kHostileNames.size(); ++k)
        cli::WriteBytes(dir / kHostileNames[k], Corrupt(k) ? cli::Bytes(30, 'x') : good);
    const cli::Run text = cli::RunTesmora(dir.path(), "info .");
    const cli::Run convert = cli::RunTesmora(dir.path(), "convert . -o out/ -v");
    for (const std::string& shown : {text.out, text.err, convert.err}) {
        for (unsigned char c : shown) {
            EXPECT_TRUE(c >= 0x20 || c == '\n') << "control byte " << int(c) << " in:\n" << shown;
            EXPECT_NE(c, 0x7F);
            EXPECT_NE(c, 0xFF);
        }
        EXPECT_EQ(shown.find("\xe2\x80\xae"), std::string::npos) << "a right-to-left override passed through";
        EXPECT_EQ(shown.find("\xc2\x9b"), std::string::npos) << "a C1 control passed through";
    }
    for (const char* escaped : {"./new\\x0Aline.grp: 7 x 5", "./escape\\x1B[31mred.grp", "./bad\\xFF\\xFE.grp",
                                "./bidi\\u202Eslu.grp", "./日本語.grp: 7 x 5", "./emoji 🎨.grp: 7 x 5"})
        EXPECT_TRUE(cli::Contains(text.out + text.err, escaped)) << escaped << "\n" << text.out << text.err;
}

}  // namespace
