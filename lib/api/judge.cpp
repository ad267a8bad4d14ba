/*
 * Locates a compressed picture in a block of memory and judges it in deepening steps: placement,
 * container header, image head, then pixel sizes and limits. Judge runs these steps, stops at the
 * depth asked for or at the first failure, and leaves what it learned in the tesmora_info. The
 * limit checks all go through CheckLimit, which records the numbers of the one that failed.
 * CountReached needs a Judgement that Judge has filled through the picture step, and its result is
 * what CheckUnreached takes.
 */
#include "api/judge.h"

#include <cstring>

#include "api/unreached.h"
#include "decode/lzss.h"

namespace {

// The first bytes as a host hands them over: missing bytes are zero.
struct ProbeHead {
    // The byte past the probe window stays zero, since the copy stops at kProbeBytes.
    uint8_t bytes[kProbeBytes + 1] = {};
    ProbeHead(const uint8_t* data, size_t length) {
        if (length > kProbeBytes) length = kProbeBytes;
        if (length) std::memcpy(bytes, data, length);
    }
};

// Where the container starts, by the options' rule; TESMORA_ERR_NO_CONTAINER
// when there is none.
tesmora_status Place(const uint8_t* bytes, size_t length, const Options& options, size_t* offset_ret) {
    size_t s = 0;
    switch (options.container) {
    case TESMORA_CONTAINER_PROBE: {
        const ProbeHead head(bytes, length);
        // The search runs over the padded window, so a match must also start inside the real data;
        // Judge later subtracts this offset from length.
        if (!FindSzddSignature(head.bytes, kProbeBytes, &s) || s >= length) return TESMORA_ERR_NO_CONTAINER;
        break;
    }
    case TESMORA_CONTAINER_SEARCH:
        if (!FindSzddSignature(bytes, length, &s)) return TESMORA_ERR_NO_CONTAINER;
        break;
    case TESMORA_CONTAINER_AT_OFFSET:
        // An offset equal to length is refused too: 10 in a 10-byte block leaves nothing to read.
        // Being below length, the offset then fits a size_t.
        if (options.containerOffset >= length) return TESMORA_ERR_NO_CONTAINER;
        s = static_cast<size_t>(options.containerOffset);
        break;
    }
    *offset_ret = s;
    return TESMORA_OK;
}

void NoteHead(const GrpHead& h, tesmora_info* info) {
    info->head_bytes_produced = static_cast<uint32_t>(h.produced);
    info->depth = h.depth;
    info->width = h.width;
    info->height = h.height;
    // The palette is copied only from a whole head; otherwise it stays as Judge cleared it.
    if (h.produced >= kGrpHeadSize) {
        std::memcpy(info->palette, h.bytes + kGrpPaletteOffset, kGrpPaletteBytes);
        if (h.width == 0 || h.height == 0) info->flags |= TESMORA_INFO_EMPTY;
    }
}

}  // namespace

tesmora_status CheckLimit(tesmora_limit which, uint64_t needed, uint64_t limit, tesmora_info* info) {
    // A value equal to its limit passes, and info is touched only on failure.
    if (needed <= limit) return TESMORA_OK;
    info->limit = which;
    info->limit_value = limit;
    info->limit_needed = needed;
    return TESMORA_ERR_LIMIT;
}

tesmora_status CheckSizeLimits(const Options& o, uint64_t width, uint64_t height, tesmora_info* info) {
    tesmora_status s = CheckLimit(TESMORA_LIMIT_WIDTH, width, o.maxWidth, info);
    if (s == TESMORA_OK) s = CheckLimit(TESMORA_LIMIT_HEIGHT, height, o.maxHeight, info);
    // Both at most 2^32 - 1 when they passed, or the product may be what overflows.
    if (s == TESMORA_OK) {
        // UINT64_MAX stands for a product that might not fit, so such a size passes only a pixel
        // limit of UINT64_MAX.
        const uint64_t pixels = width > UINT32_MAX || height > UINT32_MAX ? UINT64_MAX : width * height;
        s = CheckLimit(TESMORA_LIMIT_PIXELS, pixels, o.maxPixels, info);
    }
    return s;
}

