// Writes one picture of the streaming benchmark: KIND (flat, photo, noise)
// at WIDTH x HEIGHT, from our own synthesiser and compressor.
//   tesmora_bench_picture KIND WIDTH HEIGHT FILE.grp
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tesmora/tesmora.h"
#include "testing/synth.h"

// The picture is encoded wholly in memory before the output is opened, so a failed encode leaves
// an existing file untouched. Exits with 2 on a wrong argument count, 1 when encoding or writing
// fails.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: tesmora_bench_picture flat|photo|noise WIDTH HEIGHT FILE.grp\n");
        return 2;
    }
    // "noise" is never compared: any word other than flat or photo selects kRandom.
    const SynthKind kind = std::strcmp(argv[1], "flat") == 0    ? SynthKind::kFlat
                           : std::strcmp(argv[1], "photo") == 0 ? SynthKind::kPhoto
                                                                : SynthKind::kRandom;
    const auto width = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const auto height = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const SynthPicture p = MakeSynthPicture(kind, width, height, 21);
    size_t bound = 0;
    if (tesmora_encode_bound(p.width, p.height, &bound) != TESMORA_OK) return 1;
    std::vector<uint8_t> file(bound);
    size_t written = 0;
    if (tesmora_encode(p.pixels.data(), p.pixels.size(), p.width, p.height, 0, p.palette.data(), file.data(),
                       file.size(), &written) != TESMORA_OK)
        return 1;
    FILE* f = std::fopen(argv[4], "wb");
    if (f == nullptr) return 1;
    // `file` was sized by `bound`; only the first `written` bytes are the encoded picture.
    const bool ok = std::fwrite(file.data(), 1, written, f) == written;
    // fclose comes first so that it runs even after a short write; buffered bytes may fail only
    // when flushed here.
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
