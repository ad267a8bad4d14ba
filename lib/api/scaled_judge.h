// What a scaled decode asks of the destination, judged in one place for
// tesmora_decode_scaled and the streaming decoder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/options.h"
#include "tesmora/tesmora.h"

// The source as a scaled decode judges it: held to what the format allows,
// the limits judging the destination instead.
Options ScaledSourceOptions(const Options& options);

// The format (RGB8 or RGBA8), then the limits against width x height, the
// layout (`*stride`, 0 for the smallest, written back) and the bytes written
// (`*needed_ret`); the numbers of a TESMORA_ERR_LIMIT go to `info`.
tesmora_status JudgeScaledDestination(const Options& options, tesmora_format format, uint32_t width, uint32_t height,
                                      size_t* stride, size_t* needed_ret, tesmora_info* info);
