// The bottom-up row copy against one memcpy of the block, and with 4096-byte
// rows at chosen distances between destination and source modulo 4096: some
// copy routines slow down sharply when that distance is near a multiple of a page.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_suite.h"
#include "bench/baseline/baseline.h"

namespace {

constexpr size_t kPage = 4096;

// Page-aligned source and destination, the source moved so that destination
// minus source is `gap` modulo 4096.
struct RowBuffers {
    uint8_t* sourceBase;
    uint8_t* destination;
    uint8_t* source;
    RowBuffers(size_t size, size_t gap) {
        sourceBase = static_cast<uint8_t*>(std::aligned_alloc(kPage, size + 2 * kPage));
        destination = static_cast<uint8_t*>(std::aligned_alloc(kPage, size + 2 * kPage));
        source = sourceBase + (kPage - gap % kPage) % kPage;
        std::memset(sourceBase, 0x5A, size + 2 * kPage);
        std::memset(destination, 0, size + 2 * kPage);
    }
    ~RowBuffers() {
        std::free(sourceBase);
        std::free(destination);
    }
};

void CopyRows(benchmark::State& state, uint32_t width, uint32_t height, size_t gap) {
    const size_t size = static_cast<size_t>(width) * height;
    RowBuffers buffers(size, gap);
    for (auto _ : state) {
        baseline::CopyRowsBottomUp(buffers.source, buffers.destination, width, height, 8);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

// The row copy as it was: one memcpy per row, for the slowdown it suffers.
void PlainRows(benchmark::State& state, uint32_t width, uint32_t height, size_t gap) {
    const size_t size = static_cast<size_t>(width) * height;
    RowBuffers buffers(size, gap);
    for (auto _ : state) {
        for (uint32_t r = 0; r < height; ++r)
            std::memcpy(buffers.destination + static_cast<size_t>(height - 1 - r) * width,
                        buffers.source + static_cast<size_t>(r) * width, width);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void CopyBlock(benchmark::State& state, uint32_t width, uint32_t height) {
    const size_t size = static_cast<size_t>(width) * height;
    RowBuffers buffers(size, 2048);
    for (auto _ : state) {
        std::memcpy(buffers.destination, buffers.source, size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

}  // namespace

void RegisterRowBenchmarks(bool small) {
    struct Shape {
        uint32_t width, height;
    };
    const Shape shapes[] = {{640, 480}, {4096, small ? 16u : 256u}, {4096, small ? 32u : 4096u}};
    // 3315 is where GetPicture's own blocks land natively: both page-offset
    // alike, the pixels 781 bytes into the expanded image.
    const size_t gaps[] = {0, 8, 16, 32, 48, 64, 256, 2048, 3315, 4080};
    for (const Shape& shape : shapes) {
        const std::string size = std::to_string(shape.width) + "x" + std::to_string(shape.height);
        benchmark::RegisterBenchmark(
            ("Rows/Memcpy/" + size).c_str(),
            [shape](benchmark::State& s) { CopyBlock(s, shape.width, shape.height); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        for (size_t gap : gaps) {
            if (shape.width != 4096 && gap != 3315) continue;
            benchmark::RegisterBenchmark(
                ("Rows/CopyRowsBottomUp/" + size + "/gap" + std::to_string(gap)).c_str(),
                [shape, gap](benchmark::State& s) { CopyRows(s, shape.width, shape.height, gap); })
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
            if (shape.width == 4096 && (gap == 0 || gap == 16 || gap == 3315))
                benchmark::RegisterBenchmark(
                    ("Rows/PlainMemcpyRows/" + size + "/gap" + std::to_string(gap)).c_str(),
                    [shape, gap](benchmark::State& s) {
                        PlainRows(s, shape.width, shape.height, gap);
                    })
                    ->UseRealTime()
                    ->Unit(benchmark::kMicrosecond);
        }
    }
}
