/*
 * Hands a Picture's pixels to WIC through two interfaces on one object. The Picture does the
 * decoding and keeps the results, so frames over the same one share them. Requests for indices go
 * through CopyAt to Picture::Indices and CopyRect; requests for colour go to Picture::CopyColour.
 * Callers of the scaling CopyPixels should first settle size and format with GetClosestSize and
 * GetClosestPixelFormat, because it refuses whatever those two would change.
 */
#include "frame.h"

#include <new>

#include "copy_pixels.h"
#include "module.h"

namespace wic {

namespace {

// The colour formats the scaled copies come in, each as the library writes
// it, with blue and red swapped where WIC's order is blue first. The picture
// is opaque, so premultiplied BGRA is BGRA.
struct ColourFormat {
    const GUID* guid;
    tesmora_format format;
    bool blueFirst;
};
const ColourFormat kColourFormats[] = {
    {&GUID_WICPixelFormat32bppBGRA, TESMORA_FORMAT_RGBA8, true},
    {&GUID_WICPixelFormat32bppPBGRA, TESMORA_FORMAT_RGBA8, true},
    {&GUID_WICPixelFormat32bppRGBA, TESMORA_FORMAT_RGBA8, false},
    {&GUID_WICPixelFormat24bppBGR, TESMORA_FORMAT_RGB8, true},
    {&GUID_WICPixelFormat24bppRGB, TESMORA_FORMAT_RGB8, false},
};

// Null for a format outside the table. That includes 8bppIndexed, which both callers test for
// themselves first.
const ColourFormat* FindColourFormat(const GUID& guid) {
    for (const ColourFormat& f : kColourFormats)
        if (*f.guid == guid) return &f;
    return nullptr;
}

}  // namespace

Frame::Frame(Picture* picture) : picture_(picture) {
    // Keeps the picture alive for as long as the frame, even when the decoder has been released.
    picture_->AddRef();
    LockModule();
}

Frame::~Frame() {
    picture_->Release();
    UnlockModule();
}

HRESULT Frame::Create(Picture* picture, IWICBitmapFrameDecode** frame_ret) {
    // The count starts at 1 and that reference is the caller's, so no AddRef follows. When memory
    // runs out the caller's pointer becomes null.
    Frame* frame = new (std::nothrow) Frame(picture);
    *frame_ret = frame;
    return frame != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT Frame::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    // Each base class has its own interface pointer within the object, so the cast must match the
    // iid. IUnknown is answered through the same base each time, as COM compares those pointers to
    // tell whether two interfaces belong to one object.
    if (iid == IID_IUnknown || iid == IID_IWICBitmapSource || iid == IID_IWICBitmapFrameDecode) {
        *object = static_cast<IWICBitmapFrameDecode*>(this);
    } else if (iid == kIidSourceTransform) {
        *object = static_cast<ISourceTransform*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG Frame::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG Frame::Release() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT Frame::GetSize(UINT* width, UINT* height) {
    if (width == nullptr || height == nullptr) return E_INVALIDARG;
    *width = picture_->width();
    *height = picture_->height();
    return S_OK;
}

HRESULT Frame::GetPixelFormat(WICPixelFormatGUID* format) {
    if (format == nullptr) return E_INVALIDARG;
    *format = GUID_WICPixelFormat8bppIndexed;
    return S_OK;
}

// GRP files say nothing of their resolution: the screen's classic 96 dpi.
HRESULT Frame::GetResolution(double* dpiX, double* dpiY) {
    if (dpiX == nullptr || dpiY == nullptr) return E_INVALIDARG;
    *dpiX = *dpiY = 96.0;
    return S_OK;
}

HRESULT Frame::CopyPalette(IWICPalette* palette) { return picture_->CopyPalette(palette); }

HRESULT Frame::CopyAt(UINT width, UINT height, const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer) {
    const uint8_t* indices;
    // The first call decodes the whole picture and later ones reuse it. A failed decode is
    // remembered too, except for lack of memory, which is tried again.
    const HRESULT hr = picture_->Indices(&indices);
    if (FAILED(hr)) return hr;
    // One byte a pixel: the palette index.
    const Plane plane = {indices, picture_->width(), picture_->height(), 1};
    return CopyRect(plane, width, height, rect, stride, bufferSize, buffer);
}

HRESULT Frame::CopyPixels(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer) {
    // Asking for the picture's own size makes CopyRect copy rows unscaled.
    return CopyAt(picture_->width(), picture_->height(), rect, stride, bufferSize, buffer);
}

HRESULT Frame::GetMetadataQueryReader(IWICMetadataQueryReader** reader) {
    if (reader != nullptr) *reader = nullptr;
    return WINCODEC_ERR_UNSUPPORTEDOPERATION;
}

// A GRP file carries no colour profile.
HRESULT Frame::GetColorContexts(UINT, IWICColorContext**, UINT* actualCount) {
    // Having no profiles is a success with a count of 0 here, so the count pointer is required,
    // unlike the outputs of the unsupported getters.
    if (actualCount == nullptr) return E_INVALIDARG;
    *actualCount = 0;
    return S_OK;
}

HRESULT Frame::GetThumbnail(IWICBitmapSource** thumbnail) {
    if (thumbnail != nullptr) *thumbnail = nullptr;
    return WINCODEC_ERR_CODECNOTHUMBNAIL;
}

HRESULT Frame::CopyPixels(const WICRect* rect, UINT width, UINT height, WICPixelFormatGUID* format,
                          WICBitmapTransformOptions transform, UINT stride, UINT bufferSize, BYTE* buffer) {
    // A size is accepted only if GetClosestSize leaves it alone. For a 320 x 200 picture, 160 x
    // 100 passes, while 640 x 200 would become 320 x 200 and is refused, as is a side of 0.
    UINT closestWidth = width, closestHeight = height;
    GetClosestSize(&closestWidth, &closestHeight);
    if (closestWidth != width || closestHeight != height) return E_INVALIDARG;
    if (transform != WICBitmapTransformRotate0) return WINCODEC_ERR_UNSUPPORTEDOPERATION;
    // Indices at another size: each pixel the one under its centre.
    if (format == nullptr || *format == GUID_WICPixelFormat8bppIndexed)
        return CopyAt(width, height, rect, stride, bufferSize, buffer);
    const ColourFormat* colour = FindColourFormat(*format);
    if (colour == nullptr) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    // The rectangle is in the coordinates of the scaled picture, not of the full one.
    return picture_->CopyColour(width, height, colour->format, colour->blueFirst, rect, stride, bufferSize, buffer);
}

// Any size from 1 x 1 up to the picture's own.
HRESULT Frame::GetClosestSize(UINT* width, UINT* height) {
    if (width == nullptr || height == nullptr) return E_INVALIDARG;
    // Each side is limited on its own, so the proportions may change: for a 320 x 200 picture, 640
    // x 100 becomes 320 x 100.
    if (*width == 0) *width = 1;
    if (*height == 0) *height = 1;
    if (*width > picture_->width()) *width = picture_->width();
    if (*height > picture_->height()) *height = picture_->height();
    return S_OK;
}

// Indices, or one of the colour formats; any other gets 32bppBGRA, what
// thumbnailers draw with.
HRESULT Frame::GetClosestPixelFormat(WICPixelFormatGUID* format) {
    if (format == nullptr) return E_INVALIDARG;
    // Indices need their own test because the table lists only colour formats.
    if (*format != GUID_WICPixelFormat8bppIndexed && FindColourFormat(*format) == nullptr)
        *format = GUID_WICPixelFormat32bppBGRA;
    return S_OK;
}

// Answers for the same single transform that the scaling CopyPixels accepts.
HRESULT Frame::DoesSupportTransform(WICBitmapTransformOptions transform, BOOL* supported) {
    if (supported == nullptr) return E_INVALIDARG;
    *supported = transform == WICBitmapTransformRotate0 ? TRUE : FALSE;
    return S_OK;
}

}  // namespace wic
