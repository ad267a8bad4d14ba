// Keeps the median time of every benchmark as it is reported, and prints each
// figure as a ratio to its baseline from the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/bench_suite.h"

namespace {

// By benchmark name; with one repetition there is no median and the single
// run stands in.
std::map<std::string, double> medianSeconds, singleSeconds;

// Stores times in the two maps above and still prints through ConsoleReporter. The maps belong to
// the file, not the reporter, so PrintRatios can read them through Get once the benchmarks have
// run.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // The adjusted time is per iteration in the run's own unit. Dividing by the multiplier
            // gives seconds, so 2.5 ms becomes 2.5 / 1000 = 0.0025 and runs in different units can
            // be compared.
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string& name = run.run_name.function_name;
            // Mean, deviation and other aggregates are passed over. With several repetitions each
            // iteration run overwrites the last one in singleSeconds, which does no harm because
            // Get looks for the median first.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medianSeconds[name] = seconds;
            else if (run.run_type == Run::RT_Iteration)
                singleSeconds[name] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Yields 0 for a name with no recorded time, which the callers treat as not run. Names must match
// the registered ones exactly.
double Get(const std::string& name) {
    auto it = medianSeconds.find(name);
    if (it != medianSeconds.end()) return it->second;
    it = singleSeconds.find(name);
    return it == singleSeconds.end() ? 0 : it->second;
}

// Gives 0 when either time is missing, so a partial run prints zeros instead of infinities.
double Ratio(double a, double b) { return a > 0 && b > 0 ? a / b : 0; }

}  // namespace

// Made with new and not kept here, so releasing it falls to the caller.
benchmark::BenchmarkReporter* MakeRecordingReporter() { return new RecordingReporter; }

void PrintRatios(const std::vector<BenchInput>& inputs, bool small) {
    std::printf(
        "\nMedians of this run, as ratios (speed-ups are baseline time / LzssExpand time; "
        "\"before\" is the code of bench/baseline)\n\n");
    std::printf("%-32s %10s %10s %12s %10s %10s %14s\n", "LzssExpand on", "MB/s", "x before", "staged/LE",
                "x ref", "x mspack", "memcpy speed");
    for (const BenchInput& in : inputs) {
        const double fast = Get("LzssExpand/" + in.name);
        // The expand time is the divisor: a baseline of 6 ms against 4 ms prints 1.5, and a memcpy
        // of 1 ms against 4 ms prints 25%. The string made by to_string lives until printf
        // returns, so its c_str can be passed directly.
        std::printf(
            "%-32s %10.0f %10.3f %12.3f %10.2f %10s %13.1f%%\n", in.name.c_str(),
            fast > 0 ? in.expanded.size() / fast / 1e6 : 0, Ratio(Get("Before/LzssExpand/" + in.name), fast),
            Ratio(Get("Staged/" + in.name), fast), Ratio(Get("Reference/" + in.name), fast),
            in.readsUnwritten
                ? "-"
                : std::to_string(Ratio(Get("Mspack/" + in.name), fast)).substr(0, 6).c_str(),
            100 * Ratio(Get("Memcpy/" + in.name), fast));
    }
    std::printf("\nGetPicture now against before (time ratios; below 1 is faster), and against the floor of\n"
                "the blocks each holds plus LzssExpand alone (GP/(LE+blk), the same for before)\n\n");
    std::printf("%-20s %10s %10s %9s %9s %12s %12s %8s %8s\n", "Picture", "mem us", "before us", "mem",
                "file", "GP/(LE+blk)", "before", "blk/LE", "file/mem");
    for (const BenchInput& in : inputs) {
        if (!in.picture) continue;
        // The floor is the sum of two separately measured times: 4 ms to expand plus 1 ms for
        // blocks, against 5.5 ms in GetPicture, gives 1.1.
        const double expand = Get("LzssExpand/" + in.name), blocks = Get("Blocks/" + in.name);
        const double memory = Get("GetPicture/mem/" + in.name), before = Get("Before/GetPicture/mem/" + in.name);
        std::printf("%-20s %10.0f %10.0f %9.3f %9.3f %12.3f %12.3f %8.3f %8.3f\n", in.name.c_str(), memory * 1e6,
                    before * 1e6, Ratio(memory, before),
                    Ratio(Get("GetPicture/file/" + in.name), Get("Before/GetPicture/file/" + in.name)),
                    Ratio(memory, expand + blocks),
                    Ratio(before, Get("Before/LzssExpand/" + in.name) + Get("Before/Blocks/" + in.name)),
                    Ratio(blocks, expand), Ratio(Get("GetPicture/file/" + in.name), memory));
    }
    std::printf("\n%-20s %10s %10s %10s %10s %12s %12s %10s %10s %10s %10s\n", "Library decode", "index us",
                "rgb us", "rgba us", "rgb/index", "rgba/index", "index/LE", "GPI mem us", "GPI file",
                "IS mem us", "IS file");
    for (const BenchInput& in : inputs) {
        if (!in.picture) continue;
        const double index = Get("Decode/index8/" + in.name), rgb = Get("Decode/rgb8/" + in.name),
                     rgba = Get("Decode/rgba8/" + in.name);
        // The last four figures are times in microseconds, not ratios.
        std::printf("%-20s %10.0f %10.0f %10.0f %10.3f %12.3f %12.3f %10.2f %10.2f %10.3f %10.2f\n",
                    in.name.c_str(), index * 1e6, rgb * 1e6, rgba * 1e6, Ratio(rgb, index), Ratio(rgba, index),
                    Ratio(index, Get("LzssExpand/" + in.name)), Get("GetPictureInfo/mem/" + in.name) * 1e6,
                    Get("GetPictureInfo/file/" + in.name) * 1e6, Get("IsSupported/mem/" + in.name) * 1e6,
                    Get("IsSupported/file/" + in.name) * 1e6);
    }
    std::printf("\n%-44s %14s\n", "Row copy", "x one memcpy");
    for (const char* size :
         {"640x480", small ? "4096x16" : "4096x256", small ? "4096x32" : "4096x4096"}) {
        const double block = Get(std::string("Rows/Memcpy/") + size);
        for (const char* gap : {"0", "8", "16", "32", "48", "64", "256", "2048", "3315", "4080"}) {
            for (const char* family : {"Rows/CopyRowsBottomUp/", "Rows/PlainMemcpyRows/"}) {
                const std::string name = std::string(family) + size + "/gap" + gap;
                // Combinations without a recorded time are skipped rather than printed as 0.
                if (Get(name) > 0)
                    std::printf("%-44s %14.3f\n", name.c_str(), Ratio(Get(name), block));
            }
        }
    }
    // Get is handed over so that the pixel table reads the same recorded times, with the same
    // fallback and the same 0 for a missing one.
    PrintPixelRatios(inputs, Get);
}
