// Pictures the project makes itself, from a seed: for the bundled sample,
// the round-trip tests and the compressor benchmark.
#pragma once

#include <cstdint>
#include <vector>

// A palettised picture: 256 entries of red, green, blue, then width x height
// indices, top row first, unpadded.
struct SynthPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> palette;  // 768 bytes
    std::vector<uint8_t> pixels;
};

enum class SynthKind {
    kAnime,   // flat-colour regions with dark outlines, few colours
    kPhoto,   // smooth gradients with noise and dithering over a 256-colour ramp
    kRandom,  // every index drawn at random: incompressible
    kFlat,    // one colour everywhere
};

SynthPicture MakeSynthPicture(SynthKind kind, uint32_t width, uint32_t height, uint32_t seed);

// The same picture as another type with these four members (the tool's own).
template <class Picture>
Picture SynthAs(const SynthPicture& s) {
    Picture p;
    p.width = s.width;
    p.height = s.height;
    p.palette = s.palette;
    p.pixels = s.pixels;
    return p;
}
