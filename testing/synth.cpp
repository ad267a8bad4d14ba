/*
 * Makes palette-indexed test pictures of several kinds from a seed. The maker sizes and zeroes the
 * palette and pixels first, because the drawing functions write straight into them by index. One
 * generator is passed through each drawing, so adding or moving a draw changes what follows it.
 */
#include "testing/synth.h"

#include "tesmora/tesmora.h"

#include <cmath>

namespace {

// A small fixed generator, so every platform makes the same pictures.
struct Rng {
    // Must start non-zero: shifts and exclusive-ors turn zero into zero again.
    uint32_t state;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};

void SetEntry(SynthPicture* p, unsigned k, uint8_t r, uint8_t g, uint8_t b) {
    p->palette[3 * k] = r;
    p->palette[3 * k + 1] = g;
    p->palette[3 * k + 2] = b;
}

void DrawAnime(SynthPicture* p, Rng* rng) {
    const uint32_t w = p->width, h = p->height;
    // Entry 0 the outline, 1-4 a sky in bands, the rest fills.
    SetEntry(p, 0, 24, 16, 32);
    // The bands brighten downwards, from red 120 and green 170 at entry 1 to 210 and 230 at entry
    // 4.
    for (unsigned k = 1; k <= 4; ++k) SetEntry(p, k, 90 + 30 * k, 150 + 20 * k, 230);
    for (unsigned k = 5; k < 32; ++k)
        SetEntry(p, k, static_cast<uint8_t>(rng->Next()), static_cast<uint8_t>(rng->Next()),
                 static_cast<uint8_t>(rng->Next()));
    // Four equal bands by integer division: with h = 100, rows 0 to 24 get entry 1 and rows 75 to
    // 99 entry 4.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) p->pixels[size_t{y} * w + x] = static_cast<uint8_t>(1 + (4 * y) / (h ? h : 1));
    const int shapes = 6 + static_cast<int>(rng->Below(6));
    for (int s = 0; s < shapes; ++s) {
        const double cx = rng->Below(w + 1), cy = rng->Below(h + 1);
        const double rx = 4 + rng->Below(w / 3 + 1), ry = 4 + rng->Below(h / 3 + 1);
        // Gives 5 to 31, the fill entries set above, so a shape never takes a sky or outline
        // colour.
        const uint8_t fill = static_cast<uint8_t>(5 + rng->Below(27));
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                // Scaled by the radii, the ellipse is where d is at most 1. With both radii 10,
                // `edge` is 0.25 and the outline covers radius 8.66 to 10. Later shapes paint over
                // earlier ones.
                const double dx = (x - cx) / rx, dy = (y - cy) / ry;
                const double d = dx * dx + dy * dy;
                // A ring a little over one pixel wide is the outline.
                const double edge = 2.5 / (rx < ry ? rx : ry);
                if (d <= 1.0) p->pixels[size_t{y} * w + x] = d > 1.0 - edge ? 0 : fill;
            }
        }
    }
}

void DrawPhoto(SynthPicture* p, Rng* rng) {
    const uint32_t w = p->width, h = p->height;
    for (unsigned k = 0; k < 256u; ++k)
        SetEntry(p, k, static_cast<uint8_t>(k), static_cast<uint8_t>((k * 3) / 4 + 32),
                 static_cast<uint8_t>(255 - k / 2));
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            // The waves stay between 18 and 238. Noise adds -4 to 4 and the ordered pattern -2 to
            // 1, so levels run from 12 to 243 at the widest and the clamp matters only if these
            // constants grow.
            const double v = 128 + 60 * std::sin(x * 0.021 + y * 0.013) + 50 * std::cos(y * 0.034 - x * 0.008);
            const int noise = static_cast<int>(rng->Below(9)) - 4;
            int level = static_cast<int>(v) + noise + (kBayer[y & 3][x & 3] - 8) / 4;
            level = level < 0 ? 0 : level > 255 ? 255 : level;
            p->pixels[size_t{y} * w + x] = static_cast<uint8_t>(level);
        }
    }
}

}  // namespace

SynthPicture MakeSynthPicture(SynthKind kind, uint32_t width, uint32_t height, uint32_t seed) {
    SynthPicture p;
    p.width = width;
    p.height = height;
    p.palette.assign(TESMORA_PALETTE_BYTES, 0);
    p.pixels.assign(size_t{width} * height, 0);
    Rng rng{seed * 2654435761u + 0x9E3779B9u};
    switch (kind) {
        case SynthKind::kAnime: DrawAnime(&p, &rng); break;
        case SynthKind::kPhoto: DrawPhoto(&p, &rng); break;
        case SynthKind::kRandom:
            for (unsigned k = 0; k < TESMORA_PALETTE_BYTES; ++k) p.palette[k] = static_cast<uint8_t>(rng.Next());
            for (auto& px : p.pixels) px = static_cast<uint8_t>(rng.Next() >> 24);
            break;
        case SynthKind::kFlat:
            // Only entry 7 gets a colour; the others keep the zeros they were filled with, and
            // every pixel points at 7.
            SetEntry(&p, 7, 200, 60, 90);
            for (auto& px : p.pixels) px = 7;
            break;
    }
    return p;
}
