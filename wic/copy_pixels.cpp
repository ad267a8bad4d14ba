/*
 * Copies a rectangle of a pixel plane into a caller's buffer, checking the rectangle, stride and
 * buffer size before writing the first byte. At the plane's own size it copies whole rows; at any
 * other, Sample picks one source pixel for each output pixel, without blending.
 */
#include "copy_pixels.h"

#include <cstring>

namespace wic {

namespace {

// The source row or column under the centre of output row or column `at` of `out`.
uint32_t Sample(uint32_t at, uint32_t out, uint32_t source) {
    // This is (at + 1/2) * source / out in whole numbers, rounded down. Shrinking 10 columns to 4
    // takes columns 1, 3, 6 and 8.
    return static_cast<uint32_t>((2 * uint64_t{at} + 1) * source / (2 * uint64_t{out}));
}

}  // namespace

HRESULT CopyRect(const Plane& plane, uint32_t outWidth, uint32_t outHeight, const WICRect* rect, UINT stride,
                 UINT bufferSize, BYTE* buffer) {
    WICRect whole = {0, 0, static_cast<INT>(outWidth), static_cast<INT>(outHeight)};
    const WICRect& r = rect != nullptr ? *rect : whole;
    if (r.X < 0 || r.Y < 0 || r.Width < 0 || r.Height < 0 || uint64_t(r.X) + uint64_t(r.Width) > outWidth ||
        uint64_t(r.Y) + uint64_t(r.Height) > outHeight)
        return E_INVALIDARG;
    if (r.Width == 0 || r.Height == 0) return S_OK;
    const size_t n = plane.pixelBytes;
    const uint64_t row = uint64_t(r.Width) * n;
    if (buffer == nullptr || stride < row) return E_INVALIDARG;
    // The last row needs only its pixels, not a full stride: 3 rows of 10 bytes at stride 16 need
    // 2 * 16 + 10 = 42 bytes.
    if (uint64_t{stride} * (r.Height - 1) + row > bufferSize) return WINCODEC_ERR_INSUFFICIENTBUFFER;

    const bool scaled = outWidth != plane.width || outHeight != plane.height;
    const size_t planeRow = size_t{plane.width} * n;
    for (INT y = 0; y < r.Height; ++y) {
        const uint32_t outY = uint32_t(r.Y + y);
        const uint32_t sourceY = scaled ? Sample(outY, outHeight, plane.height) : outY;
        const uint8_t* from = plane.pixels + size_t{sourceY} * planeRow;
        BYTE* to = buffer + size_t{stride} * y;
        if (!scaled) {
            std::memcpy(to, from + size_t(r.X) * n, size_t(row));
            continue;
        }
        for (INT x = 0; x < r.Width; ++x)
            std::memcpy(to + size_t(x) * n, from + size_t{Sample(uint32_t(r.X + x), outWidth, plane.width)} * n, n);
    }
    return S_OK;
}

}  // namespace wic
