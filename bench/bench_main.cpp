// Builds the inputs (fixed seeds), checks every decoder on them, registers the
// benchmark families and prints the ratio tables after the run.
//   tesmora_bench [--small] [benchmark flags]
// --small: tiny pictures and streams, for a smoke run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_suite.h"
#include "host/exports.h"
#include "decode/lzss.h"
#include "bench/mspack_memory.h"
#include "platform/platform.h"
#include "testing/reference_lzss.h"

namespace {

// Status 2 sets a failed setup or check apart from the 1 that main returns for an unknown flag.
// Since it does not return, callers need no error path of their own.
[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(2);
}

// Every decoder must give the expected bytes before any of them is timed.
void Check(const BenchInput& input) {
    const size_t count = input.expanded.size();
    Bytes out(count + 1, 0);
    // Both the count and the bytes must match. For a picture this proves the round trip, as
    // `expanded` existed before it was compressed; for a crafted stream `expanded` came from this
    // same reference, so the checks that follow are the telling ones.
    if (ReferenceLzssExpand(StreamOf(input.container), StreamLengthOf(input.container), out.data(),
                            count) != count ||
        std::memcmp(out.data(), input.expanded.data(), count) != 0)
        Fail(input.name + ": the reference expander does not give the picture back");
    // Clears the reference's result, which would otherwise let an expander that writes nothing
    // pass the comparison.
    std::fill(out.begin(), out.end(), 0);
    if (LzssExpand(StreamOf(input.container), StreamLengthOf(input.container), out.data(), count) !=
            count ||
        std::memcmp(out.data(), input.expanded.data(), count) != 0)
        Fail(input.name + ": LzssExpand differs from the expected bytes");
    if (!input.readsUnwritten) {
        // Crafted streams may run a few bytes past their count; libmspack expands them all.
        Bytes classic(count + 4096, 0);
        // A larger result is accepted, and only a shortfall or a difference within the first
        // `count` bytes fails.
        if (MspackExpand(input.container.data(), input.container.size(), classic.data(),
                         classic.size()) < count ||
            std::memcmp(classic.data(), input.expanded.data(), count) != 0)
            Fail(input.name + ": libmspack differs from the expected bytes");
    }
    // Crafted streams hold no picture and have no file, so GetPicture is not tried on them.
    if (!input.picture) return;
    // Rows in the pixel block are padded to a multiple of four bytes: a width of 99 gives 102 & ~3
    // = 100.
    const size_t stride = (input.width + 3) & ~3u;
    // Mode 0 passes a file path with length 0 and flag 0, mode 1 the container in memory with its
    // size and flag 1. Both must give the same rows.
    for (int mode = 0; mode < 2; ++mode) {
        HLOCAL info = nullptr, pixels = nullptr;
        int result = mode ? GetPicture(reinterpret_cast<LPCSTR>(input.container.data()),
                                       static_cast<LONG_PTR>(input.container.size()), 1, &info,
                                       &pixels, nullptr, 0)
                          : GetPicture(input.path.c_str(), 0, 0, &info, &pixels, nullptr, 0);
        if (result != 0) Fail(input.name + ": GetPicture failed");
        const auto* block = static_cast<const uint8_t*>(pixels);
        // The block is bottom-up while the expanded image is top-down with its pixels from offset
        // 781 on. For 99x75, picture row 0 is expected at 74 * 100 = 7400 in the block. Only
        // `width` bytes are compared, so the padding may hold anything.
        for (uint32_t row = 0; row < input.height; ++row)
            if (std::memcmp(block + static_cast<size_t>(input.height - 1 - row) * stride,
                            input.expanded.data() + 781 + static_cast<size_t>(row) * input.width,
                            input.width) != 0)
                Fail(input.name + ": GetPicture rows differ");
        LocalFree(info);
        LocalFree(pixels);
    }
}

// A crafted stream behind a header of its own, so the container readers take it.
Bytes ContainerOf(const Bytes& stream, size_t expandedLength) {
    // Ten fixed bytes and a four-byte length, lowest byte first, make up the 14 that StreamOf
    // skips. A length of 8192 is stored as 00 20 00 00.
    Bytes container = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A', 0};
    for (int i = 0; i < 4; ++i)
        container.push_back(static_cast<uint8_t>(expandedLength >> (8 * i)));
    container.insert(container.end(), stream.begin(), stream.end());
    return container;
}

// Pictures are generated first, then compressed, then joined by the crafted streams; the files are
// written last, once every container exists.
std::vector<BenchInput> MakeInputs(bool small, const std::string& fileDir) {
    struct Size {
        uint32_t width, height;
    };
    // The width of 99 is the one here that is not a multiple of four, so the small run is the one
    // that exercises row padding.
    const std::vector<Size> sizes = small ? std::vector<Size>{{64, 48}, {99, 75}}
                                          : std::vector<Size>{{640, 480}, {800, 600}, {4096, 4096}};
    std::vector<BenchInput> inputs;
    for (Size size : sizes) {
        for (PictureKind kind : {PictureKind::kAnime, PictureKind::kPhoto, PictureKind::kRandom}) {
            BenchInput in;
            in.name = std::string(PictureKindName(kind)) + "/" + std::to_string(size.width) + "x" +
                      std::to_string(size.height);
            in.expanded = BenchPicture(kind, size.width, size.height);
            in.readsUnwritten = false;
            in.picture = true;
            in.width = size.width;
            in.height = size.height;
            inputs.push_back(std::move(in));
        }
    }
    // The large pictures take a while to compress: a few at a time.
    for (size_t first = 0; first < inputs.size(); first += 3) {
        // The tasks hold references into `inputs`, so the vector must not grow while they run.
        // Each one reads only its own `expanded`, and the results are stored from this thread;
        // waiting for all of them here keeps at most three running.
        std::vector<std::future<Bytes>> running;
        for (size_t i = first; i < inputs.size() && i < first + 3; ++i)
            running.push_back(
                std::async(std::launch::async, CompressToSzdd, std::cref(inputs[i].expanded)));
        for (size_t i = first; i < inputs.size() && i < first + 3; ++i)
            inputs[i].container = running[i - first].get();
    }
    for (CraftedStream& crafted : MakeCraftedStreams(small ? 8192 : 1 << 20)) {
        BenchInput in;
        in.name = "crafted/" + crafted.name;
        in.container = ContainerOf(crafted.stream, crafted.outputCount);
        in.expanded.resize(crafted.outputCount);
        // No source picture exists for these streams, so the reference expander defines the
        // expected bytes.
        ReferenceLzssExpand(crafted.stream.data(), crafted.stream.size(), in.expanded.data(),
                            crafted.outputCount);
        in.readsUnwritten = crafted.readsUnwritten;
        in.picture = false;
        inputs.push_back(std::move(in));
    }
    for (BenchInput& in : inputs) {
        if (!in.picture) continue;
        std::string file = in.name;
        for (char& c : file)
            if (c == '/') c = '_';
        // The slashes are replaced because they would name subfolders that do not exist:
        // "photo/640x480" becomes "photo_640x480.grp".
        in.path = fileDir + "/" + file + ".grp";
        std::ofstream out(in.path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(in.container.data()),
                  static_cast<std::streamsize>(in.container.size()));
        if (!out) Fail("cannot write " + in.path);
    }
    return inputs;
}

}  // namespace

