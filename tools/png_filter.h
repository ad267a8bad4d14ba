// PNG row filters for palettised rows (one byte a pixel), and a quick judge
// of which one leaves the rows the least to pack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture.h"

enum class PngFilter : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// Writes the filter byte and the `width` filtered bytes of `row` to `out`;
// `prior` is the row above, or null for the first.
void FilterRow(const uint8_t* row, const uint8_t* prior, uint32_t width, PngFilter filter, uint8_t* out);

// The filter whose output has the fewest bits per byte by its byte counts
// (order-0 entropy), judged on a sample of rows, and those bits.
struct FilterJudgement {
    PngFilter filter = PngFilter::kNone;
    double bitsPerByte = 8;
    // So close to 8 bits that deflate's codes cannot beat storing the rows (noise).
    bool NothingToPack() const { return bitsPerByte > 7.97; }
};
FilterJudgement JudgeFilters(const IndexedPicture& picture);
