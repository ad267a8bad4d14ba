// The manual page and the README name every option the program's own help
// lists, so neither can fall behind when an option is added.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "tests/cli/cli_support.h"

namespace {

// The options a help text names: "-x" or "--word-word" at a line start or
// behind a space or comma.
std::set<std::string> OptionsIn(const std::string& help) {
    std::set<std::string> options;
    for (size_t i = 0; i < help.size(); ++i) {
        if (help[i] != '-' || (i > 0 && help[i - 1] != ' ' && help[i - 1] != ',' && help[i - 1] != '\n')) continue;
        size_t j = i + 1;
        if (j < help.size() && help[j] == '-') ++j;
        if (j >= help.size() || !std::isalpha(static_cast<unsigned char>(help[j]))) continue;
        ++j;
        while (j < help.size() && (std::islower(static_cast<unsigned char>(help[j])) || help[j] == '-')) ++j;
        options.insert(help.substr(i, j - i));
        i = j - 1;
    }
    return options;
}

std::string Text(const std::string& path) {
    const cli::Bytes b = cli::ReadBytes(path);
    return std::string(b.begin(), b.end());
}

TEST(Documents, EveryOptionOfTheHelpIsInTheManualAndTheReadme) {
    cli::ScratchDir dir;
    const std::string manual = Text(TESMORA_SOURCE_DIR "/docs/tesmora.1");
    const std::string japanese = Text(TESMORA_SOURCE_DIR "/docs/tesmora.ja.1");
    const std::string readme = Text(TESMORA_SOURCE_DIR "/README.md");
    ASSERT_FALSE(manual.empty());
    ASSERT_FALSE(japanese.empty());
    ASSERT_FALSE(readme.empty());
    for (const char* command : {"info", "convert", "pack"}) {
        const std::string help = cli::RunTesmora(dir.path(), std::string(command) + " --help").out;
        const std::set<std::string> options = OptionsIn(help);
        EXPECT_GE(options.size(), 3u) << help;
        for (const std::string& o : options) {
            SCOPED_TRACE(std::string(command) + " " + o);
            std::string escaped;
            for (char c : o) escaped += c == '-' ? "\\-" : std::string(1, c);
            EXPECT_TRUE(cli::Contains(manual, escaped));
            EXPECT_TRUE(cli::Contains(japanese, escaped)) << "the Japanese manual page";
            EXPECT_TRUE(cli::Contains(readme, "`" + o));
        }
    }
    // The exit statuses the program's help gives.
    for (const char* status : {".B 0\n", ".B 1\n", ".B 2\n", ".B 130\n"}) {
        EXPECT_TRUE(cli::Contains(manual, status)) << status;
        EXPECT_TRUE(cli::Contains(japanese, status)) << status;
    }
    // The same sections in both, and the Japanese one in Japanese.
    size_t sections = 0;
    for (size_t at = 0; (at = manual.find("\n.SH ", at)) != std::string::npos; ++at) ++sections;
    size_t japaneseSections = 0;
    for (size_t at = 0; (at = japanese.find("\n.SH ", at)) != std::string::npos; ++at) ++japaneseSections;
    EXPECT_EQ(japaneseSections, sections);
    EXPECT_TRUE(cli::Contains(japanese, ".SH 名前\n") && cli::Contains(japanese, ".SH オプション\n"));
}

}  // namespace
