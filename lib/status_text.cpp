// The words of every status, in one place: each front-end shows these.
#include <cstdio>

#include "tesmora/tesmora.h"

namespace {

// Indexed by the numeric value of the status, so the order must match the enum; a new status needs
// its words at the same position.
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
};

constexpr unsigned long kHead = TESMORA_HEAD_BYTES;

}  // namespace

extern "C" const char* tesmora_status_text(tesmora_status status) {
    // As unsigned, a negative status becomes a very large index, so the one comparison below
    // catches values off either end.
    const auto k = static_cast<unsigned>(status);
    return k < sizeof kTexts / sizeof kTexts[0] ? kTexts[k] : "unknown status";
}

// Writes a sentence built from the facts in `info`, or the general words when there are none to
// add. The result is the length of the full text without its terminator, even if the buffer cut
// it: "out of memory" into 4 bytes stores "out" and returns 13.
extern "C" size_t tesmora_explain(tesmora_status status, const tesmora_info* info, char* text,
                                  size_t capacity) {
    char scratch[1];
    // A call without a buffer asks for the length; the text goes to one scratch byte and the full
    // length is still returned.
    if (text == nullptr || capacity == 0) {
        text = scratch;
        capacity = sizeof scratch;
    }
    // Stays negative until a case has written its text, which is how the fallback below knows it
    // is needed.
    int n = -1;
    if (info != nullptr) {
        const unsigned long w = info->width;
        const unsigned long h = info->height;
        switch (status) {
        case TESMORA_OK:
            // A picture whose stream ends among the pixels still has the status OK; `complete`
            // tells the two apart.
            if (info->complete)
                n = std::snprintf(text, capacity, "%lu x %lu, %d bits per pixel", w, h, static_cast<int>(info->depth));
            else
                n = std::snprintf(text, capacity, "%lu x %lu, %d bits per pixel, cut: the stream gives %lu of %lu pixel bytes",
                                  w, h, static_cast<int>(info->depth),
                                  static_cast<unsigned long>(info->pixel_bytes_produced),
                                  static_cast<unsigned long>(info->pixel_bytes));
            break;
        case TESMORA_ERR_NO_CONTAINER:
            // A stored length above 0 means that a signature was found but the header behind it
            // could not be read.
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
        case TESMORA_ERR_NO_MEMORY:
            // This is the length whose successor wraps to 0. For any other failed allocation `n`
            // stays negative and the general words are used.
            if (info->expanded_length == UINT32_MAX)
                n = std::snprintf(text, capacity, "out of memory: expanded length %lu cannot be held",
                                  static_cast<unsigned long>(info->expanded_length));
            break;
        // The remaining statuses have no sentence of their own here, so they get their words from
        // the table.
        default:
            break;
        }
    }
    // Also taken when snprintf itself reported an error above.
    if (n < 0) n = std::snprintf(text, capacity, "%s", tesmora_status_text(status));
    return n < 0 ? 0 : static_cast<size_t>(n);
}