// The order matters: flags are settled before the costly inputs are built, and all inputs are
// checked before any benchmark is registered. `inputs` lives to the end because the registered
// benchmarks point into it.
int main(int argc, char** argv) {
    bool small = false;
    std::vector<char*> args;
    bool repetitionsGiven = false, interleavingGiven = false, aggregatesGiven = false;
    for (int i = 0; i < argc; ++i) {
        // Kept out of `args`, since the benchmark library would report it as unrecognized.
        if (std::strcmp(argv[i], "--small") == 0) {
            small = true;
            continue;
        }
        // The lengths stop just before the "=", so a flag counts as given whatever its value, and
        // the default is then not added.
        repetitionsGiven |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
        interleavingGiven |=
            std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
        aggregatesGiven |= std::strncmp(argv[i], "--benchmark_report_aggregates_only", 34) == 0;
        args.push_back(argv[i]);
    }
    // Defaults: medians of several interleaved repetitions.
    std::string repetitions = "--benchmark_repetitions=5",
                interleaving = "--benchmark_enable_random_interleaving=true",
                aggregates = "--benchmark_report_aggregates_only=true";
    // The library takes writable char pointers, so these point into the strings above, which must
    // outlive the Initialize call.
    if (!repetitionsGiven) args.push_back(&repetitions[0]);
    if (!interleavingGiven) args.push_back(&interleaving[0]);
    if (!aggregatesGiven) args.push_back(&aggregates[0]);
    int count = static_cast<int>(args.size());
    // Initialize removes the flags it knows and lowers `count`; what is left beyond the program
    // name is an error. This happens before the temporary folder is made, so nothing needs
    // clearing up on that return.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

    // mkdtemp replaces the six X characters in place, which is why this is a writable array and
    // not a pointer to a literal.
    char fileDir[] = "/tmp/tesmora-bench-XXXXXX";
    if (mkdtemp(fileDir) == nullptr) Fail("cannot make a temporary folder");
    const std::vector<BenchInput> inputs = MakeInputs(small, fileDir);
    for (const BenchInput& in : inputs) Check(in);

    RegisterExpandBenchmarks(inputs);
    RegisterPictureBenchmarks(inputs);
    RegisterRowBenchmarks(small);
    RegisterPixelBenchmarks(inputs);
    std::unique_ptr<benchmark::BenchmarkReporter> reporter(MakeRecordingReporter());
    benchmark::RunSpecifiedBenchmarks(reporter.get());
    PrintRatios(inputs, small);

    // The files go first because rmdir removes only an empty folder. Crafted inputs have an empty
    // path and are passed over.
    for (const BenchInput& in : inputs)
        if (!in.path.empty()) std::remove(in.path.c_str());
    rmdir(fileDir);
    benchmark::Shutdown();
    return 0;
}
