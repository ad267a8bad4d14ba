// The expander alone against its baselines, on the same bytes: the
// byte-at-a-time reference, libmspack in memory, and memcpy of the output.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_suite.h"
#include "decode/lzss.h"
#include "bench/mspack_memory.h"
#include "testing/reference_lzss.h"

namespace {

using ExpandFunction = size_t (*)(const uint8_t*, size_t, uint8_t*, size_t);

void Expand(benchmark::State& state, const BenchInput* input, ExpandFunction expand) {
    const size_t count = input->expanded.size();
    Bytes output(count + 1, 0);
    for (auto _ : state) {
        size_t produced = expand(StreamOf(input->container), StreamLengthOf(input->container),
                                 output.data(), count);
        benchmark::DoNotOptimize(produced);
        benchmark::ClobberMemory();
    }
    if (std::memcmp(output.data(), input->expanded.data(), count) != 0)
        state.SkipWithError("output differs from the expected bytes");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
}

void Mspack(benchmark::State& state, const BenchInput* input) {
    const size_t count = input->expanded.size();
    Bytes output(count + 4096, 0);
    for (auto _ : state) {
        size_t produced = MspackExpand(input->container.data(), input->container.size(),
                                       output.data(), output.size());
        benchmark::DoNotOptimize(produced);
        benchmark::ClobberMemory();
    }
    if (std::memcmp(output.data(), input->expanded.data(), count) != 0)
        state.SkipWithError("libmspack output differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
}

void Memcpy(benchmark::State& state, const BenchInput* input) {
    const size_t count = input->expanded.size();
    Bytes output(count + 1, 0);
    for (auto _ : state) {
        std::memcpy(output.data(), input->expanded.data(), count);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
}

}  // namespace

void RegisterExpandBenchmarks(const std::vector<BenchInput>& inputs) {
    for (const BenchInput& input : inputs) {
        const BenchInput* in = &input;
        benchmark::RegisterBenchmark(("LzssExpand/" + input.name).c_str(),
                                     [in](benchmark::State& s) { Expand(s, in, LzssExpand); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(
            ("Reference/" + input.name).c_str(),
            [in](benchmark::State& s) { Expand(s, in, ReferenceLzssExpand); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        if (!input.readsUnwritten)
            benchmark::RegisterBenchmark(("Mspack/" + input.name).c_str(),
                                         [in](benchmark::State& s) { Mspack(s, in); })
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Memcpy/" + input.name).c_str(),
                                     [in](benchmark::State& s) { Memcpy(s, in); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    }
}
