/*
 * Builds in memory small files whose headers declare far larger pictures, each paired with the
 * status and limit expected for it. The GRP rows come from the tiny-file helpers, with one patched
 * afterwards, while the BMP rows are written field by field here.
 */
#include "testing/hostile.h"

#include "testing/tiny_files.h"

namespace {

// Writes the low `bytes` bytes of `v`, lowest first, whatever the machine's own byte order; higher
// bytes are dropped.
void PutLe(std::vector<uint8_t>* b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// An 8-bit RLE BMP of width x height whose pixel data is one "end of bitmap".
std::vector<uint8_t> RleBmp(uint32_t width, uint32_t height) {
    std::vector<uint8_t> b = {'B', 'M'};
    // File header, info header and 256 four-byte colours: 1078 bytes before the pixel data, 1080
    // with its two bytes.
    const uint32_t data = 14 + 40 + 1024;
    PutLe(&b, data + 2, 4);
    PutLe(&b, 0, 4);
    PutLe(&b, data, 4);
    PutLe(&b, 40, 4);
    PutLe(&b, width, 4);
    PutLe(&b, height, 4);
    PutLe(&b, 1, 2);
    PutLe(&b, 8, 2);
    PutLe(&b, 1, 4);  // BI_RLE8
    PutLe(&b, 2, 4);
    PutLe(&b, 2835, 4);
    PutLe(&b, 2835, 4);
    PutLe(&b, 256, 4);
    PutLe(&b, 0, 4);
    // Grey ramp with the reserved byte left zero: k = 200 gives 0xC8C8C8, stored as C8 C8 C8 00.
    for (uint32_t k = 0; k < 256; ++k) PutLe(&b, k * 0x010101u, 4);
    b.insert(b.end(), {0, 1});
    return b;
}

}  // namespace

std::vector<HostileFile> HostileGrpFiles() {
    std::vector<uint8_t> declared4G = TinyFileWithLargePicture(100, 100, 300);
    // Sets all four bytes of the expanded length, giving 2^32 - 1. The picture itself stays 100 x
    // 100, so the row expects a memory failure and no limit.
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
    };
}

// 46340 is the largest side whose square stays below 2^31: 46340 squared is 2,147,395,600, while
// 46341 squared passes it.
std::vector<HostileFile> HostilePictureFiles() {
    return {
        {"rle8-46340x46340.bmp", "an RLE8 BMP of 46340 x 46340 in 1,080 bytes", RleBmp(46340, 46340), TESMORA_OK,
         TESMORA_LIMIT_NONE},
        {"rle8-20000x20000.bmp", "an RLE8 BMP of 20000 x 20000 in 1,080 bytes", RleBmp(20000, 20000), TESMORA_OK,
         TESMORA_LIMIT_NONE},
    };
}
