// Pictures as the tool moves them between formats: palettised (what a GRP
// image holds) and truecolor (what needs quantising first).
#pragma once

#include <cstdint>
#include <vector>

struct IndexedPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> palette;  // 768 bytes: red, green, blue for each of 256 entries
    std::vector<uint8_t> pixels;   // width x height indices, top row first, unpadded
};

struct RgbaPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // 4 bytes a pixel, top row first
};

// What a picture file gave: either indices and palette as they were stored,
// or colours that still need quantising.
struct LoadedImage {
    bool isIndexed = false;
    IndexedPicture indexed;
    RgbaPicture truecolor;
};
