// The data every benchmark family shares, and how each family registers.
#pragma once

#include <string>
#include <vector>

#include "bench/bench_data.h"

// One input: a picture in its container, or a crafted stream.
struct BenchInput {
    std::string name;     // "anime/640x480", "crafted/fill17_18"
    Bytes expanded;       // what the stream must expand to
    Bytes container;      // a whole SZDD container (crafted streams get a header too)
    bool readsUnwritten;  // libmspack (spaces) would give other bytes
    bool picture;         // a GRP image the exports can take
    uint32_t width = 0;
    uint32_t height = 0;
    std::string path;  // the container as a file, for the file-mode calls
};

void RegisterExpandBenchmarks(const std::vector<BenchInput>& inputs);
void RegisterPictureBenchmarks(const std::vector<BenchInput>& inputs);
void RegisterRowBenchmarks(bool small);
void RegisterPixelBenchmarks(const std::vector<BenchInput>& inputs);

// Times of the medians, for the ratio tables printed after the run.
void PrintRatios(const std::vector<BenchInput>& inputs, bool small);
// The pixel writer's table, from the same medians (`get` by benchmark name).
void PrintPixelRatios(const std::vector<BenchInput>& inputs, double (*get)(const std::string&));

namespace benchmark {
class BenchmarkReporter;
}
// A console reporter that also keeps the times PrintRatios needs.
benchmark::BenchmarkReporter* MakeRecordingReporter();
