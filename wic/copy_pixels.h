// CopyPixels as IWICBitmapSource and IWICBitmapSourceTransform promise it:
// a rectangle of a plane of pixels into the caller's rows.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include <cstdint>

namespace wic {

// width x height pixels of `pixelBytes` bytes each, rows top to bottom and
// packed (width x pixelBytes bytes apart).
struct Plane {
    const uint8_t* pixels;
    uint32_t width;
    uint32_t height;
    uint32_t pixelBytes;
};

// Copies `rect` (null: all of it) of the plane seen at outWidth x outHeight
// into `buffer` (bufferSize bytes, rows `stride` bytes apart); at another
// size than the plane's each pixel is the one under its centre. Bytes between
// the rows are left as they were. E_INVALIDARG for a rectangle outside the
// picture, a stride below its row or a null buffer,
// WINCODEC_ERR_INSUFFICIENTBUFFER when the rows do not fit the buffer.
HRESULT CopyRect(const Plane& plane, uint32_t outWidth, uint32_t outHeight, const WICRect* rect, UINT stride,
                 UINT bufferSize, BYTE* buffer);

}  // namespace wic
