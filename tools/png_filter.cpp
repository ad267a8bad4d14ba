/*
 * Filters rows of palette indices for PNG and estimates which filter leaves them easiest to pack.
 * JudgeFilters runs FilterRow on sampled rows with the five filters in turn, counts the filtered
 * bytes, and lets BitsPerByte turn the counts into entropy. A writer then calls FilterRow again
 * with the chosen filter for its real output. Nothing is kept between calls.
 */
#include "png_filter.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Picks the neighbour nearest to a + b - c, ties going to a, then b. With a 10, b 20, c 12 the
// estimate is 18, the distances 8, 2 and 6, so b wins.
uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

double BitsPerByte(const uint32_t* counts, uint64_t total) {
    double bits = 0;
    for (unsigned k = 0; k < 256; ++k)
        if (counts[k]) bits -= static_cast<double>(counts[k]) * std::log2(static_cast<double>(counts[k]) / total);
    // No bytes counted gives 8, the worst case, and avoids dividing by zero.
    return total ? bits / static_cast<double>(total) : 8;
}

}  // namespace

void FilterRow(const uint8_t* row, const uint8_t* prior, uint32_t width, PngFilter filter, uint8_t* out) {
    out[0] = static_cast<uint8_t>(filter);
    uint8_t* x = out + 1;
    switch (filter) {
        case PngFilter::kNone:
            std::memcpy(x, row, width);
            break;
        case PngFilter::kSub:
            x[0] = row[0];
            // Differences wrap modulo 256: 3 after 5 is stored as 254, and adding 5 back gives 3.
            for (uint32_t i = 1; i < width; ++i) x[i] = static_cast<uint8_t>(row[i] - row[i - 1]);
            break;
        case PngFilter::kUp:
            for (uint32_t i = 0; i < width; ++i) x[i] = static_cast<uint8_t>(row[i] - (prior ? prior[i] : 0));
            break;
        case PngFilter::kAverage:
            for (uint32_t i = 0; i < width; ++i) {
                const int a = i ? row[i - 1] : 0, b = prior ? prior[i] : 0;
                x[i] = static_cast<uint8_t>(row[i] - ((a + b) >> 1));
            }
            break;
        case PngFilter::kPaeth:
            for (uint32_t i = 0; i < width; ++i) {
                const int a = i ? row[i - 1] : 0, b = prior ? prior[i] : 0, c = prior && i ? prior[i - 1] : 0;
                x[i] = static_cast<uint8_t>(row[i] - Paeth(a, b, c));
            }
            break;
    }
}

FilterJudgement JudgeFilters(const IndexedPicture& picture) {
    constexpr PngFilter kFilters[] = {PngFilter::kNone, PngFilter::kSub, PngFilter::kUp, PngFilter::kAverage,
                                      PngFilter::kPaeth};
    constexpr unsigned kCount = sizeof kFilters / sizeof kFilters[0];
    // Every 16th row (against its row above) tells the picture's statistics at a sixteenth of the cost.
    const uint32_t w = picture.width, step = picture.height > 128 ? 16 : 1;
    std::vector<uint32_t> counts(256 * kCount, 0);
    std::vector<uint8_t> out(size_t{w} + 1);
    uint64_t total = 0;
    for (uint32_t y = 0; y < picture.height; y += step) {
        const uint8_t* row = &picture.pixels[size_t{y} * w];
        const uint8_t* prior = y ? row - w : nullptr;
        for (unsigned f = 0; f < kCount; ++f) {
            FilterRow(row, prior, w, kFilters[f], out.data());
            uint32_t* c = &counts[256 * f];
            // Starts at 1 to leave the filter byte out of the counts.
            for (uint32_t i = 1; i <= w; ++i) ++c[out[i]];
        }
        total += w;
    }
    FilterJudgement best;
    for (unsigned f = 0; f < kCount; ++f) {
        const double bits = BitsPerByte(&counts[256 * f], total);
        // The strict comparison keeps the earlier filter on a tie, so None wins over an equal one.
        if (f == 0 || bits < best.bitsPerByte) best = {kFilters[f], bits};
    }
    return best;
}
