#include "decode/sizes.h"

namespace {

bool MultiplyChecked(uint32_t a, uint32_t b, uint32_t* product_ret) {
    if (a != 0 && b > UINT32_MAX / a) return false;
    *product_ret = a * b;
    return true;
}

}  // namespace

bool ComputeGrpSizes(uint32_t width, uint32_t height, GrpSizes* sizes_ret) {
    // DIB readers take every row of an uncompressed bitmap as padded to 4 bytes.
    if (width > UINT32_MAX - 3) return false;
    GrpSizes sizes;
    sizes.stride = (width + 3) & ~3u;
    if (!MultiplyChecked(width, height, &sizes.pixelCount)) return false;
    if (!MultiplyChecked(sizes.stride, height, &sizes.blockSize)) return false;
    *sizes_ret = sizes;
    return true;
}
