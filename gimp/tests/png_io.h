// PNG files for the GIMP tests: the pictures GIMP loads, and reading back what
// it exported, with libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gimptest {

using Bytes = std::vector<uint8_t>;

// A picture as indices and palette, or as colours without one.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    bool indexed = false;
    Bytes palette;  // indexed: 3 bytes an entry, as many entries as the file has (up to 256)
    Bytes pixels;   // indexed: one index a pixel; otherwise `channels` bytes a pixel
    int channels = 1;  // 1 grey, 3 RGB (indices count as 1)
};

// Writes `picture` as an 8-bit PNG: palettised, grey or RGB by its fields.
bool WritePng(const std::string& path, const Picture& picture, std::string* why);

// Reads an 8-bit palettised, grey or RGB PNG without transparency as it is stored.
bool ReadPng(const std::string& path, Picture* picture, std::string* why);
// The same from a file held in memory.
bool DecodePng(const Bytes& bytes, Picture* picture, std::string* why);

}  // namespace gimptest
