/*
 * Recognises a GRP picture from its first bytes and decides, before any pixel is expanded, whether
 * its declared sizes can be decoded. CheckGrpPicture runs CheckGrpHead first, then bounds the
 * width and height it read; the first failing test gives the status. CheckDeclaredLength is not
 * called from there.
 */
#include "decode/verdict.h"

#include "decode/bytes.h"
#include "decode/lzss.h"

int ProbeGrpHead(const uint8_t* head) {
    size_t s;
    if (!FindSzddSignature(head, kProbeBytes, &s)) return 0;
    if (s + kGrpLettersOffset + 3 > kProbeBytes) return 0;
    const uint8_t* letters = head + s + kGrpLettersOffset;
    return letters[0] == 'G' && letters[1] == 'R' && letters[2] == 'P' ? 1 : 0;
}

tesmora_status CheckDeclaredLength(uint32_t expandedLength) {
    return expandedLength == UINT32_MAX ? TESMORA_ERR_NO_MEMORY : TESMORA_OK;
}

tesmora_status CheckGrpHead(const uint8_t* stream, size_t streamLength, uint32_t headLimit,
                            GrpHead* head_ret) {
    GrpHead& head = *head_ret;
    const size_t want = headLimit < kGrpHeadSize ? headLimit : kGrpHeadSize;
    for (uint8_t& b : head.bytes) b = 0;
    head.produced = LzssExpand(stream, streamLength, head.bytes, want);
    head.depth = 0;
    head.width = 0;
    head.height = 0;
    // The depth byte needs one byte more than its offset. A declared length that stops before it
    // gives TOO_SHORT; a stream that ends early gives HEAD_CUT.
    if (head.produced <= kGrpDepthOffset)
        return want <= kGrpDepthOffset ? TESMORA_ERR_IMAGE_TOO_SHORT : TESMORA_ERR_HEAD_CUT;
    head.depth = static_cast<int8_t>(head.bytes[kGrpDepthOffset]);
    // Tested before the head's full length, so a short head with another depth reports DEPTH.
    if (head.depth != kGrpDecodedDepth) return TESMORA_ERR_DEPTH;
    if (want < kGrpHeadSize) return TESMORA_ERR_IMAGE_TOO_SHORT;
    if (head.produced < kGrpHeadSize) return TESMORA_ERR_HEAD_CUT;
    head.width = ReadLe32(head.bytes + kGrpWidthOffset);
    head.height = ReadLe32(head.bytes + kGrpHeightOffset);
    return TESMORA_OK;
}

tesmora_status CheckGrpPicture(const SzddContainer& container, GrpPicture* picture_ret) {
    GrpPicture& picture = *picture_ret;
    picture.sizes = GrpSizes{};
    picture.pixelsHeld = 0;
    tesmora_status status =
        CheckGrpHead(container.stream, container.streamLength, container.expandedLength, &picture.head);
    if (status != TESMORA_OK) return status;
    const GrpHead& head = picture.head;
    if (head.width > kMaxDibDimension || head.height > kMaxDibDimension) return TESMORA_ERR_DIMENSIONS;
    if (!ComputeGrpSizes(head.width, head.height, &picture.sizes)) return TESMORA_ERR_SIZE_OVERFLOW;
    // Cannot wrap: an OK head means expandedLength is at least kGrpHeadSize. This counts declared
    // pixels, not those the stream really yields.
    picture.pixelsHeld = container.expandedLength - static_cast<uint32_t>(kGrpHeadSize);
    if (picture.sizes.pixelCount > picture.pixelsHeld) return TESMORA_ERR_PIXELS_EXCEED;
    return TESMORA_OK;
}
