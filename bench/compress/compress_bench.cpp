// LzssCompress on GRP images we draw ourselves: MB/s of input, the stream size,
// and mscompress's size for the same bytes (its speed too, as a whole process).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "encode/grp_write.h"
#include "decode/lzss.h"
#include "encode/lzss_compress.h"
#include "testing/synth.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One image with all that both benchmarks need. They receive its address, so it must not move once
// they are registered.
struct Payload {
    std::string name;
    Bytes image;
    std::string file;       // the image on disk, for mscompress
    long mscompressSize;    // its container size, or -1 when mscompress is missing
};

// Set in main before the first MakePayload, which puts its files here, and deleted after the run.
std::string g_dir;

// Opening at the end makes the first position the file's length; a file that can't be opened gives
// -1.
long FileSize(const std::string& path) {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    return f ? static_cast<long>(f.tellg()) : -1;
}

// Draws the picture from a fixed seed, so the same kind and size give the same input on each run,
// then compresses it once with mscompress to learn the size to compare with.
Payload MakePayload(const char* kindName, SynthKind kind, uint32_t w, uint32_t h) {
    Payload p;
    p.name = std::string(kindName) + "/" + std::to_string(w) + "x" + std::to_string(h);
    const SynthPicture pic = MakeSynthPicture(kind, w, h, 1234);
    if (!WriteGrpImage(pic.palette.data(), w, h, pic.pixels.data(), pic.pixels.size(), &p.image)) std::abort();
    p.file = g_dir + "/" + kindName + "-" + std::to_string(w) + "x" + std::to_string(h);
    // The stream is a temporary, closed at the end of this statement, so the whole image is on
    // disk before mscompress opens it.
    std::ofstream(p.file, std::ios::binary)
        .write(reinterpret_cast<const char*>(p.image.data()), static_cast<std::streamsize>(p.image.size()));
    const std::string command = "mscompress '" + p.file + "' >/dev/null 2>&1";
    // The result is looked for beside the input, with an underscore added to the name. A missing
    // program makes the shell return non-zero, which gives -1.
    p.mscompressSize = std::system(command.c_str()) == 0 ? FileSize(p.file + "_") : -1;
    return p;
}

// The stream must expand back to the image before its size means anything.
void CheckRoundTrip(const Payload& p, const Bytes& stream, benchmark::State& state) {
    // The buffer has exactly the image's size, and both the returned count and the bytes must
    // match.
    Bytes out(p.image.size());
    if (LzssExpand(stream.data(), stream.size(), out.data(), out.size()) != out.size() || out != p.image)
        state.SkipWithError("stream does not expand to its input");
}

void BM_LzssCompress(benchmark::State& state, const Payload* p) {
    Bytes stream;
    for (auto _ : state) {
        if (!LzssCompress(p->image.data(), p->image.size(), &stream)) state.SkipWithError("out of memory");
        benchmark::DoNotOptimize(stream.data());
    }
    CheckRoundTrip(*p, stream, state);
    // mscompress's figure is a whole file, so the 14 header bytes are added to make the two
    // comparable: a stream of 100000 bytes counts as 100014.
    const double ours = static_cast<double>(stream.size() + 14);  // with the container header
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p->image.size()));
    state.counters["input"] = static_cast<double>(p->image.size());
    state.counters["ours"] = ours;
    state.counters["mscompress"] = static_cast<double>(p->mscompressSize);
    // Below 1, our container is the smaller. Without an mscompress size the counter is left out.
    if (p->mscompressSize > 0) state.counters["ours/mscompress"] = ours / static_cast<double>(p->mscompressSize);
}

// The baseline for speed: mscompress as a whole process (start-up included).
void BM_Mscompress(benchmark::State& state, const Payload* p) {
    if (p->mscompressSize < 0) {
        state.SkipWithError("mscompress not installed");
        return;
    }
    // The output of the run before is removed first, so each iteration writes a new file. The
    // shell and rm are therefore part of the measured time.
    const std::string command = "rm -f '" + p->file + "_' && mscompress '" + p->file + "' >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("mscompress failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p->image.size()));
}

}  // namespace

int main(int argc, char** argv) {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/tesmora-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    g_dir = dir;
    static std::vector<Payload> payloads;
    const struct {
        const char* name;
        SynthKind kind;
    } kinds[] = {{"anime", SynthKind::kAnime}, {"photo", SynthKind::kPhoto}, {"random", SynthKind::kRandom}};
    const uint32_t sizes[][2] = {{640, 480}, {800, 600}};
    // Three kinds in two sizes make 6.
    payloads.reserve(6);
    for (const auto& k : kinds)
        for (const auto& s : sizes) payloads.push_back(MakePayload(k.name, k.kind, s[0], s[1]));
    // Addresses are taken only now that the vector is full, since a later push_back could move its
    // elements.
    for (const Payload& p : payloads) {
        benchmark::RegisterBenchmark(("LzssCompress/" + p.name).c_str(), BM_LzssCompress, &p)->Unit(benchmark::kMillisecond);
        // The work happens in child processes, whose time this process's CPU clock doesn't show,
        // hence wall time.
        benchmark::RegisterBenchmark(("Mscompress/" + p.name).c_str(), BM_Mscompress, &p)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The directory can go only after the run, because BM_Mscompress reads the images and writes
    // beside them.
    std::system(("rm -rf '" + g_dir + "'").c_str());
    return 0;
}
