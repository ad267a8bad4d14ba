// The sizes of picture the tool accepts, in and out: the library's limits
// (tesmora_options), the same for the PNG and BMP readers of `pack`, and
// what each job may hold in memory.
#pragma once

#include <cstdint>
#include <string>

#include "tesmora/tesmora.h"

struct PictureLimits {
    uint64_t maxWidth = TESMORA_DEFAULT_MAX_WIDTH;
    uint64_t maxHeight = TESMORA_DEFAULT_MAX_HEIGHT;
    uint64_t maxPixels = TESMORA_DEFAULT_MAX_PIXELS;
    uint64_t maxOutputBytes = TESMORA_DEFAULT_MAX_OUTPUT_BYTES;
    uint64_t maxUnreachedBytes = TESMORA_DEFAULT_MAX_UNREACHED_BYTES;  // pixels a cut file may leave undefined
    const char* language = nullptr;  // of the refusals' sentences (tesmora_explain); null: English
};

// --max-pixels N: 0 keeps the library's defaults; any other value is the one
// limit (width and height are then bounded by N alone), UINT64_MAX none.
// --max-unreached: 0 the library's default, UINT64_MAX none.
PictureLimits LimitsFor(uint64_t maxPixels, uint64_t maxUnreached = 0);

// The limits as the library takes them.
tesmora_options LibraryOptions(const PictureLimits& limits);

// "" when a width x height picture is within the limits, else the library's
// verdict (tesmora_check_limits) in its sentence, in limits.language
// ("too large: width 40000 is above the limit of 32768").
std::string SizeRefusal(uint64_t width, uint64_t height, const PictureLimits& limits);


// What a job holds at its peak, per pixel: convert the indices, the file
// written and the writer's growth; pack the colours (4), the indices, the
// GRP image, the compressor's working memory (tesmora_encode: 11 bytes a
// pixel for match lengths, sources and costs) and the stream and file it
// makes (9/8 each).
constexpr uint64_t kConvertBytesPerPixel = 3;
constexpr uint64_t kPackBytesPerPixel = 21;
constexpr uint64_t kQuantiseBytesPerPixel = 8;  // libimagequant's own copy and histogram
constexpr uint64_t kJobOverheadBytes = 2u << 20;
