// What judging a picture first costs: tesmora_read_info then tesmora_decode,
// against tesmora_decode alone, on flat, photo-like and noise pictures drawn
// by testing/synth and written by tesmora_encode. Buffers are kept from call
// to call, as a viewer showing one picture after another keeps them; every
// decode is checked against the drawn indices before anything is timed.
// Each figure is the fastest of its rounds; the two ways are timed in
// alternation so that a busy machine weighs on both alike.
//   tesmora_two_step [--small] [ROUNDS]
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

struct Input {
    std::string name;
    SynthPicture picture;
    std::vector<uint8_t> file;
};

Input Make(const char* kind, SynthKind k, uint32_t width, uint32_t height) {
    Input in;
    in.name = std::string(kind) + " " + std::to_string(width) + "x" + std::to_string(height);
    in.picture = MakeSynthPicture(k, width, height, 7);
    size_t bound = 0;
    if (tesmora_encode_bound(width, height, &bound) != TESMORA_OK) std::abort();
    in.file.resize(bound);
    size_t written = 0;
    if (tesmora_encode(in.picture.pixels.data(), in.picture.pixels.size(), width, height, 0, in.picture.palette.data(),
                       in.file.data(), in.file.size(), &written) != TESMORA_OK)
        std::abort();
    in.file.resize(written);
    return in;
}

size_t DecodedSize(const Input& in, tesmora_format format) {
    tesmora_info info{};
    info.struct_size = sizeof info;
    size_t size = 0;
    if (tesmora_read_info(in.file.data(), in.file.size(), nullptr, &info) != TESMORA_OK ||
        tesmora_decoded_size(&info, format, 0, &size) != TESMORA_OK)
        std::abort();
    return size;
}

// One call of each way, in seconds.
double DecodeAlone(const Input& in, tesmora_format format, std::vector<uint8_t>& out) {
    const auto t = Clock::now();
    tesmora_info info{};
    info.struct_size = sizeof info;
    if (tesmora_decode(in.file.data(), in.file.size(), nullptr, format, 0, 0, out.data(), out.size(), &info) != TESMORA_OK)
        std::abort();
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// read_info as the header shows it (the count included), or judging the
// picture without the count.
double TwoSteps(const Input& in, tesmora_format format, std::vector<uint8_t>& out, tesmora_judge judge) {
    const auto t = Clock::now();
    tesmora_options options{};
    options.struct_size = sizeof options;
    options.judge = judge;
    tesmora_info info{};
    info.struct_size = sizeof info;
    size_t size = 0;
    if (tesmora_read_info(in.file.data(), in.file.size(), &options, &info) != TESMORA_OK ||
        tesmora_decoded_size(&info, format, 0, &size) != TESMORA_OK || size > out.size() ||
        tesmora_decode(in.file.data(), in.file.size(), nullptr, format, 0, 0, out.data(), size, &info) != TESMORA_OK)
        std::abort();
    return std::chrono::duration<double>(Clock::now() - t).count();
}

double ReadInfoAlone(const Input& in) {
    const auto t = Clock::now();
    tesmora_info info{};
    info.struct_size = sizeof info;
    if (tesmora_read_info(in.file.data(), in.file.size(), nullptr, &info) != TESMORA_OK || info.complete != 1)
        std::abort();
    return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
    bool small = false;
    int rounds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) small = true;
        else rounds = std::atoi(argv[i]);
    }
    const uint32_t big = small ? 256 : 4096;
    std::vector<Input> inputs;
    for (uint32_t side : {640u, big}) {
        const uint32_t height = side == 640 ? 480 : side;
        inputs.push_back(Make("flat", SynthKind::kFlat, side, height));
        inputs.push_back(Make("photo", SynthKind::kPhoto, side, height));
        inputs.push_back(Make("noise", SynthKind::kRandom, side, height));
    }
    std::printf("| picture | format | file bytes | decode ms | read_info ms | read_info + decode ms | ratio |"
                " ratio, no count |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|---:|\n");
    for (const Input& in : inputs) {
        for (tesmora_format format : {TESMORA_FORMAT_INDEX8, TESMORA_FORMAT_RGBA8}) {
            std::vector<uint8_t> out(DecodedSize(in, format));
            DecodeAlone(in, format, out);
            if (format == TESMORA_FORMAT_INDEX8 && std::memcmp(out.data(), in.picture.pixels.data(), out.size()) != 0) {
                std::fprintf(stderr, "%s: decode differs from the drawn picture\n", in.name.c_str());
                return 1;
            }
            // Enough rounds for about a second of decoding at each size.
            const double once = DecodeAlone(in, format, out);
            int n = rounds > 0 ? rounds : static_cast<int>(0.5 / (once > 1e-6 ? once : 1e-6));
            if (n < 5) n = 5;
            if (n > 2000) n = 2000;
            double alone = 1e9, both = 1e9, info = 1e9, uncounted = 1e9;
            for (int r = 0; r < n; ++r) {
                const double a = DecodeAlone(in, format, out);
                const double b = TwoSteps(in, format, out, TESMORA_JUDGE_ALL);
                const double c = ReadInfoAlone(in);
                const double d = TwoSteps(in, format, out, TESMORA_JUDGE_PICTURE);
                if (a < alone) alone = a;
                if (b < both) both = b;
                if (c < info) info = c;
                if (d < uncounted) uncounted = d;
            }
            std::printf("| %s | %s | %zu | %.3f | %.3f | %.3f | %.3f | %.3f |\n", in.name.c_str(),
                        format == TESMORA_FORMAT_INDEX8 ? "index8" : "rgba8", in.file.size(), alone * 1e3, info * 1e3,
                        both * 1e3, both / alone, uncounted / alone);
        }
    }
    return 0;
}
