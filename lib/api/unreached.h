// The limit on the pixel bytes a cut stream does not reach: judged from the
// count, or from the most a stream of that many bytes could give.
#pragma once

#include <cstddef>
#include <cstdint>

// The most bytes `streamLength` stream bytes can expand to: 17 of them, a
// flag byte and eight two-byte matches of 18, give 144; a group cut short
// gives 18 for each whole match and 1 for a lone byte behind them.
uint64_t LzssMostExpanded(size_t streamLength);

// The fewest bytes `streamLength` stream bytes expand to when read to their
// end: nine of them, a flag byte and eight literals, give 8 (a match gives 3
// for 2), and a stream may end with the first byte of a match, which gives
// nothing.
uint64_t LzssLeastExpanded(size_t streamLength);

// The pixel bytes of a picture of `pixelCount` that a stream of
// `streamLength` bytes certainly leaves unreached, whatever it holds.
uint64_t UnreachedAtLeast(uint32_t pixelCount, size_t streamLength);

// The most it can leave unreached.
uint64_t UnreachedAtMost(uint32_t pixelCount, size_t streamLength);
