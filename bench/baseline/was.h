// The expander and the pixel writer as they were on 19 December 2026, before
// RGB8 got symbols of its own and the fill and token loops changed: same
// contracts as decode/lzss.h and decode/pixels.h.
#pragma once

#include "decode/lzss.h"
#include "decode/pixels.h"

namespace was {

size_t LzssExpand(const uint8_t* stream, size_t streamLength, uint8_t* output, size_t outputCount);
size_t LzssExpandStaged(const uint8_t* stream, size_t streamLength, size_t outputCount, uint8_t* window,
                        LzssSink sink, void* context);
size_t LzssExpandStagedColours(const uint8_t* stream, size_t streamLength, size_t outputCount,
                               const uint32_t* colours, uint8_t* window, LzssSink sink, void* context);
size_t LzssExpandPast(const uint8_t* stream, size_t streamLength, size_t skip, uint8_t* output,
                      size_t outputCount, uint8_t* window);
size_t LzssExpandPastColours(const uint8_t* stream, size_t streamLength, size_t skip, const uint32_t* colours,
                             uint8_t* output, size_t outputCount, uint8_t* window);
uint32_t DecodeGrpPixels(const SzddContainer& container, const GrpPicture& picture, const PixelTarget& target,
                         uint8_t* window);

}  // namespace was
