// From the command line to a list of jobs, each an input and where its
// output goes, checked as a whole before anything is written: folders are
// walked, the output folder is made, and a run is refused when two inputs
// would write the same file, an output would replace an input, or an output
// folder cannot be written.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "options.h"

struct Job {
    std::filesystem::path input;   // empty: standard input
    std::filesystem::path output;  // empty: standard output (or none, for info)
    std::string inputName;         // for messages
    std::string outputName;
    std::filesystem::path outputRoot;  // the output folder of -o DIR/, which must still be there to write into
    bool fromStdin = false;
    bool toStdout = false;
};

struct PlanRules {
    const char* command;                   // "convert", for messages
    std::vector<std::string> walked;       // extensions a folder is searched for (".grp")
    std::vector<std::string> writable;     // extensions an output file may have (".png", ".bmp"); empty for info
    bool outputs = true;                   // false for info: inputs only
};

struct Plan {
    std::vector<Job> jobs;
    std::string format;  // what the outputs are: "png", "bmp" or "grp"
    size_t skippedEntries = 0;  // entries of walked folders that are no file to read
};

// Fills `plan`; false with the messages printed and the exit status in
// exit_ret (2 for a wrong command line, 1 for a run that cannot be done).
// Entries of walked folders that were skipped are printed, each with why.
bool MakePlan(const Options& options, const PlanRules& rules, Plan* plan, int* exit_ret);

// The names of the jobs' inputs, as RunBatch shows them.
std::vector<std::string> InputNames(const std::vector<Job>& jobs);
