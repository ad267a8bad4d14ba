// What the command line asked for, as the subcommands use it.
#pragma once

#include <cstdint>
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
    bool dither = false;    // pack: quantise with Floyd-Steinberg dithering
    bool quantise = false;  // pack: quantise pictures of more than 256 colours
    std::string background; // pack: "#RRGGBB" (or RRGGBB) to flatten transparency onto; "" refuses it
    bool strict = false;
    uint64_t maxPixels = 0;  // --max-pixels: 0 the library's default, UINT64_MAX none
    uint64_t maxMemory = 0;  // --max-memory in bytes: 0 the default budget (tools/resources.h)
    uint64_t maxUnreached = 0;  // --max-unreached in bytes: 0 the library's default, UINT64_MAX none
    int pngLevel = -1;       // convert: zlib level of PNG outputs, -1 the default (--fast 1, --best 9)
    Verbosity verbosity = Verbosity::kNormal;
};

// Exit statuses of the tool.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
