// Makes the picture behind examples/sample.grp: an anime-like scene of our
// own drawing, 317 x 203 (a width that is not a multiple of 4), as an 8-bit
// BMP that `tesmora pack` turns into the sample.
#include <cstdio>

#include "bmp.h"
#include "files.h"
#include "testing/synth.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tesmora_make_sample OUT.bmp\n");
        return 2;
    }
    const IndexedPicture picture = SynthAs<IndexedPicture>(MakeSynthPicture(SynthKind::kAnime, 317, 203, 2026));
    std::vector<uint8_t> file;
    std::string why;
    if (!EncodeBmp(picture, &file) ||
        WriteFileAtomically(argv[1], file.data(), file.size(), true, &why) != WriteOutcome::kWritten) {
        std::fprintf(stderr, "tesmora_make_sample: cannot write %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    return 0;
}
