// The exact box filter written the plain way, as the yardstick of the scaled
// decode: each destination pixel is the area-weighted mean of the source
// pixels under it (source pixel x spans [x w, x w + w), destination pixel X
// [X W, X W + W), likewise down the picture), in integers rounded to nearest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_box {

// `rgb` holds width x height tightly packed RGB pixels; the result w x h.
std::vector<uint8_t> BoxFilter(const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t w, uint32_t h);

}  // namespace testing_box
