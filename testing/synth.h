// Pictures the project makes itself, from a seed: for the bundled sample,
// the round-trip tests and the compressor benchmark.
#pragma once

#include <cstdint>

#include "tools/picture.h"

enum class SynthKind {
    kAnime,   // flat-colour regions with dark outlines, few colours
    kPhoto,   // smooth gradients with noise and dithering over a 256-colour ramp
    kRandom,  // every index drawn at random: incompressible
    kFlat,    // one colour everywhere
};

IndexedPicture MakeSynthPicture(SynthKind kind, uint32_t width, uint32_t height, uint32_t seed);
