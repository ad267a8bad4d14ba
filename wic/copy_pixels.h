// CopyPixels as IWICBitmapSource and IWICBitmapSourceTransform promise it:
// a rectangle of a plane of 8-bit indices into the caller's rows.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include <cstdint>

namespace wic {

// A plane of width x height indices, rows top to bottom, `width` bytes apart.
struct IndexPlane {
    const uint8_t* indices;
    uint32_t width;
    uint32_t height;
};

// Copies `rect` (null: all of it) of the plane seen at outWidth x outHeight
// into `buffer` (bufferSize bytes, rows `stride` bytes apart); at another
// size than the plane's each pixel is the one under its centre. Bytes between
// the rows are left as they were. E_INVALIDARG for a rectangle outside the
// picture, a stride below its width or a null buffer,
// WINCODEC_ERR_INSUFFICIENTBUFFER when the rows do not fit the buffer.
HRESULT CopyIndexRect(const IndexPlane& plane, uint32_t outWidth, uint32_t outHeight, const WICRect* rect,
                      UINT stride, UINT bufferSize, BYTE* buffer);

}  // namespace wic
