// tesmora: GRP images from the command line.
#include <cstdio>
#include <cstring>
#include <exception>

#include "tools/commands.h"

namespace {

const char kHelp[] =
    "usage: tesmora COMMAND [ARGS...]\n"
    "\n"
    "  info FILE.grp...       width, height and depth of GRP images\n"
    "  convert FILE.grp...    GRP images to PNG or BMP\n"
    "  pack IMAGE...          PNG or BMP pictures to GRP images\n"
    "\n"
    "tesmora COMMAND --help tells more; tesmora --version the version.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kHelp, stderr);
        return kExitUsage;
    }
    const char* command = argv[1];
    try {
        if (!std::strcmp(command, "--version") || !std::strcmp(command, "-V")) {
            std::printf("tesmora %s\n", TESMORA_VERSION);
            return 0;
        }
        if (!std::strcmp(command, "--help") || !std::strcmp(command, "-h") || !std::strcmp(command, "help")) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (!std::strcmp(command, "info")) return RunInfo(argc - 2, argv + 2);
        if (!std::strcmp(command, "convert")) return RunConvert(argc - 2, argv + 2);
        if (!std::strcmp(command, "pack")) return RunPack(argc - 2, argv + 2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tesmora: %s\n", e.what());
        return kExitFailed;
    }
    std::fprintf(stderr, "tesmora: unknown command %s\n\n%s", command, kHelp);
    return kExitUsage;
}
