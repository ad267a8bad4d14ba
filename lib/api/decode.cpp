// The reading half of the public API, over the one ladder of decode/.
#include "tesmora/tesmora.h"

#include <cstring>

#include "api/judge.h"
#include "api/layout.h"
#include "api/options.h"
#include "api/unreached.h"
#include "decode/pixels.h"
#include "decode/verdict.h"

namespace {

// The public header and the internal layout each define these sizes, so a change to one alone
// stops the build instead of letting the two drift apart.
static_assert(kGrpHeadSize == TESMORA_HEAD_BYTES, "one head size");
static_assert(kGrpPaletteBytes == TESMORA_PALETTE_BYTES, "one palette size");

// Needs info->pixel_bytes filled in first, because completeness is judged against it: with
// pixel_bytes 100, a count of 100 gives complete 1 and 99 gives 0. An empty picture, 0 of 0,
// counts as complete.
void NoteProduced(uint32_t pixels, tesmora_info* info) {
    info->pixel_bytes_produced = pixels;
    info->complete = pixels == info->pixel_bytes ? 1 : 0;
}

// Runs every check before allocating, so the window has a single release and no early return can
// leak it. The order also decides which error wins: a bad stream is reported before a bad flag,
// and a bad flag before a short buffer. info is filled along the way and stays meaningful on
// failure.
tesmora_status DecodeInto(const void* data, size_t length, const Options& o, tesmora_format format,
                          uint32_t flags, size_t stride, void* out, size_t out_length, tesmora_info* info) {
    Judgement judged;
    tesmora_status status = Judge(data, length, o, TESMORA_JUDGE_ALL, info, &judged);
    if (status != TESMORA_OK) return status;
    // Only a picture larger than the limit, whose stream is too short to be
    // sure of reaching all but the limit, can leave more than it unreached:
    // the count then settles it before a pixel is written.
    if (info->pixel_bytes > o.maxUnreachedBytes &&
        UnreachedAtMost(info->pixel_bytes, judged.container.streamLength) > o.maxUnreachedBytes) {
        status = CheckUnreached(o, CountReached(judged), info);
        if (status != TESMORA_OK) return status;
    }
    if ((flags & ~TESMORA_DECODE_BOTTOM_UP) != 0) return TESMORA_ERR_ARGUMENT;
    size_t needed;
    // Layout takes the stride by address, and the target below uses whatever value it leaves
    // there.
    status = Layout(info->width, info->height, format, &stride, &needed);
    if (status != TESMORA_OK) return status;
    status = CheckLimit(TESMORA_LIMIT_OUTPUT_BYTES, needed, o.maxOutputBytes, info);
    if (status != TESMORA_OK) return status;
    if (out_length < needed) return TESMORA_ERR_BUFFER_SIZE;
    // A picture with no bytes to write succeeds even when out is null, which is why the null check
    // comes after this one.
    if (needed == 0) {
        NoteProduced(0, info);
        return TESMORA_OK;
    }
    if (out == nullptr) return TESMORA_ERR_ARGUMENT;
    auto* window = static_cast<uint8_t*>(o.Allocate(kLzssStagedWindowSize));
    if (window == nullptr) return TESMORA_ERR_NO_MEMORY;
    // The last field is the negation of KeepUnreached.
    const PixelTarget target{static_cast<uint8_t*>(out), stride, (flags & TESMORA_DECODE_BOTTOM_UP) != 0, format,
                             !o.KeepUnreached()};
    // A stream that ends early is still TESMORA_OK; only the count and complete tell the caller
    // that pixels are missing. The window must outlive this call.
    NoteProduced(DecodeGrpPixels(judged.container, judged.picture, target, window), info);
    o.Release(window);
    return TESMORA_OK;
}

}  // namespace

extern "C" {

const char* tesmora_version(void) { return TESMORA_VERSION_STRING; }

uint32_t tesmora_version_number(void) { return TESMORA_VERSION_NUMBER; }

int tesmora_probe(const void* data, size_t length) {
    if (data == nullptr) return 0;
    // Zero-filled, so a short input is probed as if padded: with length 3, three bytes are copied
    // and the rest stay 0. At most kProbeBytes are copied, so the extra last byte is always 0.
    uint8_t head[kProbeBytes + 1] = {};
    const size_t n = length < kProbeBytes ? length : kProbeBytes;
    if (n) std::memcpy(head, data, n);
    return ProbeGrpHead(head);
}

// Works on a local info and copies it out even when judging fails, so the caller can see what was
// found. Only rejected arguments return without writing anything.
tesmora_status tesmora_read_info(const void* data, size_t length, const tesmora_options* options,
                                 tesmora_info* info) {
    Options o;
    if (!InfoFits(info) || !ReadOptions(options, &o)) return TESMORA_ERR_ARGUMENT;
    tesmora_info found{};
    Judgement judged;
    tesmora_status status = Judge(data, length, o, o.judge, &found, &judged);
    // Counting needs the full judgement; with a lesser one the produced count and complete stay as
    // Judge left them.
    if (status == TESMORA_OK && o.judge == TESMORA_JUDGE_ALL) {
        const uint32_t reached = CountReached(judged);
        NoteProduced(reached, &found);
        status = CheckUnreached(o, reached, &found);
    }
    WriteInfo(found, info);
    return status;
}

tesmora_status tesmora_check_limits(uint64_t width, uint64_t height, const tesmora_options* options,
                                    tesmora_info* info) {
    Options o;
    if (!InfoFits(info) || !ReadOptions(options, &o)) return TESMORA_ERR_ARGUMENT;
    tesmora_info found{};
    // No stream is read here, so complete is neither 1 nor 0.
    found.complete = -1;
    // Sizes beyond 32 bits are clamped for the report, not wrapped: 4294967301 shows as 4294967295
    // rather than 5. The limit check below still gets the full values.
    found.width = width > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(width);
    found.height = height > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(height);
    const tesmora_status status = CheckSizeLimits(o, width, height, &found);
    WriteInfo(found, info);
    return status;
}

tesmora_status tesmora_min_stride(uint32_t width, tesmora_format format, size_t* stride_ret) {
    if (stride_ret == nullptr) return TESMORA_ERR_ARGUMENT;
    return RowSize(width, format, stride_ret);
}

// The stride is a by-value parameter, so anything Layout does to it never reaches the caller.
tesmora_status tesmora_decoded_size(const tesmora_info* info, tesmora_format format, size_t stride,
                                    size_t* size_ret) {
    if (info == nullptr || size_ret == nullptr) return TESMORA_ERR_ARGUMENT;
    return Layout(info->width, info->height, format, &stride, size_ret);
}

tesmora_status tesmora_decode(const void* data, size_t length, const tesmora_options* options,
                              tesmora_format format, uint32_t flags, size_t stride, void* out, size_t out_length,
                              tesmora_info* info) {
    Options o;
    // Unlike the calls above, info may be null here; the decode then fills only the local copy.
    if ((info != nullptr && !InfoFits(info)) || !ReadOptions(options, &o)) return TESMORA_ERR_ARGUMENT;
    tesmora_info found{};
    const tesmora_status status = DecodeInto(data, length, o, format, flags, stride, out, out_length, &found);
    if (info != nullptr) WriteInfo(found, info);
    return status;
}

}  // extern "C"
