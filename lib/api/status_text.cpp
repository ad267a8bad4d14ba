// The words of every status, in one place: each front-end shows these.
#include <cstdio>

#include "tesmora/tesmora.h"

namespace {

const char* const kTexts[] = {
    "ok",
    "no SZDD container",
    "not a GRP image",
    "image shorter than its head",
    "stream ends inside the image head",
    "unsupported depth",
    "width or height too large",
    "picture sizes overflow",
    "pixels exceed the expanded length",
    "out of memory",
    "invalid argument",
    "stride smaller than a row",
    "output buffer too small",
    "picture too large for a GRP file",
    "picture above a limit",
    "more than 256 colours",
    "transparent pixels",
};

const char* const kNames[] = {
    "OK",
    "ERR_NO_CONTAINER",
    "ERR_NOT_GRP",
    "ERR_IMAGE_TOO_SHORT",
    "ERR_HEAD_CUT",
    "ERR_DEPTH",
    "ERR_DIMENSIONS",
    "ERR_SIZE_OVERFLOW",
    "ERR_PIXELS_EXCEED",
    "ERR_NO_MEMORY",
    "ERR_ARGUMENT",
    "ERR_STRIDE",
    "ERR_BUFFER_SIZE",
    "ERR_TOO_LARGE",
    "ERR_LIMIT",
    "ERR_COLOURS",
    "ERR_TRANSPARENT",
};
static_assert(sizeof kNames == sizeof kTexts, "a name for every text");

constexpr unsigned long kHead = TESMORA_HEAD_BYTES;

}  // namespace

extern "C" const char* tesmora_status_text(tesmora_status status) {
    const auto k = static_cast<unsigned>(status);
    return k < sizeof kTexts / sizeof kTexts[0] ? kTexts[k] : "unknown status";
}

extern "C" const char* tesmora_status_name(tesmora_status status) {
    const auto k = static_cast<unsigned>(status);
    return k < sizeof kNames / sizeof kNames[0] ? kNames[k] : nullptr;
}

extern "C" size_t tesmora_explain(tesmora_status status, const tesmora_info* info, const char* /*language*/,
                                  char* text, size_t capacity) {
    char scratch[1];
    if (text == nullptr || capacity == 0) {
        text = scratch;
        capacity = sizeof scratch;
    }
    int n = -1;
    if (info != nullptr && info->struct_size >= sizeof(tesmora_info)) {
        const unsigned long w = info->width;
        const unsigned long h = info->height;
        switch (status) {
        case TESMORA_OK:
            if (info->complete != 0)
                n = std::snprintf(text, capacity, "%lu x %lu, %d bits per pixel", w, h, static_cast<int>(info->depth));
            else
                n = std::snprintf(text, capacity, "%lu x %lu, %d bits per pixel, cut: the stream gives %lu of %lu pixel bytes",
                                  w, h, static_cast<int>(info->depth),
                                  static_cast<unsigned long>(info->pixel_bytes_produced),
                                  static_cast<unsigned long>(info->pixel_bytes));
            break;
        case TESMORA_ERR_NO_CONTAINER:
            if (info->stored_length > 0)
                n = std::snprintf(text, capacity, "truncated: the SZDD header is cut short (%lu of 14 bytes)",
                                  static_cast<unsigned long>(info->stored_length));
            else
                n = std::snprintf(text, capacity, "not a GRP image (no SZDD container)");
            break;
        case TESMORA_ERR_NOT_GRP:
            n = std::snprintf(text, capacity, "not a GRP image (the container holds something else)");
            break;
        case TESMORA_ERR_IMAGE_TOO_SHORT:
            n = std::snprintf(text, capacity, "truncated: the image is %lu bytes, less than its %lu-byte head",
                              static_cast<unsigned long>(info->expanded_length), kHead);
            break;
        case TESMORA_ERR_HEAD_CUT:
            n = std::snprintf(text, capacity, "truncated: the stream ends after %lu bytes of the %lu-byte head",
                              static_cast<unsigned long>(info->head_bytes_produced), kHead);
            break;
        case TESMORA_ERR_DEPTH:
            n = std::snprintf(text, capacity, "unsupported depth: %d bits per pixel (only 8-bit images are read)",
                              static_cast<int>(info->depth));
            break;
        case TESMORA_ERR_DIMENSIONS:
            n = std::snprintf(text, capacity, "too large: width %lu or height %lu is above %lu", w, h,
                              static_cast<unsigned long>(TESMORA_MAX_DIMENSION));
            break;
        case TESMORA_ERR_SIZE_OVERFLOW:
            n = std::snprintf(text, capacity, "too large: %lu x %lu does not fit in 32 bits", w, h);
            break;
        case TESMORA_ERR_PIXELS_EXCEED:
            n = std::snprintf(text, capacity, "truncated: %lu x %lu needs %lu bytes, image holds %lu", w, h,
                              static_cast<unsigned long>(info->pixel_bytes),
                              static_cast<unsigned long>(info->pixel_bytes_held));
            break;
        case TESMORA_ERR_LIMIT: {
            const auto needed = static_cast<unsigned long long>(info->limit_needed);
            const auto limit = static_cast<unsigned long long>(info->limit_value);
            if (info->limit == TESMORA_LIMIT_WIDTH)
                n = std::snprintf(text, capacity, "too large: width %llu is above the limit of %llu", needed, limit);
            else if (info->limit == TESMORA_LIMIT_HEIGHT)
                n = std::snprintf(text, capacity, "too large: height %llu is above the limit of %llu", needed, limit);
            else if (info->limit == TESMORA_LIMIT_PIXELS)
                n = std::snprintf(text, capacity, "too large: %lu x %lu is %llu pixels, above the limit of %llu", w, h,
                                  needed, limit);
            else if (info->limit == TESMORA_LIMIT_OUTPUT_BYTES)
                n = std::snprintf(text, capacity, "too large: %lu x %lu decodes to %llu bytes, above the limit of %llu",
                                  w, h, needed, limit);
            break;
        }
        case TESMORA_ERR_COLOURS:
            n = std::snprintf(text, capacity,
                              "too many colours: the picture has %lu, a GRP image holds 256 (quantise it first)",
                              static_cast<unsigned long>(info->colours));
            break;
        case TESMORA_ERR_TRANSPARENT:
            n = std::snprintf(text, capacity,
                              "transparent: %lu pixels are not opaque, and a GRP image has no transparency "
                              "(flatten it onto a background colour first)",
                              static_cast<unsigned long>(info->transparent_pixels));
            break;
        case TESMORA_ERR_NO_MEMORY:
            if (info->expanded_length == UINT32_MAX)
                n = std::snprintf(text, capacity, "out of memory: expanded length %lu cannot be held",
                                  static_cast<unsigned long>(info->expanded_length));
            break;
        default:
            break;
        }
    }
    if (n < 0) n = std::snprintf(text, capacity, "%s", tesmora_status_text(status));
    return n < 0 ? 0 : static_cast<size_t>(n);
}
