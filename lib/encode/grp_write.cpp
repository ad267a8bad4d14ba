/*
 * Lays out an expanded image in one buffer: WriteGrpImage checks the sizes before it allocates,
 * then has WriteGrpHead fill the first 781 bytes and copies the indices behind them.
 */
#include "encode/grp_write.h"

#include <cstring>
#include <new>

#include "decode/grp.h"
#include "decode/sizes.h"

namespace {

void PutLe32(uint8_t* p, uint32_t v) {
    // Low byte first on any host: 320 (0x140) is stored as 40 01 00 00.
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

}  // namespace

void WriteGrpHead(const uint8_t* palette, uint32_t width, uint32_t height, uint8_t* head) {
    // Head bytes that no field below covers stay zero.
    std::memset(head, 0, kGrpHeadSize);
    std::memcpy(head, "GRP", 3);
    head[kGrpDepthOffset] = static_cast<uint8_t>(kGrpDecodedDepth);
    std::memcpy(head + kGrpPaletteOffset, palette, kGrpPaletteBytes);
    PutLe32(head + kGrpWidthOffset, width);
    PutLe32(head + kGrpHeightOffset, height);
}

bool WriteGrpImage(const uint8_t* palette, uint32_t width, uint32_t height, const uint8_t* pixels,
                   size_t pixelsLength, std::vector<uint8_t>* image_ret) {
    GrpSizes sizes;
    if (!ComputeGrpSizes(width, height, &sizes)) return false;
    if (pixelsLength != sizes.pixelCount) return false;
    // The whole image must fit the 32-bit expanded length of the container.
    if (sizes.pixelCount > UINT32_MAX - kGrpHeadSize) return false;
    try {
        image_ret->assign(kGrpHeadSize + pixelsLength, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint8_t* image = image_ret->data();
    WriteGrpHead(palette, width, height, image);
    // With no pixels the copy is skipped, as memcpy must not get a null pointer even for zero
    // bytes.
    if (pixelsLength) std::memcpy(image + kGrpHeadSize, pixels, pixelsLength);
    return true;
}
