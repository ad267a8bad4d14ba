// The pixel writer (DecodeGrpPixels) in every format and layout against
// itself as it was (bench/baseline/was.h), on the same pictures and the same
// window, and the expander against its own former self: the figures of the
// RGB8, fill and token-loop work come from these, as ratios of one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/baseline/was.h"
#include "bench/bench_suite.h"
#include "decode/szdd.h"
#include "decode/verdict.h"

namespace {

using PixelFunction = uint32_t (*)(const SzddContainer&, const GrpPicture&, const PixelTarget&, uint8_t*);
using ExpandFunction = size_t (*)(const uint8_t*, size_t, uint8_t*, size_t);

// One output arrangement to measure; the benchmarks keep pointers to the entries of kLayouts,
// whose static storage lasts through the run.
struct Layout {
    const char* name;
    tesmora_format format;
    bool bottomUp;
    bool padded;  // rows rounded up to 4 bytes and 4 more, so never contiguous
};

constexpr Layout kLayouts[] = {
    {"index8", TESMORA_FORMAT_INDEX8, false, false}, {"rgb8", TESMORA_FORMAT_RGB8, false, false},
    {"rgba8", TESMORA_FORMAT_RGBA8, false, false},   {"index8-bu", TESMORA_FORMAT_INDEX8, true, true},
    {"rgb8-bu", TESMORA_FORMAT_RGB8, true, true},     {"rgba8-bu", TESMORA_FORMAT_RGBA8, true, true},
};

// Times one pixel function, then checks what its last iteration left in the output. The present
// and the former writer share this signature, so both go through the same set-up and the same
// check. A picture that is refused, or pixels that differ, mark the benchmark as an error instead
// of yielding a figure.
void Pixels(benchmark::State& state, const BenchInput* input, const Layout* layout, PixelFunction decode) {
    SzddContainer container{};
    GrpPicture picture{};
    // The header is read and the picture checked once, before the timed loop, so the time covers
    // the decode call alone.
    if (!ReadSzddContainer(input->container.data(), input->container.size(), &container) ||
        CheckGrpPicture(container, &picture) != TESMORA_OK) {
        state.SkipWithError("the picture is not accepted");
        return;
    }
    const size_t bytes = BytesPerPixel(layout->format);
    const size_t row = size_t{input->width} * bytes;
    // A 642-pixel RGB8 row takes 1926 bytes; padded, that rounds up to 1928 and gains 4, giving a
    // stride of 1932. Unpadded, the stride equals the row and the rows touch.
    const size_t stride = layout->padded ? ((row + 3) & ~size_t{3}) + 4 : row;
    Bytes out(stride * input->height, 0);
    Bytes window(kLzssStagedWindowSize);
    const PixelTarget target{out.data(), stride, layout->bottomUp, layout->format, true};
    for (auto _ : state) {
        benchmark::DoNotOptimize(decode(container, picture, target, window.data()));
        benchmark::ClobberMemory();
    }
    // Every pixel against the expected index through the palette.
    const uint8_t* palette = input->expanded.data() + 5;
    // The palette holds 256 entries of 3 bytes from offset 5; the indices start at 781, one byte
    // per pixel, top row first and without row padding.
    const uint8_t* indices = input->expanded.data() + 781;
    for (uint32_t y = 0; y < input->height; ++y) {
        // Bottom-up output holds picture row y at height - 1 - y: with 480 rows, row 0 is found at
        // 479. The bytes that pad a row are not compared.
        const uint8_t* at = out.data() + (layout->bottomUp ? input->height - 1 - y : y) * stride;
        for (uint32_t x = 0; x < input->width; ++x, at += bytes) {
            const uint8_t index = indices[size_t{y} * input->width + x];
            const uint8_t rgba[4] = {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2], 0xFF};
            // One byte per pixel means the index itself is stored. Otherwise 3 bytes compare the
            // colour alone and 4 also demand an alpha of 0xFF.
            if (bytes == 1 ? *at != index : std::memcmp(at, rgba, bytes) != 0) {
                state.SkipWithError("the pixels differ from the picture");
                return;
            }
        }
    }
    // The size counts row padding too, so the rates of padded and unpadded layouts rest on
    // different byte counts; the ratio table works from times instead.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}

// Times one expander over the bare stream, without the container's header, and compares the bytes
// after the loop so that the check costs no measured time.
void Expand(benchmark::State& state, const BenchInput* input, ExpandFunction expand) {
    const size_t count = input->expanded.size();
    Bytes output(count + 1, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(expand(StreamOf(input->container), StreamLengthOf(input->container),
                                        output.data(), count));
        benchmark::ClobberMemory();
    }
    if (std::memcmp(output.data(), input->expanded.data(), count) != 0)
        state.SkipWithError("output differs from the expected bytes");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
}

}  // namespace

