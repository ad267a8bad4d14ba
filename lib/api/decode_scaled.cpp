// tesmora_decode_scaled: the picture at the size a thumbnail asks for, over
// the same ladder as tesmora_decode; the limits judge what is written.
#include "tesmora/tesmora.h"

#include "api/judge.h"
#include "api/layout.h"
#include "api/options.h"
#include "api/scaled_judge.h"
#include "decode/lzss.h"
#include "decode/scaled.h"

// Returns a changed copy, leaving the caller's options intact so that the destination can still be
// held to the real limits.
Options ScaledSourceOptions(const Options& options) {
    // The source is held to what the format allows (the ladder); its cost
    // follows the stream and the destination, not its declared size.
    Options source = options;
    source.maxWidth = source.maxHeight = source.maxPixels = source.maxUnreachedBytes = TESMORA_NO_LIMIT;
    return source;
}

// Checks the format, then width, height, pixels, layout and output bytes, and the first failure is
// the one returned. On success *stride and *needed_ret describe the destination buffer.
tesmora_status JudgeScaledDestination(const Options& o, tesmora_format format, uint32_t width, uint32_t height,
                                      size_t* stride, size_t* needed_ret, tesmora_info* info) {
    if (format != TESMORA_FORMAT_RGB8 && format != TESMORA_FORMAT_RGBA8) return TESMORA_ERR_ARGUMENT;
    tesmora_status status = CheckLimit(TESMORA_LIMIT_WIDTH, width, o.maxWidth, info);
    if (status == TESMORA_OK) status = CheckLimit(TESMORA_LIMIT_HEIGHT, height, o.maxHeight, info);
    // The product is taken in 64 bits: 65536 by 65536 is 4294967296, which would wrap to 0 in 32
    // bits and pass any limit.
    if (status == TESMORA_OK) status = CheckLimit(TESMORA_LIMIT_PIXELS, uint64_t{width} * height, o.maxPixels, info);
    if (status != TESMORA_OK) return status;
    status = Layout(width, height, format, stride, needed_ret);
    if (status != TESMORA_OK) return status;
    return CheckLimit(TESMORA_LIMIT_OUTPUT_BYTES, *needed_ret, o.maxOutputBytes, info);
}

namespace {

// Judges the source with the lifted limits, then the destination with the caller's own, and only
// then allocates. The two sets of options must not be swapped, or a large source would be refused
// for a small thumbnail.
tesmora_status ScaleInto(const void* data, size_t length, const Options& o, tesmora_format format, uint32_t width,
                         uint32_t height, size_t stride, void* out, size_t out_length, tesmora_info* info) {
    Judgement judged;
    tesmora_status status = Judge(data, length, ScaledSourceOptions(o), TESMORA_JUDGE_ALL, info, &judged);
    if (status != TESMORA_OK) return status;
    size_t needed;
    status = JudgeScaledDestination(o, format, width, height, &stride, &needed, info);
    if (status != TESMORA_OK) return status;
    if (out_length < needed) return TESMORA_ERR_BUFFER_SIZE;
    // Either side may be empty: no destination bytes, or a source flagged as empty. Both succeed
    // without touching out, so a non-empty destination keeps its old contents when the source is
    // empty.
    if (needed == 0 || (info->flags & TESMORA_INFO_EMPTY) != 0) {
        info->pixel_bytes_produced = 0;
        info->complete = 1;
        return TESMORA_OK;
    }
    if (out == nullptr) return TESMORA_ERR_ARGUMENT;
    size_t sumsBytes;
    // The size of the sums depends on both the destination and source widths; if it can't be had,
    // the call ends before anything is allocated.
    if (!ScaledSumsBytes(width, judged.picture.head.width, &sumsBytes)) return TESMORA_ERR_NO_MEMORY;
    auto* window = static_cast<uint8_t*>(o.Allocate(kLzssStagedWindowSize));
    // The sums are tried only once the window exists, so a null here covers both failures, and the
    // window is released only if it was obtained.
    auto* sums = window != nullptr ? static_cast<uint64_t*>(o.Allocate(sumsBytes)) : nullptr;
    if (sums == nullptr) {
        if (window != nullptr) o.Release(window);
        return TESMORA_ERR_NO_MEMORY;
    }
    const ScaledTarget target{static_cast<uint8_t*>(out), stride, format, width, height};
    const uint32_t pixels = DecodeGrpScaled(judged.container, judged.picture, target, window, sums);
    o.Release(sums);
    o.Release(window);
    // The count is compared with the pixel_bytes held in info since judging, not with needed, so
    // complete speaks of the source picture and not of the thumbnail's size.
    info->pixel_bytes_produced = pixels;
    info->complete = pixels == info->pixel_bytes ? 1 : 0;
    return TESMORA_OK;
}

}  // namespace

// Once the arguments are accepted, info is written on success and failure alike, unless the caller
// passed null.
extern "C" tesmora_status tesmora_decode_scaled(const void* data, size_t length, const tesmora_options* options,
                                                tesmora_format format, uint32_t dst_width, uint32_t dst_height,
                                                size_t stride, void* out, size_t out_length, tesmora_info* info) {
    Options o;
    if ((info != nullptr && !InfoFits(info)) || !ReadOptions(options, &o)) return TESMORA_ERR_ARGUMENT;
    tesmora_info found{};
    const tesmora_status status =
        ScaleInto(data, length, o, format, dst_width, dst_height, stride, out, out_length, &found);
    if (info != nullptr) WriteInfo(found, info);
    return status;
}
