/*
 * Builds benchmark pictures in memory as GRP images, so that one kind, size and seed give the same
 * bytes on each run. MakeBenchPicture takes its randomness from one generator, first for the
 * palette and then for the pixels, so adding or reordering a draw changes what follows it. The
 * painters return one palette index per pixel, row by row, and GrpImage joins them to the header
 * and palette.
 */
#include <algorithm>
#include <cmath>

#include "bench/bench_data.h"

namespace {

Bytes GrpImage(uint32_t width, uint32_t height, const Bytes& palette, const Bytes& pixels) {
    Bytes image = {'G', 'R', 'P', 8, 0};
    image.insert(image.end(), palette.begin(), palette.end());
    for (uint32_t v : {width, height})
        for (int i = 0; i < 4; ++i) image.push_back(static_cast<uint8_t>(v >> (8 * i)));
    image.insert(image.end(), pixels.begin(), pixels.end());
    return image;
}

// Cel-style: a background, overlapping filled ellipses and boxes of a few
// dozen colours, each region edged by a one-pixel dark outline.
Bytes AnimePixels(uint32_t width, uint32_t height, BenchRandom& rng) {
    Bytes fill(static_cast<size_t>(width) * height, 1);
    // The product is taken in 64 bits so that large sizes do not wrap. 640x480 gives 40 + 15 = 55
    // shapes, 4096x4096 gives 40 + 838 = 878.
    const uint32_t shapes =
        40 + static_cast<uint32_t>(static_cast<uint64_t>(width) * height / 20000);
    const uint32_t span = std::max<uint32_t>(8, std::min(width, height) / 5);
    for (uint32_t s = 0; s < shapes; ++s) {
        const int cx = static_cast<int>(rng.Below(width)), cy = static_cast<int>(rng.Below(height));
        const int rx = 2 + static_cast<int>(rng.Below(span)),
                  ry = 2 + static_cast<int>(rng.Below(span));
        const uint8_t colour = static_cast<uint8_t>(2 + rng.Below(46));
        const bool box = rng.Below(3) == 0;
        // Clipping comes before the casts to size_t, where a negative y or x would index far out
        // of range. Radii start at 2, so the divisions below never meet zero.
        for (int y = std::max(0, cy - ry); y < std::min<int>(static_cast<int>(height), cy + ry);
             ++y) {
            for (int x = std::max(0, cx - rx); x < std::min<int>(static_cast<int>(width), cx + rx);
                 ++x) {
                const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
                if (box || dx * dx + dy * dy <= 1.0)
                    fill[static_cast<size_t>(y) * width + x] = colour;
            }
        }
    }
    Bytes pixels(fill);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * width + x;
            // Only the right and lower neighbours are compared, so one side of a border is
            // darkened: the row 1 1 5 5 becomes 1 0 5 5. The bounds tests keep the last column
            // from being compared with the start of the next row.
            const bool edge = (x + 1 < width && fill[at + 1] != fill[at]) ||
                              (y + 1 < height && fill[at + width] != fill[at]);
            if (edge) pixels[at] = 0;
        }
    }
    return pixels;
}

// Sums of slow waves per channel, noise of a few levels, and a 4x4 ordered
// dither down to a 6x6x6 colour cube.
Bytes PhotoPixels(uint32_t width, uint32_t height, BenchRandom& rng) {
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<float> columns[3], rows[3];
    for (int c = 0; c < 3; ++c) {
        const double fx = 2.0 + rng.Below(5), fy = 1.0 + rng.Below(4), px = rng.Below(628) / 100.0;
        columns[c].resize(width);
        rows[c].resize(height);
        for (uint32_t x = 0; x < width; ++x)
            columns[c][x] = static_cast<float>(64 * std::sin(fx * 6.283 * x / width + px));
        for (uint32_t y = 0; y < height; ++y)
            rows[c][y] = static_cast<float>(120 + 60 * std::cos(fy * 6.283 * y / height + px));
    }
    Bytes pixels(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint64_t noise = rng.Next();
            const float threshold = (kBayer[y & 3][x & 3] + 0.5f) / 16.0f;
            int level[3];
            for (int c = 0; c < 3; ++c) {
                // Waves and noise together span about -11.5 to 251.5, so the clamp below is needed
                // at the dark end.
                const float v =
                    columns[c][x] + rows[c][y] + static_cast<int>((noise >> (8 * c)) & 15) - 7.5f;
                const float scaled = std::min(255.0f, std::max(0.0f, v)) * 5.0f / 255.0f;
                const int base = static_cast<int>(scaled);
                // The fraction decides how many cells of the 4x4 tile round up: v = 100 scales to
                // 1.96, so 15 of the 16 thresholds raise it to level 2 and one leaves it at 1.
                level[c] = std::min(5, base + (scaled - base > threshold ? 1 : 0));
            }
            pixels[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>(level[0] * 36 + level[1] * 6 + level[2]);
        }
    }
    return pixels;
}

}  // namespace

const char* PictureKindName(PictureKind kind) {
    switch (kind) {
        case PictureKind::kAnime:
            return "anime";
        case PictureKind::kPhoto:
            return "photo";
        case PictureKind::kRandom:
            return "random";
    }
    return "?";
}

Bytes MakeBenchPicture(PictureKind kind, uint32_t width, uint32_t height, uint64_t seed) {
    BenchRandom rng{seed};
    Bytes palette(768);
    // The photo draws these bytes too, though its first 216 entries are then replaced, so the
    // pixel draws start from the same generator state for each kind.
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(rng.Next());
    if (kind == PictureKind::kPhoto) {
        // Must mirror the index formula of PhotoPixels: levels 5, 0, 2 make index 182, and entry
        // 182 becomes 255, 0, 102.
        for (int k = 0; k < 216; ++k) {
            palette[3 * k] = static_cast<uint8_t>(k / 36 * 51);
            palette[3 * k + 1] = static_cast<uint8_t>(k / 6 % 6 * 51);
            palette[3 * k + 2] = static_cast<uint8_t>(k % 6 * 51);
        }
    }
    palette[0] = palette[1] = palette[2] = 0;
    Bytes pixels;
    if (kind == PictureKind::kAnime) {
        pixels = AnimePixels(width, height, rng);
    } else if (kind == PictureKind::kPhoto) {
        pixels = PhotoPixels(width, height, rng);
    } else {
        pixels.resize(static_cast<size_t>(width) * height);
        for (uint8_t& p : pixels) p = static_cast<uint8_t>(rng.Next());
    }
    return GrpImage(width, height, palette, pixels);
}

Bytes BenchPicture(PictureKind kind, uint32_t width, uint32_t height) {
    return MakeBenchPicture(kind, width, height, 20260 + width * 7 + static_cast<uint64_t>(kind));
}

// Leaves *kind_ret untouched when it returns false. A new kind must join this list as well as
// PictureKindName, or its name is not recognised.
bool ParsePictureKind(const std::string& name, PictureKind* kind_ret) {
    for (PictureKind kind : {PictureKind::kAnime, PictureKind::kPhoto, PictureKind::kRandom}) {
        if (name == PictureKindName(kind)) {
            *kind_ret = kind;
            return true;
        }
    }
    return false;
}
