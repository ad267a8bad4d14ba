// Writes the picture the thumbnail benchmark reads: a 4096 x 4096 photo-like
// GRP (smooth gradients, noise, dithering) from our own synthesiser and
// compressor.
//   tesmora_bench_photo FILE.grp
#include <cstdio>
#include <vector>

#include "tesmora/tesmora.h"
#include "testing/synth.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tesmora_bench_photo FILE.grp\n");
        return 2;
    }
    const SynthPicture p = MakeSynthPicture(SynthKind::kPhoto, 4096, 4096, 21);
    size_t bound = 0;
    if (tesmora_encode_bound(p.width, p.height, &bound) != TESMORA_OK) return 1;
    std::vector<uint8_t> file(bound);
    size_t written = 0;
    if (tesmora_encode(p.pixels.data(), p.pixels.size(), p.width, p.height, 0, p.palette.data(), file.data(),
                       file.size(), &written) != TESMORA_OK)
        return 1;
    FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) return 1;
    const bool ok = std::fwrite(file.data(), 1, written, f) == written;
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
