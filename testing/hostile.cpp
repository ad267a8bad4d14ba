/*
 * Builds in memory small files whose headers declare far more than their bytes hold, each paired
 * with the status and limit expected for it. The GRP table gets its bytes from the builders in
 * tiny_files.h, while the BMP and PNG files of the other table are assembled here field by field.
 * The helpers only append to a vector, so the order of the calls is the layout of the file.
 * Nothing is kept between calls: each table is built anew and handed over by value.
 */
#include "testing/hostile.h"

#include "testing/tiny_files.h"

namespace {

// Least significant byte first, as BMP stores its fields. `bytes` may be at most 4, since a shift
// of 32 or more on a 32-bit value is undefined.
void PutLe(std::vector<uint8_t>* b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// An RLE BMP (8-bit, or 4-bit) of width x height whose pixel data is one "end of bitmap".
std::vector<uint8_t> RleBmp(uint32_t width, uint32_t height, bool four = false) {
    std::vector<uint8_t> b = {'B', 'M'};
    const uint32_t colours = four ? 16 : 256;
    // File header, info header and colour table come before the pixel data: 14 + 40 + 1024 = 1078
    // for 8-bit, 14 + 40 + 64 = 118 for 4-bit. The two bytes of RLE data bring the files to 1,080
    // and 120 bytes.
    const uint32_t data = 14 + 40 + 4 * colours;
    PutLe(&b, data + 2, 4);
    PutLe(&b, 0, 4);
    PutLe(&b, data, 4);
    PutLe(&b, 40, 4);
    PutLe(&b, width, 4);
    PutLe(&b, height, 4);
    PutLe(&b, 1, 2);
    PutLe(&b, four ? 4 : 8, 2);
    PutLe(&b, four ? 2 : 1, 4);  // BI_RLE4, BI_RLE8
    PutLe(&b, 2, 4);
    PutLe(&b, 2835, 4);
    PutLe(&b, 2835, 4);
    PutLe(&b, colours, 4);
    PutLe(&b, 0, 4);
    // A grey ramp with the fourth byte of each entry zero: entry 255 is 0x00FFFFFF.
    for (uint32_t k = 0; k < colours; ++k) PutLe(&b, k * 0x010101u, 4);
    b.insert(b.end(), {0, 1});
    return b;
}

void PutBe(std::vector<uint8_t>* b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The bitwise CRC-32 that PNG uses, low bit first. 0u - (c & 1) is all ones when the low bit is
// set and zero otherwise, so the polynomial is applied without a branch.
uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void PutChunk(std::vector<uint8_t>* b, const char* type, const std::vector<uint8_t>& data) {
    PutBe(b, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so its start is marked after the
    // length is written. An index stays valid when the inserts below reallocate the vector; a
    // pointer would not.
    const size_t from = b->size();
    b->insert(b->end(), type, type + 4);
    b->insert(b->end(), data.begin(), data.end());
    PutBe(b, Crc32(b->data() + from, b->size() - from));
}

// A palettised PNG of width x height whose image data is a zlib stream of
// `rows` zero rows in one stored block, and no more: well-formed chunks, a
// cut picture.
std::vector<uint8_t> CutPalettePng(uint32_t width, uint32_t height, uint32_t rawBytes) {
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    PutBe(&ihdr, width);
    PutBe(&ihdr, height);
    // Eight bits per index, colour type 3 (palette), then the standard compression and filter
    // methods and no interlacing.
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
    PutChunk(&b, "IHDR", ihdr);
    PutChunk(&b, "PLTE", std::vector<uint8_t>(3 * 16, 0x40));
    std::vector<uint8_t> idat = {0x78, 0x01, 1};  // zlib header, a final stored block
    // A stored block gives its length in 16 bits, followed by the complement, so `rawBytes` must
    // not exceed 65535.
    idat.insert(idat.end(), {static_cast<uint8_t>(rawBytes), static_cast<uint8_t>(rawBytes >> 8),
                             static_cast<uint8_t>(~rawBytes), static_cast<uint8_t>(~rawBytes >> 8)});
    idat.insert(idat.end(), rawBytes, 0);
    // With only zeros the low sum stays 1 and the high sum grows by 1 per byte: 13378 bytes give
    // 13378 << 16 | 1.
    PutBe(&idat, (rawBytes % 65521) << 16 | 1);  // Adler-32 of zeros
    PutChunk(&b, "IDAT", idat);
    PutChunk(&b, "IEND", {});
    return b;
}

}  // namespace

std::vector<HostileFile> HostileGrpFiles() {
    std::vector<uint8_t> declared4G = TinyFileWithLargePicture(100, 100, 300);
    // Bytes 10 to 13 of the SZDD header hold the expanded length, low byte first. Only they
    // change; the picture inside still says 100 x 100, whose true length is 781 + 10000.
    for (int i = 10; i < 14; ++i) declared4G[i] = 0xFF;
    return {
        {"65535x65535-1405-bytes.grp", "65535 x 65535 in 1,405 bytes", TinyFileWithLargePicture(65535, 65535, 1405),
         TESMORA_ERR_LIMIT, TESMORA_LIMIT_WIDTH},
        {"65535x65535-200-bytes.grp", "65535 x 65535 in 200 bytes", TinyFileWithLargePicture(65535, 65535, 200),
         TESMORA_ERR_LIMIT, TESMORA_LIMIT_WIDTH},
        {"40000x40000.grp", "40000 x 40000 in 1,405 bytes", TinyFileWithLargePicture(40000, 40000, 1405),
         TESMORA_ERR_LIMIT, TESMORA_LIMIT_WIDTH},
        {"20000x20000.grp", "20000 x 20000 in 1,405 bytes", TinyFileWithLargePicture(20000, 20000, 1405),
         TESMORA_ERR_LIMIT, TESMORA_LIMIT_PIXELS},
        {"16384x16384.grp", "16384 x 16384 in 1,405 bytes", TinyFileWithLargePicture(16384, 16384, 1405),
         TESMORA_ERR_LIMIT, TESMORA_LIMIT_PIXELS},
        {"1x40000.grp", "1 x 40000 in 300 bytes", TinyFileWithLargePicture(1, 40000, 300), TESMORA_ERR_LIMIT,
         TESMORA_LIMIT_HEIGHT},
        {"65536x32767-903-bytes.grp", "65536 x 32767 (2 GiB) in 903 bytes", HugePictureIn903Bytes(),
         TESMORA_ERR_LIMIT, TESMORA_LIMIT_WIDTH},
        {"declared-4-gib.grp", "an expanded length of 2^32 - 1 in 300 bytes", declared4G, TESMORA_ERR_NO_MEMORY,
         TESMORA_LIMIT_NONE},
        // Within the size limits, and cut: a stream of 186 bytes reaches a few hundred of their pixel bytes.
        {"13377x13377-200-bytes.grp", "13377 x 13377 (just under the pixel limit) in 200 bytes",
         TinyFileWithLargePicture(13377, 13377, 200), TESMORA_ERR_LIMIT, TESMORA_LIMIT_UNREACHED},
        {"32768x5461-200-bytes.grp", "32768 x 5461 in 200 bytes", TinyFileWithLargePicture(32768, 5461, 200),
         TESMORA_ERR_LIMIT, TESMORA_LIMIT_UNREACHED},
        {"5461x32768-200-bytes.grp", "5461 x 32768 in 200 bytes", TinyFileWithLargePicture(5461, 32768, 200),
         TESMORA_ERR_LIMIT, TESMORA_LIMIT_UNREACHED},
        {"11000x11000-200-bytes.grp", "11000 x 11000 in 200 bytes", TinyFileWithLargePicture(11000, 11000, 200),
         TESMORA_ERR_LIMIT, TESMORA_LIMIT_UNREACHED},
    };
}

// Every row has TESMORA_OK as its status, so the expectation lies in the limit. A PNG row takes
// one filter byte plus its indices: 13378 bytes fill exactly one row of 13377, while 1024 bytes do
// not finish the first row of 8000.
std::vector<HostileFile> HostilePictureFiles() {
    return {
        {"rle8-46340x46340.bmp", "an RLE8 BMP of 46340 x 46340 in 1,080 bytes", RleBmp(46340, 46340), TESMORA_OK,
         TESMORA_LIMIT_NONE},
        {"rle8-20000x20000.bmp", "an RLE8 BMP of 20000 x 20000 in 1,080 bytes", RleBmp(20000, 20000), TESMORA_OK,
         TESMORA_LIMIT_NONE},
        // Within the size limits: an end-of-bitmap leaves every pixel undefined.
        {"rle8-13377x13377.bmp", "an RLE8 BMP of 13377 x 13377 in 1,080 bytes", RleBmp(13377, 13377), TESMORA_OK,
         TESMORA_LIMIT_UNREACHED},
        {"rle4-13377x13377.bmp", "an RLE4 BMP of 13377 x 13377 in 120 bytes", RleBmp(13377, 13377, true), TESMORA_OK,
         TESMORA_LIMIT_UNREACHED},
        {"cut-13377x13377.png", "a palettised PNG of 13377 x 13377 holding one row, in 13.5 KB",
         CutPalettePng(13377, 13377, 13378), TESMORA_OK, TESMORA_LIMIT_UNREACHED},
        {"cut-8000x8000.png", "a palettised PNG of 8000 x 8000 holding 1 KB of rows, in 1.1 KB",
         CutPalettePng(8000, 8000, 1024), TESMORA_OK, TESMORA_LIMIT_NONE},
    };
}
