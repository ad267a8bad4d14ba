// Small files that declare large pictures: the hostile-input tests and the
// timing host of the Windows modules share them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "testing/stream_builder.h"

// The smallest road to a large pixel block: "GRP" and the depth as literals,
// the palette as 43 matches of never-written (zero) cells, width and height
// as literals; then, up to `fileSize` bytes (when more than the head needs),
// a pixel and 18-byte fills of it (the most a stream byte can make), and the
// rest left to the zero fill. A whole SZDD container.
inline std::vector<uint8_t> TinyFileWithLargePicture(uint32_t width, uint32_t height, size_t fileSize = 0) {
    StreamBuilder b;
    for (uint8_t letter : {'G', 'R', 'P', '\x08'}) b.Literal(letter);
    for (int i = 0; i < 42; ++i) b.MatchAt(0x800, 18);  // never written by a head this short
    b.MatchAt(0x800, 13);                                 // up to offset 773
    for (uint32_t v : {width, height})
        for (int i = 0; i < 4; ++i) b.Literal(static_cast<uint8_t>(v >> (8 * i)));
    const size_t streamSize = fileSize > 14 ? fileSize - 14 : 0;
    if (b.bytes.size() < streamSize) b.Literal(0x5A);
    // A token needs its bytes and, every eighth, a flag byte.
    auto fits = [&](size_t tokenBytes) { return b.bytes.size() + tokenBytes + (b.bit == 8) <= streamSize; };
    while (fits(2)) b.Match(1, 18);
    while (fits(1)) b.Literal(0x5A);
    if (b.bytes.size() < streamSize) b.bytes.push_back(0);  // a flag byte the stream ends behind
    const uint64_t expandedLength = 781 + uint64_t{width} * height;
    std::vector<uint8_t> file = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A', 0};
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(expandedLength >> (8 * i)));
    file.insert(file.end(), b.bytes.begin(), b.bytes.end());
    return file;
}

// 2 GiB less one row of pixels, declared by a file of 903 bytes whose stream
// reaches fewer than 8 KB of them.
constexpr uint32_t kHugeWidth = 65536;
constexpr uint32_t kHugeHeight = 32767;
inline std::vector<uint8_t> HugePictureIn903Bytes() { return TinyFileWithLargePicture(kHugeWidth, kHugeHeight, 903); }
