// Seeds for fuzz_picture_files, made by the tool's own writers and from
// hand-built RLE streams: every kind of BMP and PNG the readers take.
// Usage: picture_files_corpus OUTDIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bmp.h"
#include "png_file.h"
#include "testing/synth.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Little-endian, with zeros past the fourth byte, since shifting a 32-bit value by 32 or more is
// undefined.
void Put(Bytes* b, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b->push_back(static_cast<uint8_t>(k < 4 ? v >> (8 * k) : 0));
}

// A BMP with a 40-byte header, a colour table of `entries` and the pixel bytes given.
Bytes Bmp(int32_t width, int32_t height, int bits, uint32_t compression, unsigned entries, const Bytes& pixels) {
    Bytes b = {'B', 'M'};
    // 14 bytes of file header and 40 of info header, then the table at 4 bytes an entry.
    const uint32_t offset = 54 + 4 * entries;
    Put(&b, offset + static_cast<uint32_t>(pixels.size()), 4);
    Put(&b, 0, 4);
    Put(&b, offset, 4);
    Put(&b, 40, 4);
    Put(&b, static_cast<uint32_t>(width), 4);
    // A negative height keeps its bit pattern: -2 is stored as 0xFFFFFFFE and marks rows stored
    // top-down.
    Put(&b, static_cast<uint32_t>(height), 4);
    Put(&b, 1, 2);
    Put(&b, static_cast<uint32_t>(bits), 2);
    Put(&b, compression, 4);
    Put(&b, static_cast<uint32_t>(pixels.size()), 4);
    Put(&b, 0, 16);
    for (unsigned k = 0; k < entries; ++k) Put(&b, 0x00102030u * k, 4);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: picture_files_corpus OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out = std::filesystem::path(argv[1]) / "picture_files";
    std::filesystem::create_directories(out);
    // 23 is no multiple of 4, so the rows of the 8-bit BMP need a pad byte.
    const IndexedPicture anime = SynthAs<IndexedPicture>(MakeSynthPicture(SynthKind::kAnime, 23, 11, 1));
    Bytes file;
    if (EncodeBmp(anime, &file)) Write(out / "8-bit.bmp", file);
    if (EncodePngZlib(anime, &file)) Write(out / "palette.png", file);
    // The bottom row is a run of three 5s, then 1 2 3 as literals with a pad byte. After the end
    // of line come a move right 2 and up 1, two 7s and the end of the bitmap.
    Write(out / "rle8.bmp", Bmp(6, 3, 8, 1, 8, {3, 5, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 2, 7, 0, 1}));
    // A run alternates its two nibbles, giving 9 A 9 A 9; the next row is 1 2 3 as literals and
    // two 4s.
    Write(out / "rle4.bmp", Bmp(5, 2, 4, 2, 16, {5, 0x9A, 0, 0, 0, 3, 0x12, 0x30, 2, 0x44, 0, 1}));
    Write(out / "1-bit.bmp", Bmp(10, 2, 1, 0, 2, {0xB0, 0x40, 0, 0, 0x01, 0xC0, 0, 0}));
    Write(out / "4-bit top-down.bmp", Bmp(3, -2, 4, 0, 16, {0x12, 0x30, 0, 0, 0xFE, 0xD0, 0, 0}));
    Write(out / "24-bit.bmp", Bmp(1, 2, 24, 0, 0, {1, 2, 3, 0, 4, 5, 6, 0}));
    // Five bits a channel: 0x7C00 is full red, 0x001F full blue.
    Write(out / "16-bit.bmp", Bmp(2, 1, 16, 0, 0, {0x00, 0x7C, 0x1F, 0x00}));
    return 0;
}
