/*
 * Resamples an RGB picture by visiting, for each destination pixel, the source pixels that overlap
 * it and summing their channels by shared area. Positions are scaled up by the other picture's
 * size, so the overlaps are whole numbers and only the final division rounds.
 */
#include "testing/box_filter.h"

namespace testing_box {

namespace {

// The length of [a, a + la) within [b, b + lb).
uint64_t Overlap(uint64_t a, uint64_t la, uint64_t b, uint64_t lb) {
    const uint64_t lo = a > b ? a : b, hi = a + la < b + lb ? a + la : b + lb;
    return hi > lo ? hi - lo : 0;
}

}  // namespace

std::vector<uint8_t> BoxFilter(const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t w, uint32_t h) {
    // The weights under one destination pixel add up to this: with W = 3 and w = 2, X = 0 takes 2
    // from source column 0 and 1 from column 1, which is W.
    const uint64_t W = width, H = height, divisor = W * H;
    std::vector<uint8_t> out(size_t{w} * h * 3);
    for (uint64_t Y = 0; Y < h; ++Y)
        for (uint64_t X = 0; X < w; ++X) {
            uint64_t sum[3] = {};
            for (uint64_t y = Y * H / h; y < H && y * h < (Y + 1) * H; ++y)
                for (uint64_t x = X * W / w; x < W && x * w < (X + 1) * W; ++x) {
                    const uint64_t weight = Overlap(x * w, w, X * W, W) * Overlap(y * h, h, Y * H, H);
                    for (int c = 0; c < 3; ++c) sum[c] += weight * rgb[(y * W + x) * 3 + c];
                }
            for (int c = 0; c < 3; ++c)
                out[(Y * w + X) * 3 + c] = static_cast<uint8_t>((sum[c] + divisor / 2) / divisor);
        }
    return out;
}

}  // namespace testing_box
