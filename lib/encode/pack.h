// Truecolour pixels to indices and a palette, exactly: the one packing policy.
#pragma once

#include <cstddef>
#include <cstdint>

struct PackSource {
    const uint8_t* pixels;  // top row first
    size_t stride;          // bytes from one row to the next
    unsigned channels;      // 3 (RGB) or 4 (RGBA, straight alpha)
    uint32_t width;
    uint32_t height;
};

// Pixels whose alpha is below 255.
uint64_t CountTransparent(const PackSource& source);

// The colour of one pixel once blended onto `background` (0xRRGGBB) by its
// alpha, rounding to nearest; opaque pixels are their own colour.
uint32_t Flattened(const uint8_t* pixel, unsigned channels, uint32_t background);

enum class PackOutcome { kPacked, kTooManyColours, kNoMemory };

// Writes width x height indices and up to 256 palette entries (768 bytes,
// zero behind the last) in first-seen order. `colours_ret` receives the number
// of distinct colours: exact, also when there are more than 256 (which takes
// a 2 MiB map of every colour).
PackOutcome PackColours(const PackSource& source, uint32_t background, uint8_t* indices, uint8_t* palette,
                        uint32_t* colours_ret);
