// The expanded GRP image: "GRP", a depth byte, one unread byte, a 256-entry
// RGB palette, width and height, then one palette index per pixel, rows top
// to bottom and unpadded.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kGrpDepthOffset = 3;
constexpr size_t kGrpPaletteOffset = 5;
constexpr size_t kGrpPaletteBytes = 768;
constexpr size_t kGrpWidthOffset = 773;
constexpr size_t kGrpHeightOffset = 777;
constexpr size_t kGrpHeadSize = 781;
constexpr int32_t kGrpDecodedDepth = 8;
