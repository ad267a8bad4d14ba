// Every size worked out from an image's width and height, checked against the
// 32-bit sizes the module works in.
#pragma once

#include <cstdint>

struct GrpSizes {
    uint32_t pixelCount;  // width x height: pixel bytes in the GRP image (rows unpadded)
    uint32_t stride;      // bytes per DIB row: width rounded up to a multiple of 4
    uint32_t blockSize;   // stride x height: the DIB pixel block
};

// False when any of the three does not fit in 32 bits.
bool ComputeGrpSizes(uint32_t width, uint32_t height, GrpSizes* sizes_ret);
