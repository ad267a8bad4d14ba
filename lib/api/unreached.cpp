/*
 * Turns a count of stream bytes into bounds on the pixels a cut stream leaves out. The most it can
 * expand to gives the least unreached and the fewest gives the most, both after the head's bytes
 * are taken off.
 */
#include "api/unreached.h"

#include "decode/grp.h"
#include "encode/lzss_compress.h"

namespace {

constexpr unsigned kTokensPerFlag = 8;
constexpr unsigned kMatchBytes = 2;
constexpr size_t kWholeGroup = 1 + kTokensPerFlag * kMatchBytes;

}  // namespace

uint64_t LzssMostExpanded(size_t streamLength) {
    const uint64_t groups = streamLength / kWholeGroup;
    const size_t rest = streamLength % kWholeGroup;
    uint64_t most = groups * kTokensPerFlag * kLzssMaxMatch;
    // The rest's first byte is its flag byte: 20 stream bytes are a group and 3 over, so 144 + 18
    // = 162.
    if (rest > 1) most += (rest - 1) / kMatchBytes * kLzssMaxMatch + (rest - 1) % kMatchBytes;
    return most;
}

uint64_t LzssLeastExpanded(size_t streamLength) {
    constexpr size_t kLiteralGroup = 1 + kTokensPerFlag;
    const uint64_t literals = uint64_t{streamLength / kLiteralGroup} * kTokensPerFlag;
    const size_t rest = streamLength % kLiteralGroup;
    // The last byte, the first of a match, gives nothing: one literal less
    // (behind a whole group), or none of the lone flag byte's group.
    if (rest == 0) return literals == 0 ? 0 : literals - 1;
    // With 14 bytes, 8 literals, then a flag byte, three literals and half a match: 11.
    return rest == 1 ? literals : literals + rest - 2;
}

namespace {

uint64_t UnreachedWith(uint32_t pixelCount, uint64_t expanded) {
    const uint64_t pixels = expanded > kGrpHeadSize ? expanded - kGrpHeadSize : 0;
    // Compared before subtracting, so the unsigned difference cannot wrap.
    return pixels >= pixelCount ? 0 : pixelCount - pixels;
}

}  // namespace

uint64_t UnreachedAtLeast(uint32_t pixelCount, size_t streamLength) {
    return UnreachedWith(pixelCount, LzssMostExpanded(streamLength));
}

uint64_t UnreachedAtMost(uint32_t pixelCount, size_t streamLength) {
    return UnreachedWith(pixelCount, LzssLeastExpanded(streamLength));
}
