// What a thumbnail costs against the picture: tesmora_decode_scaled to fit
// 256 x 256 against tesmora_decode into RGB8 of the same file, on flat,
// photo-like and noise pictures of 640 x 480, 1920 x 1080 and 4096 x 4096
// drawn by testing/synth and written by tesmora_encode. The two are timed in
// alternation, each figure the fastest of its rounds, in one run.
//   tesmora_scaled_vs_full [--small] [ROUNDS]
//   tesmora_scaled_vs_full --once KIND WIDTH HEIGHT scaled|full [TIMES]
//       one call (or TIMES), for callgrind or perf
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tesmora/tesmora.h"
#include "testing/synth.h"

namespace {

using Clock = std::chrono::steady_clock;

// Carries one test picture from Make to the timers: the encoded file, its name for the printout
// and the thumbnail size to ask for. Main builds an Input, allocates output buffers to match its
// sizes, then passes both to Full and Scaled, which decode the same bytes and return seconds. The
// drawn pixels are not kept, so the decoded output is not compared with them.
struct Input {
    std::string name;
    uint32_t width, height, thumbWidth, thumbHeight;
    std::vector<uint8_t> file;
};

SynthKind KindOf(const char* kind) {
    // Any name but flat and photo falls through to noise, so a mistyped KIND after --once draws
    // noise too.
    return std::strcmp(kind, "flat") == 0 ? SynthKind::kFlat : std::strcmp(kind, "photo") == 0 ? SynthKind::kPhoto
                                                                                              : SynthKind::kRandom;
}

Input Make(const char* kind, uint32_t width, uint32_t height) {
    Input in;
    in.name = std::string(kind) + " " + std::to_string(width) + "x" + std::to_string(height);
    in.width = width;
    in.height = height;
    // Fits 256 x 256, the aspect kept, as a thumbnailer asks.
    in.thumbWidth = width >= height ? 256 : static_cast<uint32_t>(256ull * width / height);
    // The longer side becomes 256 and the other is rounded down: 1920 x 1080 gives 256 * 1080 /
    // 1920 = 144. The 256ull makes the product 64-bit, so a large side cannot wrap before the
    // division.
    in.thumbHeight = width >= height ? static_cast<uint32_t>(256ull * height / width) : 256;
    const SynthPicture p = MakeSynthPicture(KindOf(kind), width, height, 7);
    size_t bound = 0;
    if (tesmora_encode_bound(width, height, &bound) != TESMORA_OK) std::abort();
    in.file.resize(bound);
    size_t written = 0;
    if (tesmora_encode(p.pixels.data(), p.pixels.size(), width, height, 0, p.palette.data(), in.file.data(),
                       in.file.size(), &written) != TESMORA_OK)
        std::abort();
    // Cut from the bound to the bytes really written, since file.size() is both the length given
    // to the decoders and the figure in the table.
    in.file.resize(written);
    return in;
}

// The caller owns the buffer and has sized it beforehand, so its allocation stays off the clock. A
// failed decode aborts, so it cannot pass for a fast one.
double Full(const Input& in, std::vector<uint8_t>& out) {
    const auto t = Clock::now();
    if (tesmora_decode(in.file.data(), in.file.size(), nullptr, TESMORA_FORMAT_RGB8, 0, 0, out.data(), out.size(),
                       nullptr) != TESMORA_OK)
        std::abort();
    return std::chrono::duration<double>(Clock::now() - t).count();
}

double Scaled(const Input& in, std::vector<uint8_t>& out) {
    const auto t = Clock::now();
    if (tesmora_decode_scaled(in.file.data(), in.file.size(), nullptr, TESMORA_FORMAT_RGB8, in.thumbWidth,
                              in.thumbHeight, 0, out.data(), out.size(), nullptr) != TESMORA_OK)
        std::abort();
    return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 6 || argc == 7) && std::strcmp(argv[1], "--once") == 0) {
        const Input in = Make(argv[2], static_cast<uint32_t>(std::atoi(argv[3])), static_cast<uint32_t>(std::atoi(argv[4])));
        const bool scaled = std::strcmp(argv[5], "scaled") == 0;
        // Three bytes a pixel with no row padding; size_t comes first so that the whole product is
        // computed in that type.
        std::vector<uint8_t> out(scaled ? size_t{in.thumbWidth} * in.thumbHeight * 3 : size_t{in.width} * in.height * 3);
        const int times = argc == 7 ? std::atoi(argv[6]) : 1;
        double best = 1e9;
        for (int i = 0; i < times; ++i) {
            const double t = scaled ? Scaled(in, out) : Full(in, out);
            if (t < best) best = t;
        }
        std::printf("%s %s: %.3f ms\n", in.name.c_str(), argv[5], 1e3 * best);
        return 0;
    }
    bool small = false;
    // Zero means no count was given, and main then works one out for each picture.
    int rounds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) small = true;
        else rounds = std::atoi(argv[i]);
    }
    const uint32_t sizes[][2] = {{640, 480}, {1920, 1080}, {4096, 4096}};
    std::printf("| picture | file bytes | thumbnail | decode RGB8 ms | decode_scaled ms | scaled / full |\n");
    std::printf("|---|---:|---|---:|---:|---:|\n");
    for (const char* kind : {"flat", "photo", "noise"}) {
        for (const auto& s : sizes) {
            // An eighth of each side: 80 x 60, 240 x 135 and 512 x 512.
            const Input in = small ? Make(kind, s[0] / 8, s[1] / 8) : Make(kind, s[0], s[1]);
            std::vector<uint8_t> full(size_t{in.width} * in.height * 3), thumb(size_t{in.thumbWidth} * in.thumbHeight * 3);
            // This first pair warms up and gives the estimate for the round count; it does not
            // enter the best times.
            const double once = Full(in, full) + Scaled(in, thumb);
            // About one second of pairs, plus three so that slow pictures still get several: 0.25
            // s a pair gives 4 + 3 = 7. The 1e-6 floor prevents division by zero and keeps the
            // count within int.
            const int n = rounds > 0 ? rounds : static_cast<int>(1.0 / (once > 1e-6 ? once : 1e-6)) + 3;
            double bestFull = 1e9, bestScaled = 1e9;
            for (int r = 0; r < n; ++r) {
                const double f = Full(in, full), t = Scaled(in, thumb);
                if (f < bestFull) bestFull = f;
                if (t < bestScaled) bestScaled = t;
            }
            std::printf("| %s | %zu | %ux%u | %.3f | %.3f | %.2f |\n", in.name.c_str(), in.file.size(), in.thumbWidth,
                        in.thumbHeight, bestFull * 1e3, bestScaled * 1e3, bestScaled / bestFull);
        }
    }
    return 0;
}