// The lambdas hold pointers into `inputs`, so that vector must stay alive and unmoved until the
// benchmarks have run. The names built here are the keys PrintPixelRatios looks up; change them in
// both places.
void RegisterPixelBenchmarks(const std::vector<BenchInput>& inputs) {
    for (const BenchInput& input : inputs) {
        const BenchInput* in = &input;
        benchmark::RegisterBenchmark(("Was/LzssExpand/" + input.name).c_str(),
                                     [in](benchmark::State& s) { Expand(s, in, was::LzssExpand); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        // Crafted streams hold no picture to decode, so they get the expander benchmark alone.
        if (!input.picture) continue;
        for (const Layout& layout : kLayouts) {
            const Layout* l = &layout;
            benchmark::RegisterBenchmark(("Pixels/" + std::string(layout.name) + "/" + input.name).c_str(),
                                         [in, l](benchmark::State& s) { Pixels(s, in, l, DecodeGrpPixels); })
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(
                ("Was/Pixels/" + std::string(layout.name) + "/" + input.name).c_str(),
                [in, l](benchmark::State& s) { Pixels(s, in, l, was::DecodeGrpPixels); })
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

// The table of these families, after the run.
void PrintPixelRatios(const std::vector<BenchInput>& inputs, double (*get)(const std::string&)) {
    std::printf("\nThe expander and the pixel writer against themselves as they were (\"was\": bench/baseline/was.h;\n"
                "was time / now time, above 1 is faster), and each format's time against RGBA8's\n\n");
    std::printf("%-32s %9s %9s\n", "LzssExpand on", "MB/s", "x was");
    for (const BenchInput& in : inputs) {
        // A time of 0 counts as not measured. The row is dropped when both times are 0; with just
        // one, the guarded divisions print 0 for what can't be worked out.
        const double now = get("LzssExpand/" + in.name), was = get("Was/LzssExpand/" + in.name);
        if (now == 0 && was == 0) continue;
        // Times are in seconds: 1,000,000 bytes in 0.0005 s print as 2000 MB/s, and a former time
        // of 0.001 s gives a ratio of 2.
        std::printf("%-32s %9.0f %9.3f\n", in.name.c_str(), now > 0 ? in.expanded.size() / now / 1e6 : 0,
                    now > 0 ? was / now : 0);
    }
    std::printf("\n%-20s %-10s %10s %10s %9s %12s %12s\n", "Pixels", "layout", "now us", "was us", "x was",
                "now/rgba8", "was/rgba8");
    for (const BenchInput& in : inputs) {
        if (!in.picture) continue;
        for (const Layout& layout : kLayouts) {
            const std::string suffix = std::string(layout.name) + "/" + in.name;
            // The RGBA8 reference has the same row order and padding as the layout in hand, so the
            // last two columns compare formats alone. On the RGBA8 rows themselves they come to 1.
            const std::string rgba = std::string(layout.bottomUp ? "rgba8-bu/" : "rgba8/") + in.name;
            const double now = get("Pixels/" + suffix), was = get("Was/Pixels/" + suffix);
            const double nowRgba = get("Pixels/" + rgba), wasRgba = get("Was/Pixels/" + rgba);
            if (now == 0 && was == 0) continue;
            std::printf("%-20s %-10s %10.0f %10.0f %9.3f %12.3f %12.3f\n", in.name.c_str(), layout.name, now * 1e6,
                        was * 1e6, now > 0 ? was / now : 0, nowRgba > 0 ? now / nowRgba : 0,
                        wasRgba > 0 ? was / wasRgba : 0);
        }
    }
}
