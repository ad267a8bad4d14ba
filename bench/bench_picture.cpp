// The exports end to end in both modes, and the floor under GetPicture: taking
// its blocks and touching each of their pages once.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_suite.h"
#include "host/exports.h"
#include "platform/platform.h"

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kInfoBlockSize = 1064;

size_t PixelBlockSize(const BenchInput& input) {
    return static_cast<size_t>((input.width + 3) & ~3u) * input.height;
}

void PictureMemory(benchmark::State& state, const BenchInput* input) {
    const auto* buf = reinterpret_cast<LPCSTR>(input->container.data());
    const auto len = static_cast<LONG_PTR>(input->container.size());
    for (auto _ : state) {
        HLOCAL info = nullptr, pixels = nullptr;
        if (GetPicture(buf, len, 1, &info, &pixels, nullptr, 0) != 0) {
            state.SkipWithError("GetPicture failed");
            break;
        }
        LocalFree(info);
        LocalFree(pixels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(input->expanded.size()));
}

void PictureFile(benchmark::State& state, const BenchInput* input) {
    for (auto _ : state) {
        HLOCAL info = nullptr, pixels = nullptr;
        if (GetPicture(input->path.c_str(), 0, 0, &info, &pixels, nullptr, 0) != 0) {
            state.SkipWithError("GetPicture failed");
            break;
        }
        LocalFree(info);
        LocalFree(pixels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(input->expanded.size()));
}

void InfoMemory(benchmark::State& state, const BenchInput* input) {
    const auto* buf = reinterpret_cast<LPCSTR>(input->container.data());
    const auto len = static_cast<LONG_PTR>(input->container.size());
    for (auto _ : state) {
        PictureInfo info;
        if (GetPictureInfo(buf, len, 1, &info) != 0) {
            state.SkipWithError("GetPictureInfo failed");
            break;
        }
        benchmark::DoNotOptimize(info);
    }
}

void InfoFile(benchmark::State& state, const BenchInput* input) {
    for (auto _ : state) {
        PictureInfo info;
        if (GetPictureInfo(input->path.c_str(), 0, 0, &info) != 0) {
            state.SkipWithError("GetPictureInfo failed");
            break;
        }
        benchmark::DoNotOptimize(info);
    }
}

void SupportedMemory(benchmark::State& state, const BenchInput* input) {
    // The host's copy of the first 2048 bytes.
    Bytes head(2048, 0);
    std::memcpy(head.data(), input->container.data(),
                std::min<size_t>(2048, input->container.size()));
    const auto dw = reinterpret_cast<ULONG_PTR>(head.data());
    for (auto _ : state) {
        if (IsSupported(input->path.c_str(), dw) != 1) {
            state.SkipWithError("IsSupported said no");
            break;
        }
    }
}

void SupportedFile(benchmark::State& state, const BenchInput* input) {
    for (auto _ : state) {
        if (IsSupported(input->path.c_str(), 0) != 1) {
            state.SkipWithError("IsSupported said no");
            break;
        }
    }
}

void TouchPages(void* block, size_t size) {
    auto* bytes = static_cast<volatile uint8_t*>(block);
    for (size_t at = 0; at < size; at += kPage) bytes[at] = 0;
    if (size) bytes[size - 1] = 0;
}

// What GetPicture in memory mode cannot avoid: its three blocks, each page
// faulted in once, and given back.
void Blocks(benchmark::State& state, const BenchInput* input) {
    const size_t expandedSize = input->expanded.size() + 1;
    const size_t pixelSize = PixelBlockSize(*input);
    for (auto _ : state) {
        HLOCAL expanded = LocalAlloc(LPTR, expandedSize);
        HLOCAL info = LocalAlloc(LPTR, kInfoBlockSize);
        HLOCAL pixels = LocalAlloc(LPTR, pixelSize);
        TouchPages(expanded, expandedSize);
        TouchPages(info, kInfoBlockSize);
        TouchPages(pixels, pixelSize);
        benchmark::ClobberMemory();
        LocalFree(expanded);
        LocalFree(info);
        LocalFree(pixels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(input->expanded.size()));
}

}  // namespace

void RegisterPictureBenchmarks(const std::vector<BenchInput>& inputs) {
    struct Family {
        const char* prefix;
        void (*run)(benchmark::State&, const BenchInput*);
    };
    static const Family kFamilies[] = {
        {"GetPicture/mem/", PictureMemory},
        {"GetPicture/file/", PictureFile},
        {"Blocks/", Blocks},
        {"GetPictureInfo/mem/", InfoMemory},
        {"GetPictureInfo/file/", InfoFile},
        {"IsSupported/mem/", SupportedMemory},
        {"IsSupported/file/", SupportedFile},
    };
    for (const BenchInput& input : inputs) {
        if (!input.picture) continue;
        for (const Family& family : kFamilies) {
            const BenchInput* in = &input;
            auto run = family.run;
            benchmark::RegisterBenchmark((family.prefix + input.name).c_str(),
                                         [in, run](benchmark::State& s) { run(s, in); })
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
}
