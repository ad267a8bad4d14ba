// The expander alone against its baselines, on the same bytes: itself as it
// was before (bench/baseline), the byte-at-a-time reference, libmspack in
// memory, and memcpy of the output; and the staged expander handing its
// stretches to a copy into the same whole output.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/baseline/baseline.h"
#include "bench/bench_suite.h"
#include "decode/lzss.h"
#include "bench/mspack_memory.h"
#include "testing/reference_lzss.h"

namespace {

using ExpandFunction = size_t (*)(const uint8_t*, size_t, uint8_t*, size_t);

// The expander gets the stream without the 14 header bytes and the exact output count.
// DoNotOptimize and ClobberMemory make the return value and the written bytes count as used, so
// the compiler cannot drop the work being timed.
void Expand(benchmark::State& state, const BenchInput* input, ExpandFunction expand) {
    const size_t count = input->expanded.size();
    Bytes output(count + 1, 0);
    for (auto _ : state) {
        size_t produced = expand(StreamOf(input->container), StreamLengthOf(input->container),
                                 output.data(), count);
        benchmark::DoNotOptimize(produced);
        benchmark::ClobberMemory();
    }
    // The comparison stands after the loop so that it is not timed; it sees what the last
    // iteration left in the buffer.
    if (std::memcmp(output.data(), input->expanded.data(), count) != 0)
        state.SkipWithError("output differs from the expected bytes");
    // The rate counts expanded bytes, not compressed ones, so it can be set directly beside the
    // Memcpy figure for the same input.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
}

// The write position that CopyOut carries from one stretch to the next.
struct StagedOutput {
    uint8_t* at;
};

// Stretches are laid end to end: after calls with 100 and 50 bytes they sit at offsets 0 and 100,
// and `at` points to offset 150. No bound is checked here, so the stretches of one run must fit
// the buffer that Staged provides.
void CopyOut(void* context, const uint8_t* bytes, size_t count) {
    auto* out = static_cast<StagedOutput*>(context);
    std::memcpy(out->at, bytes, count);
    out->at += count;
}

void Staged(benchmark::State& state, const BenchInput* input) {
    const size_t count = input->expanded.size();
    Bytes output(count + 1, 0);
    // One window serves every iteration, so its allocation stays out of the timing.
    Bytes window(kLzssStagedWindowSize);
    for (auto _ : state) {
        // A fresh cursor for each iteration; one kept across iterations would go on writing past
        // the end of the output.
        StagedOutput out{output.data()};
        size_t produced = LzssExpandStaged(StreamOf(input->container), StreamLengthOf(input->container), count,
                                           window.data(), CopyOut, &out);
        benchmark::DoNotOptimize(produced);
        benchmark::ClobberMemory();
    }
    if (std::memcmp(output.data(), input->expanded.data(), count) != 0)
        state.SkipWithError("staged output differs from the expected bytes");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
}

// Unlike the other expanders, this one takes the whole container, header included, and is told the
// buffer size instead of the wanted count. The 4096 spare bytes take what a stream yields beyond
// `count`; only the first `count` bytes are compared.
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

// Gives the upper mark: the finished bytes are merely copied, with nothing to decode.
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

// The lambdas keep pointers to the elements of `inputs` and run only later, so the vector must
// stay alive and unchanged until the benchmarks have run.
void RegisterExpandBenchmarks(const std::vector<BenchInput>& inputs) {
    for (const BenchInput& input : inputs) {
        const BenchInput* in = &input;
        benchmark::RegisterBenchmark(("LzssExpand/" + input.name).c_str(),
                                     [in](benchmark::State& s) { Expand(s, in, LzssExpand); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Before/LzssExpand/" + input.name).c_str(),
                                     [in](benchmark::State& s) { Expand(s, in, baseline::LzssExpand); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Staged/" + input.name).c_str(),
                                     [in](benchmark::State& s) { Staged(s, in); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(
            ("Reference/" + input.name).c_str(),
            [in](benchmark::State& s) { Expand(s, in, ReferenceLzssExpand); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        // What a never-written cell holds depends on how a decoder first fills its window, so
        // libmspack is not held to the reference's bytes on such streams. Check leaves them out in
        // the same way.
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
