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
    if (rest > 1) most += (rest - 1) / kMatchBytes * kLzssMaxMatch + (rest - 1) % kMatchBytes;
    return most;
}

uint64_t UnreachedAtLeast(uint32_t pixelCount, size_t streamLength) {
    const uint64_t most = LzssMostExpanded(streamLength);
    const uint64_t pixels = most > kGrpHeadSize ? most - kGrpHeadSize : 0;
    return pixels >= pixelCount ? 0 : pixelCount - pixels;
}
