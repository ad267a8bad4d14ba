/*
 * Turns the user's environment setting into the decoder's size limits, and picks out the refusals
 * that setting can lift.
 */
#include "loader_limits.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

tesmora_options LoaderOptions() {
    tesmora_options options{};
    options.struct_size = sizeof options;
    const char* value = std::getenv(TESMORA_MAX_PIXELS_VARIABLE);
    if (value == nullptr || *value == '\0') return options;
    if (std::strcmp(value, "none") == 0) {
        options.max_width = options.max_height = options.max_pixels = TESMORA_NO_LIMIT;
        return options;
    }
    // strtoull alone would take "-1" and wrap it to a huge limit, or read "12abc" as 12.
    if (std::strspn(value, "0123456789") != std::strlen(value)) return options;
    // strtoull sets errno on overflow but never clears it; too large a number keeps the defaults.
    errno = 0;
    const unsigned long long pixels = std::strtoull(value, nullptr, 10);
    if (errno != 0 || pixels == 0) return options;
    options.max_width = options.max_height = options.max_pixels = pixels;
    return options;
}

bool RaisedByMaxPixels(tesmora_status status, const tesmora_info* info) {
    return status == TESMORA_ERR_LIMIT && info != nullptr &&
           (info->limit == TESMORA_LIMIT_WIDTH || info->limit == TESMORA_LIMIT_HEIGHT ||
            info->limit == TESMORA_LIMIT_PIXELS);
}
