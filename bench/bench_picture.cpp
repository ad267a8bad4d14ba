// The exports end to end in both modes, GetPicture also as it was before
// (bench/baseline), and the floor under each: taking the blocks it holds and
// touching each of their pages once. The library's decode into a caller's
// buffer in each format.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/baseline/baseline.h"
#include "bench/bench_suite.h"
#include "host/exports.h"
#include "platform/platform.h"
#include "tesmora/tesmora.h"

namespace {

constexpr size_t kPage = 4096;
// The size of the info block in the two floor measurements; they are a true floor only while it
// matches what GetPicture hands over.
constexpr size_t kInfoBlockSize = 1064;

// Each row is rounded up to four bytes, so 99x75 takes 100 * 75 = 7500 bytes. The cast comes
// before the multiplication so that the product is formed in size_t and not in 32 bits.
size_t PixelBlockSize(const BenchInput& input) {
    return static_cast<size_t>((input.width + 3) & ~3u) * input.height;
}

using GetPictureFunction = int (*)(LPCSTR, LONG_PTR, unsigned int, HLOCAL*, HLOCAL*);

// Fixes the last two arguments, so that today's GetPicture has the same signature as the baseline
// and both run through the same timing loops.
int Now(LPCSTR buf, LONG_PTR len, unsigned int flag, HLOCAL* info, HLOCAL* pixels) {
    return GetPicture(buf, len, flag, info, pixels, nullptr, 0);
}

// Flag 1 marks `buf` as the container itself and `len` as its size. Both blocks are released
// inside the loop, so their allocation and release are part of the time, just as they are in
// Blocks.
void PictureMemory(benchmark::State& state, const BenchInput* input, GetPictureFunction get) {
    const auto* buf = reinterpret_cast<LPCSTR>(input->container.data());
    const auto len = static_cast<LONG_PTR>(input->container.size());
    for (auto _ : state) {
        HLOCAL info = nullptr, pixels = nullptr;
        if (get(buf, len, 1, &info, &pixels) != 0) {
            // SkipWithError only marks the run as failed and does not leave the loop, hence the
            // break after it.
            state.SkipWithError("GetPicture failed");
            break;
        }
        LocalFree(info);
        LocalFree(pixels);
    }
    // The rate counts the whole expanded image, including the 781 bytes in front of the pixels, so
    // it compares directly with the expander benchmarks.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(input->expanded.size()));
}

// With flag 0 the first argument is a path and the length is 0, so reaching the file is part of
// every iteration.
void PictureFile(benchmark::State& state, const BenchInput* input, GetPictureFunction get) {
    for (auto _ : state) {
        HLOCAL info = nullptr, pixels = nullptr;
        if (get(input->path.c_str(), 0, 0, &info, &pixels) != 0) {
            state.SkipWithError("GetPicture failed");
            break;
        }
        LocalFree(info);
        LocalFree(pixels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(input->expanded.size()));
}

// The result goes into a struct on the stack, so there is nothing to free. No byte rate is set,
// and the figure is time per call only.
void InfoMemory(benchmark::State& state, const BenchInput* input) {
    const auto* buf = reinterpret_cast<LPCSTR>(input->container.data());
    const auto len = static_cast<LONG_PTR>(input->container.size());
    for (auto _ : state) {
        PictureInfo info;
        if (GetPictureInfo(buf, len, 1, &info) != 0) {
            state.SkipWithError("GetPictureInfo failed");
            break;
        }
        // Marks the filled struct as used, since nothing else reads it.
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
    // A container shorter than 2048 bytes is copied whole and the rest of `head` stays zero, so
    // the copy never reads past its end.
    std::memcpy(head.data(), input->container.data(),
                std::min<size_t>(2048, input->container.size()));
    // The address travels as an integer, which does not keep the buffer alive; `head` has to
    // outlast the loop.
    const auto dw = reinterpret_cast<ULONG_PTR>(head.data());
    for (auto _ : state) {
        if (IsSupported(input->path.c_str(), dw) != 1) {
            state.SkipWithError("IsSupported said no");
            break;
        }
    }
}

// Passes 0 where SupportedMemory passes the address of the head, so the path is all the call has
// to go by.
void SupportedFile(benchmark::State& state, const BenchInput* input) {
    for (auto _ : state) {
        if (IsSupported(input->path.c_str(), 0) != 1) {
            state.SkipWithError("IsSupported said no");
            break;
        }
    }
}

// The pointer is volatile so that the compiler keeps these otherwise useless writes.
void TouchPages(void* block, size_t size) {
    auto* bytes = static_cast<volatile uint8_t*>(block);
    for (size_t at = 0; at < size; at += kPage) bytes[at] = 0;
    // Steps of a page can miss the last page when the block does not start on a page boundary. A
    // block of 100 bytes starting 4090 bytes into a page is touched by the loop only at offset 0,
    // while its byte 99 lies in the next page. The test keeps size - 1 from wrapping around for an
    // empty block.
    if (size) bytes[size - 1] = 0;
}

// What GetPicture in memory mode cannot avoid: the two blocks it hands
// over, each page faulted in once, and given back.
void Blocks(benchmark::State& state, const BenchInput* input) {
    const size_t pixelSize = PixelBlockSize(*input);
    for (auto _ : state) {
        // Allocation, touching and release are all inside the timed loop, as they are for
        // GetPicture.
        HLOCAL info = LocalAlloc(LPTR, kInfoBlockSize);
        HLOCAL pixels = LocalAlloc(LPTR, pixelSize);
        TouchPages(info, kInfoBlockSize);
        TouchPages(pixels, pixelSize);
        benchmark::ClobberMemory();
        LocalFree(info);
        LocalFree(pixels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(input->expanded.size()));
}

// The same for GetPicture as it was: also the whole expanded image.
void BlocksBefore(benchmark::State& state, const BenchInput* input) {
    const size_t expandedSize = input->expanded.size() + 1;
    const size_t pixelSize = PixelBlockSize(*input);
    for (auto _ : state) {
        // All three blocks are held together before any is freed, so none can reuse the memory of
        // another and each pays for its own pages.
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

// tesmora_decode into a buffer of the caller's, kept from one call to the next.
void LibraryDecode(benchmark::State& state, const BenchInput* input, tesmora_format format) {
    // struct_size is set before the first call, so the library is told how large the caller's
    // struct is.
    tesmora_info info{};
    info.struct_size = sizeof info;
    size_t size = 0;
    // Reading the header and asking for the size are done once, outside the timing; the size found
    // here serves both as the allocation and as the limit given to every decode.
    if (tesmora_read_info(input->container.data(), input->container.size(), nullptr, &info) != TESMORA_OK ||
        tesmora_decoded_size(&info, format, 0, &size) != TESMORA_OK) {
        state.SkipWithError("the library declines the picture");
        return;
    }
    // Filling the buffer with zeros touches its pages before the loop starts, so unlike the
    // GetPicture runs this one times neither allocation nor first page faults.
    Bytes out(size, 0);
    for (auto _ : state) {
        if (tesmora_decode(input->container.data(), input->container.size(), nullptr, format, 0, 0, out.data(), size,
                           &info) != TESMORA_OK) {
            state.SkipWithError("tesmora_decode failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    // Only the index format can be compared directly with the expanded image, as the other two
    // hold colours. One memcmp is enough because the rows are expected top-down and without
    // padding, the way they lie from offset 781 on.
    if (format == TESMORA_FORMAT_INDEX8 && std::memcmp(out.data(), input->expanded.data() + 781, size) != 0)
        state.SkipWithError("tesmora_decode gives other indices");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(input->expanded.size()));
}

}  // namespace

void RegisterPictureBenchmarks(const std::vector<BenchInput>& inputs) {
    struct Family {
        const char* prefix;
        void (*run)(benchmark::State&, const BenchInput*);
    };
    // Lambdas without captures convert to plain function pointers, so functions that need a
    // further argument fit the same table as those that take only the state and the input.
    static const Family kFamilies[] = {
        {"GetPicture/mem/", [](benchmark::State& s, const BenchInput* in) { PictureMemory(s, in, Now); }},
        {"GetPicture/file/", [](benchmark::State& s, const BenchInput* in) { PictureFile(s, in, Now); }},
        {"Before/GetPicture/mem/",
         [](benchmark::State& s, const BenchInput* in) { PictureMemory(s, in, baseline::GetPicture); }},
        {"Before/GetPicture/file/",
         [](benchmark::State& s, const BenchInput* in) { PictureFile(s, in, baseline::GetPicture); }},
        {"Blocks/", Blocks},
        {"Before/Blocks/", BlocksBefore},
        {"Decode/index8/", [](benchmark::State& s, const BenchInput* in) { LibraryDecode(s, in, TESMORA_FORMAT_INDEX8); }},
        {"Decode/rgb8/", [](benchmark::State& s, const BenchInput* in) { LibraryDecode(s, in, TESMORA_FORMAT_RGB8); }},
        {"Decode/rgba8/", [](benchmark::State& s, const BenchInput* in) { LibraryDecode(s, in, TESMORA_FORMAT_RGBA8); }},
        {"GetPictureInfo/mem/", InfoMemory},
        {"GetPictureInfo/file/", InfoFile},
        {"IsSupported/mem/", SupportedMemory},
        {"IsSupported/file/", SupportedFile},
    };
    for (const BenchInput& input : inputs) {
        // Crafted streams have neither a picture nor a file, and every family here needs at least
        // one of them.
        if (!input.picture) continue;
        for (const Family& family : kFamilies) {
            // The lambda captures the pointer and the function by value because it runs long after
            // this loop has ended; the input itself must still be in place then. The registered
            // name is prefix plus input name, such as "Decode/rgb8/photo/640x480".
            const BenchInput* in = &input;
            auto run = family.run;
            benchmark::RegisterBenchmark((family.prefix + input.name).c_str(),
                                         [in, run](benchmark::State& s) { run(s, in); })
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
}
