// The command line: subcommands, options in every usual spelling (-j8,
// -j 8, --jobs=8, --jobs 8; -- ends the options), and the help texts.
#pragma once

#include <string>
#include <vector>

#include "options.h"

enum class ParseOutcome { kRun, kExit };

// `args` are the arguments after the program's name, in UTF-8 (WTF-8 on
// Windows). kRun with the command and its options filled; kExit when help
// or the version was printed (exit_ret 0) or the line is wrong (the message
// printed, exit_ret 2).
ParseOutcome ParseCommandLine(const std::vector<std::string>& args, Command* command_ret, Options* options_ret,
                              int* exit_ret);
