// Command-line options shared by the subcommands.
#pragma once

#include <string>
#include <vector>

struct Options {
    std::vector<std::string> inputs;
    std::string output;   // -o: a file for one input, or a directory
    std::string format;   // convert --format: png or bmp
    unsigned threads = 0;  // -j: 0 means one per core
    bool force = false;
    bool json = false;
    bool dither = false;
    bool help = false;
};

// Which options a subcommand takes beyond -o, -f, -j and -h.
struct OptionSet {
    bool format = false;
    bool json = false;
    bool dither = false;
    bool output = true;
    bool jobs = true;
};

// False, with the message printed, when the arguments are wrong.
bool ParseOptions(const char* command, int argc, char** argv, const OptionSet& accepted, Options* options_ret);

// Where the output for `input` goes: -o itself for one input unless it names
// a directory, else the input's name with `extension` (in -o's directory, if
// given).
// With `subdir`, an output directory gets that folder below it, as found by
// walking an input folder.
std::string OutputPathFor(const Options& options, const std::string& input, const char* extension,
                          const std::string& subdir = "");
