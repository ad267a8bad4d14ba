// The verdict on a file held in memory, as far as the options ask, with every
// fact it found written to a tesmora_info.
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/options.h"
#include "decode/verdict.h"

struct Judgement {
    SzddContainer container{};
    GrpPicture picture{};
};

// Finds the container where the options place it, then judges it up to
// `judge` (the count excepted: that is the caller's; for TESMORA_JUDGE_PICTURE
// the unreached pixels are judged from the stream's length). `info` is
// cleared first.
tesmora_status Judge(const void* data, size_t length, const Options& options, tesmora_judge judge,
                     tesmora_info* info, Judgement* judgement_ret);

// TESMORA_ERR_LIMIT with the numbers in `info` when `needed` is above `limit`.
tesmora_status CheckLimit(tesmora_limit which, uint64_t needed, uint64_t limit, tesmora_info* info);

// The limits of the options on a width x height picture: width, height, then pixels.
tesmora_status CheckSizeLimits(const Options& options, uint64_t width, uint64_t height, tesmora_info* info);

// The pixel bytes the stream of a judged picture gives, counted from token
// lengths (head bytes are not pixels).
uint32_t CountReached(const Judgement& judged);

// The limit on unreached pixel bytes, for a picture whose stream gives
// `reached` of info->pixel_bytes.
tesmora_status CheckUnreached(const Options& options, uint32_t reached, tesmora_info* info);
