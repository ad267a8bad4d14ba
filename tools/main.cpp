// tesmora: GRP images from the command line.
#include <exception>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "console.h"
#include "i18n.h"
#include "interrupt.h"
#include "memory_reuse.h"

#if defined(_WIN32)
#include "text.h"
#endif

namespace {

// The setup stands before the parsing for a reason: interrupt handling has to be in place before
// any other thread starts, and the language has to be chosen before anything is printed.
// ParseCommandLine may end the run itself, with its own status.
int Run(const std::vector<std::string>& args) {
    KeepFreedMemoryForReuse();
    InstallInterruptHandling();
    InitConsole();
    InitMessages();
    try {
        Command command;
        Options options;
        int status;
        if (ParseCommandLine(args, &command, &options, &status) == ParseOutcome::kExit) return status;
        switch (command) {
            case Command::kInfo: return RunInfo(options);
            case Command::kConvert: return RunConvert(options);
            case Command::kPack: return RunPack(options);
        }
    } catch (const std::exception& e) {
        PrintErr(std::string("tesmora: ") + e.what() + "\n");
    }
    // Reached after a caught exception, whose text has been printed by then, or when command
    // matches no case; both count as a failed run.
    return kExitFailed;
}

}  // namespace

#if defined(_WIN32)
// The command line as UTF-16, so every name arrives whatever the code page.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(WideToUtf8(argv[i]));
    return Run(args);
}
#else
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
