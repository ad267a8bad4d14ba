/*
 * Builds the limits from the two command-line numbers, hands them to the library as options, and
 * asks the library itself for the verdict and wording on a given size.
 */
#include "size_limits.h"

PictureLimits LimitsFor(uint64_t maxPixels, uint64_t maxUnreached) {
    PictureLimits l;
    if (maxUnreached != 0) l.maxUnreachedBytes = maxUnreached;
    if (maxPixels == 0) return l;
    l.maxPixels = maxPixels;
    // With N pixels in all and at least one row, no side can exceed N, so these two add no
    // stricter limit.
    l.maxWidth = maxPixels;
    l.maxHeight = maxPixels;
    l.maxOutputBytes = TESMORA_NO_LIMIT;  // INDEX8: the pixel limit already bounds it
    return l;
}

tesmora_options LibraryOptions(const PictureLimits& limits) {
    tesmora_options o{};
    o.struct_size = sizeof o;
    o.max_width = limits.maxWidth;
    o.max_height = limits.maxHeight;
    o.max_pixels = limits.maxPixels;
    o.max_output_bytes = limits.maxOutputBytes;
    o.max_unreached_bytes = limits.maxUnreachedBytes;
    return o;
}

std::string SizeRefusal(uint64_t width, uint64_t height, const PictureLimits& limits) {
    const tesmora_options options = LibraryOptions(limits);
    tesmora_info info{};
    info.struct_size = sizeof info;
    const tesmora_status status = tesmora_check_limits(width, height, &options, &info);
    if (status == TESMORA_OK) return "";
    // The first call, without a buffer, only measures. The second needs one byte more for the
    // terminating null, which the resize then drops.
    const size_t n = tesmora_explain(status, &info, limits.language, nullptr, 0);
    std::string words(n + 1, '\0');
    tesmora_explain(status, &info, limits.language, &words[0], words.size());
    words.resize(n);
    return words;
}
