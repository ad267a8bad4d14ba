// The expander and the picture path as they were before the staged decode,
// compiled from the old sources, so that every ratio against "before" comes
// from the same run as the new figure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace baseline {

// The whole-output expander; same contract as LzssExpand.
size_t LzssExpand(const uint8_t* stream, size_t streamLength, uint8_t* output, size_t outputCount);

// The old copy of whole-image rows into a bottom-up DIB pixel block padded to
// 4 bytes (pad bytes zero): 0, or 8 for a depth other than 8 or sizes that do
// not fit.
int CopyRowsBottomUp(const uint8_t* source, uint8_t* destination, uint32_t width, uint32_t height,
                     int32_t depth);

// GetPicture's old body: the whole expanded image in a block of its own, then
// CopyRowsBottomUp into the pixel block.
int GetPicture(LPCSTR buf, LONG_PTR len, unsigned int flag, HLOCAL* pHBInfo, HLOCAL* pHBm);

}  // namespace baseline
