// The pixel writer and the expander against themselves as they were
// (bench/baseline/was.h), timed in pairs: each pair runs the new code and
// then the old on the same input and the same window, back to back, so that
// a machine whose load drifts moves both alike. Prints the median time of
// each, the median of the pairs' ratios, the fastest old over the fastest new,
// and each format's median time over RGBA8's in the same layout.
//   tesmora_pixel_pairs [PAIRS] [KIND...]   (PAIRS default 31; kinds anime photo random)
// Sizes 640x480 and 4096x4096; --small: 64x48 and 99x75, 3 pairs (a smoke run).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/baseline/was.h"
#include "bench/bench_data.h"
#include "decode/szdd.h"
#include "decode/verdict.h"
#include "testing/stream_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Layout {
    const char* name;
    tesmora_format format;
    bool bottomUp;
    bool padded;  // rows rounded up to 4 bytes and 4 more, never contiguous
};

constexpr Layout kLayouts[] = {
    {"index8", TESMORA_FORMAT_INDEX8, false, false}, {"rgb8", TESMORA_FORMAT_RGB8, false, false},
    {"rgba8", TESMORA_FORMAT_RGBA8, false, false},   {"index8-bu", TESMORA_FORMAT_INDEX8, true, true},
    {"rgb8-bu", TESMORA_FORMAT_RGB8, true, true},     {"rgba8-bu", TESMORA_FORMAT_RGBA8, true, true},
};

struct Pairs {
    double now, was, ratio;  // medians: seconds, seconds, was / now
    double best;             // the fastest was over the fastest now
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class Now, class Was>
Pairs TimePairs(int pairs, size_t bytes, Now now, Was was) {
    // Enough calls a sample to last about a millisecond.
    const int calls = static_cast<int>(std::max<size_t>(1, (1u << 20) / std::max<size_t>(bytes, 1)));
    now();
    was();
    std::vector<double> a, b, r;
    for (int p = 0; p < pairs; ++p) {
        const auto t0 = Clock::now();
        for (int i = 0; i < calls; ++i) now();
        const auto t1 = Clock::now();
        for (int i = 0; i < calls; ++i) was();
        const auto t2 = Clock::now();
        a.push_back(std::chrono::duration<double>(t1 - t0).count() / calls);
        b.push_back(std::chrono::duration<double>(t2 - t1).count() / calls);
        r.push_back(b.back() / a.back());
    }
    return {Median(a), Median(b), Median(r), *std::min_element(b.begin(), b.end()) / *std::min_element(a.begin(), a.end())};
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "pixel_pairs: %s\n", what.c_str());
    std::exit(1);
}

void Picture(PictureKind kind, uint32_t width, uint32_t height, int pairs) {
    const Bytes expanded = BenchPicture(kind, width, height);
    const Bytes container = CompressToSzdd(expanded);
    SzddContainer szdd{};
    GrpPicture picture{};
    if (!ReadSzddContainer(container.data(), container.size(), &szdd) || CheckGrpPicture(szdd, &picture) != TESMORA_OK)
        Fail("the picture is not accepted");
    const std::string name = std::string(PictureKindName(kind)) + "/" + std::to_string(width) + "x" +
                             std::to_string(height);
    Bytes window(kLzssStagedWindowSize);
    std::vector<Pairs> results;
    for (const Layout& layout : kLayouts) {
        const size_t bytes = BytesPerPixel(layout.format);
        const size_t row = size_t{width} * bytes;
        const size_t stride = layout.padded ? ((row + 3) & ~size_t{3}) + 4 : row;
        Bytes a(stride * height), b(stride * height);
        const PixelTarget ta{a.data(), stride, layout.bottomUp, layout.format, true};
        const PixelTarget tb{b.data(), stride, layout.bottomUp, layout.format, true};
        results.push_back(TimePairs(
            pairs, a.size(), [&] { DecodeGrpPixels(szdd, picture, ta, window.data()); },
            [&] { was::DecodeGrpPixels(szdd, picture, tb, window.data()); }));
        if (a != b) Fail(name + " " + layout.name + ": the pixels differ from the old writer's");
    }
    for (size_t i = 0; i < results.size(); ++i) {
        const size_t rgba = kLayouts[i].bottomUp ? 5 : 2;
        std::printf("| %s | %s | %.0f | %.0f | %.3f | %.3f | %.3f | %.3f |\n", name.c_str(), kLayouts[i].name,
                    results[i].now * 1e6, results[i].was * 1e6, results[i].ratio, results[i].best,
                    results[i].now / results[rgba].now, results[i].was / results[rgba].was);
    }
    Bytes out(expanded.size() + 1), old(expanded.size() + 1);
    const Pairs e = TimePairs(
        pairs, expanded.size(),
        [&] { LzssExpand(StreamOf(container), StreamLengthOf(container), out.data(), expanded.size()); },
        [&] { was::LzssExpand(StreamOf(container), StreamLengthOf(container), old.data(), expanded.size()); });
    if (out != old) Fail(name + ": LzssExpand differs from the old one");
    std::printf("| %s | LzssExpand | %.0f | %.0f | %.3f | %.3f | | |\n", name.c_str(), e.now * 1e6, e.was * 1e6, e.ratio,
                e.best);
}

// Fills of 18 one after another, and the same tokens copied from far back.
void Crafted(size_t count, int pairs) {
    for (int far = 0; far < 2; ++far) {
        StreamBuilder b;
        uint32_t seed = 1;
        for (int i = 0; i < 4096; ++i) b.Literal(static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16));
        while (b.produced < count) b.Match(far ? 4000 : 1, 18);
        Bytes out(count + 1), old(count + 1);
        const Pairs e = TimePairs(
            pairs, count, [&] { LzssExpand(b.bytes.data(), b.bytes.size(), out.data(), count); },
            [&] { was::LzssExpand(b.bytes.data(), b.bytes.size(), old.data(), count); });
        if (out != old) Fail("a crafted stream expands differently");
        std::printf("| crafted/%s %zu KiB | LzssExpand | %.0f | %.0f | %.3f | %.3f | | |\n", far ? "far18" : "fill18",
                    count >> 10, e.now * 1e6, e.was * 1e6, e.ratio, e.best);
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool small = false;
    int pairs = 31;
    std::vector<PictureKind> kinds;
    for (int i = 1; i < argc; ++i) {
        PictureKind kind;
        if (std::strcmp(argv[i], "--small") == 0)
            small = true;
        else if (ParsePictureKind(argv[i], &kind))
            kinds.push_back(kind);
        else if (std::atoi(argv[i]) > 0)
            pairs = std::atoi(argv[i]);
        else
            Fail(std::string("unknown argument ") + argv[i]);
    }
    if (small) pairs = 3;
    if (kinds.empty()) kinds = {PictureKind::kAnime, PictureKind::kPhoto, PictureKind::kRandom};
    std::printf("| picture | layout | now us | was us | x was | x was (fastest) | now/rgba8 | was/rgba8 |\n"
                "|---|---|---:|---:|---:|---:|---:|---:|\n");
    const uint32_t sizes[2][2] = {{small ? 64u : 640u, small ? 48u : 480u}, {small ? 99u : 4096u, small ? 75u : 4096u}};
    for (const auto& size : sizes)
        for (PictureKind kind : kinds) Picture(kind, size[0], size[1], pairs);
    Crafted(small ? 16 << 10 : 1 << 20, pairs);
    if (!small) Crafted(16 << 20, pairs);
    return 0;
}