tesmora_status Judge(const void* data, size_t length, const Options& options, tesmora_judge judge,
                     tesmora_info* info, Judgement* judgement_ret) {
    // The struct size must survive the clearing, as it tells how much the caller's struct can
    // hold.
    const uint32_t size = info->struct_size;
    std::memset(info, 0, sizeof *info);
    info->struct_size = size;
    // Stays -1 here, for not counted: only a count of the stream can tell whether the picture is
    // complete.
    info->complete = -1;
    if (data == nullptr) return length ? TESMORA_ERR_ARGUMENT : TESMORA_ERR_NO_CONTAINER;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t s;
    tesmora_status status = Place(bytes, length, options, &s);
    if (status != TESMORA_OK) return status;
    // Recorded before the header is read, so that a header cut short can still be explained by its
    // stored length.
    info->container_offset = s;
    info->stored_length = length - s;
    SzddContainer& container = judgement_ret->container;
    if (!ReadSzddContainer(bytes + s, length - s, &container)) return TESMORA_ERR_NO_CONTAINER;
    // Only the probe placement tests the head here, and it does so on the block's first bytes, not
    // from s.
    if (options.container == TESMORA_CONTAINER_PROBE && !ProbeGrpHead(ProbeHead(bytes, length).bytes))
        return TESMORA_ERR_NOT_GRP;
    info->expanded_length = container.expandedLength;
    if (judge == TESMORA_JUDGE_CONTAINER) return TESMORA_OK;

    GrpPicture& picture = judgement_ret->picture;
    if (judge == TESMORA_JUDGE_HEAD) {
        status = CheckGrpHead(container.stream, container.streamLength, kGrpHeadSize, &picture.head);
        // Noted before the status is returned, so a refused head still reports its depth and
        // sizes.
        NoteHead(picture.head, info);
        return status;
    }
    status = CheckDeclaredLength(container.expandedLength);
    if (status != TESMORA_OK) return status;
    status = CheckGrpPicture(container, &picture);
    NoteHead(picture.head, info);
    info->pixel_bytes = picture.sizes.pixelCount;
    info->pixel_bytes_held = picture.pixelsHeld;
    // With these two statuses no pixel count is reported.
    if (status == TESMORA_ERR_DIMENSIONS || status == TESMORA_ERR_SIZE_OVERFLOW) info->pixel_bytes = 0;
    if (status != TESMORA_OK) return status;
    status = CheckSizeLimits(options, info->width, info->height, info);
    // Without the count, what the stream's length allows.
    if (status == TESMORA_OK && judge == TESMORA_JUDGE_PICTURE)
        status = CheckLimit(TESMORA_LIMIT_UNREACHED, UnreachedAtLeast(picture.sizes.pixelCount, container.streamLength),
                            options.maxUnreachedBytes, info);
    return status;
}

uint32_t CountReached(const Judgement& judged) {
    // Measuring stops at the end of the pixels, so surplus stream is not counted. The head must
    // have been produced in full, or the subtraction below would wrap.
    const size_t reached = LzssMeasure(judged.container.stream, judged.container.streamLength,
                                       kGrpHeadSize + size_t{judged.picture.sizes.pixelCount});
    return static_cast<uint32_t>(reached - kGrpHeadSize);
}

tesmora_status CheckUnreached(const Options& options, uint32_t reached, tesmora_info* info) {
    // Needs reached to be at most pixel_bytes. With 1000 pixel bytes and a limit of 100, reaching
    // 900 passes and 899 fails with 101 needed.
    return CheckLimit(TESMORA_LIMIT_UNREACHED, info->pixel_bytes - reached, options.maxUnreachedBytes, info);
}
