// The manual page and the README name every option the program's own help
// lists, so neither can fall behind when an option is added.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tests/cli/cli_support.h"

namespace {

std::string Text(const std::string& path) {
    const cli::Bytes b = cli::ReadBytes(path);
    return std::string(b.begin(), b.end());
}

TEST(Documents, EveryOptionOfTheHelpIsInTheManualAndTheReadme) {
    cli::ScratchDir dir;
    const std::string manual = Text(TESMORA_SOURCE_DIR "/docs/tesmora.1");
    const std::string readme = Text(TESMORA_SOURCE_DIR "/README.md");
    ASSERT_FALSE(manual.empty());
    ASSERT_FALSE(readme.empty());
    const std::regex option("(^|[ ,])(--?[a-zA-Z][a-z-]*)");
    for (const char* command : {"info", "convert", "pack"}) {
        const std::string help = cli::RunTesmora(dir.path(), std::string(command) + " --help").out;
        std::set<std::string> options;
        for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
            options.insert((*it)[2]);
        EXPECT_GE(options.size(), 3u) << help;
        for (const std::string& o : options) {
            SCOPED_TRACE(std::string(command) + " " + o);
            std::string escaped;
            for (char c : o) escaped += c == '-' ? "\\-" : std::string(1, c);
            EXPECT_TRUE(cli::Contains(manual, escaped));
            EXPECT_TRUE(cli::Contains(readme, "`" + o));
        }
    }
    // The exit statuses the program's help gives.
    for (const char* status : {".B 0\n", ".B 1\n", ".B 2\n", ".B 130\n"}) EXPECT_TRUE(cli::Contains(manual, status)) << status;
}

}  // namespace
