// What the command line asked for, as the subcommands use it.
#pragma once

#include <string>
#include <vector>

#include "batch.h"

enum class Command { kInfo, kConvert, kPack };

struct Options {
    std::vector<std::string> inputs;  // as given (UTF-8; WTF-8 on Windows); "-" is standard input
    std::string output;               // -o: a file, a folder, "-" for standard output, or "" for beside each input
    std::string format;               // convert --format: "", "png" or "bmp"
    unsigned threads = 0;             // -j: 0 means one per processor
    bool force = false;
    bool json = false;
    bool dither = false;
    bool strict = false;
    Verbosity verbosity = Verbosity::kNormal;
};

// Exit statuses of the tool.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
