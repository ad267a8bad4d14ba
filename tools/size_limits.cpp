/*
 * Turns the tool's single pixel limit into the library's set of limits, and phrases a refusal in
 * the library's own words by filling in the info that tesmora_explain reads.
 */
#include "size_limits.h"

PictureLimits LimitsFor(uint64_t maxPixels) {
    PictureLimits l;
    if (maxPixels == 0) return l;
    l.maxPixels = maxPixels;
    // A picture one pixel high may be N wide, so neither side can have a tighter bound than N.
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
    return o;
}

std::string SizeRefusal(uint64_t width, uint64_t height, const PictureLimits& limits) {
    tesmora_info info{};
    info.struct_size = sizeof info;
    // The info fields hold 32 bits, so a larger side is clamped here; limit_needed still carries
    // the full value. With N = 1000000, a 2000 x 600 picture passes both side checks and is
    // refused for its 1200000 pixels.
    info.width = width > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(width);
    info.height = height > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(height);
    // Checked in the library's order: width, height, then their product.
    if (width > limits.maxWidth) {
        info.limit = TESMORA_LIMIT_WIDTH, info.limit_value = limits.maxWidth, info.limit_needed = width;
    } else if (height > limits.maxHeight) {
        info.limit = TESMORA_LIMIT_HEIGHT, info.limit_value = limits.maxHeight, info.limit_needed = height;
    } else if (width * height > limits.maxPixels) {
        info.limit = TESMORA_LIMIT_PIXELS, info.limit_value = limits.maxPixels, info.limit_needed = width * height;
    } else {
        return "";
    }
    char text[256];
    tesmora_explain(TESMORA_ERR_LIMIT, &info, nullptr, text, sizeof text);
    return text;
}
