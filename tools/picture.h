// Pictures as the tool moves them between formats: palettised (what a GRP
// image holds) and truecolour (what needs quantising first).
#pragma once

#include <cstdint>
#include <vector>

#include "tesmora/tesmora.h"

// Entries of a GRP palette, and the bytes they take as red, green, blue.
constexpr unsigned kPaletteEntries = TESMORA_PALETTE_BYTES / 3;

struct IndexedPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> palette;  // TESMORA_PALETTE_BYTES: red, green, blue for each entry
    std::vector<uint8_t> pixels;   // width x height indices, top row first, unpadded
};

struct RgbaPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // 4 bytes a pixel, top row first
};

// What a picture file gave: either indices and palette as they were stored,
// or colours that still need quantising. `kind` names what the file held (N_ words, translated where shown)
// ("24-bit BMP", "16-bit grey PNG") for messages.
struct LoadedImage {
    bool isIndexed = false;
    IndexedPicture indexed;
    RgbaPicture truecolor;
    const char* kind = "";
    bool aboveLimit = false;  // refused by a limit of the header's sizes (the reason is the library's)
};
