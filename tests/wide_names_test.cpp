// Opening by UTF-16 name: every kind of character reaches the file whose
// UTF-8 name spells it, and a name that is not well-formed opens nothing.
#include <gtest/gtest.h>

#include <dirent.h>

#include "fileio/fileio.h"
#include "tests/temp_files.h"

namespace {

// Opens files through OpenForReadW and checks which file, if any, the UTF-16 name led to. The
// first test writes files under UTF-8 names, each with its own content, and reads them back by the
// wide name; the second offers names that must be refused and then counts the directory's entries.
// Utf16 widens unit by unit, so it suits only ASCII text such as the temporary directory's path.
std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Skips names that start with a dot, which takes out "." and ".."; a directory that cannot be
// opened counts as 0.
int EntriesIn(const std::string& dir) {
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

TEST(WideNames, EachCharacterReachesItsUtf8Name) {
    struct Case {
        const char* what;
        std::u16string name;
        std::string utf8;
    } cases[] = {
        {"ASCII", u"plain.grp", "plain.grp"},
        {"two UTF-8 bytes", u"caf\u00E9.grp", "caf\xC3\xA9.grp"},
        {"three UTF-8 bytes", u"\u753B\u50CF.grp", "\xE7\x94\xBB\xE5\x83\x8F.grp"},
        {"surrogate pair", u"\U0001F5BC.grp", "\xF0\x9F\x96\xBC.grp"},
        {"highest code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    };
    TempDir dir;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        // Each file holds its own index, so a wrong file shows.
        dir.Write(c.utf8, {static_cast<uint8_t>(i)});
        HANDLE h = OpenForReadW((Utf16(dir.Path("")) + c.name).c_str());
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.what;
        // Room for two bytes although one was written, so the count of 1 also proves that the file
        // ends there. The filler matches no index.
        uint8_t got[2] = {0xEE, 0xEE};
        EXPECT_EQ(ReadBytes(h, got, sizeof got), 1) << c.what;
        EXPECT_EQ(got[0], i) << c.what;
        CloseFile(h);
    }
}

// The surrogate halves are built from single units, as a u"" literal cannot spell a lone one. D83D
// is valid only before a low half: with DDBC it forms U+1F5BC.
TEST(WideNames, MalformedOrMissingNamesOpenNothingAndCreateNothing) {
    TempDir dir;
    const std::u16string base = Utf16(dir.Path(""));
    struct Case {
        const char* what;
        std::u16string name;
    } cases[] = {
        {"missing file", base + u"missing.grp"},
        {"high surrogate at the end", base + u"x" + std::u16string(1, u'\xD83D')},
        {"high surrogate before a letter", base + std::u16string(1, u'\xD83D') + u"x.grp"},
        {"low surrogate alone", base + std::u16string(1, u'\xDC00') + u".grp"},
        {"two high surrogates", base + std::u16string(2, u'\xD83D')},
        {"empty name", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(OpenForReadW(c.name.c_str()), INVALID_HANDLE_VALUE) << c.what;
    EXPECT_EQ(OpenForReadW(nullptr), INVALID_HANDLE_VALUE);
    // Refusing is not enough: none of the attempts may have left a file in the directory.
    EXPECT_EQ(EntriesIn(dir.Path("")), 0);
}

}  // namespace
