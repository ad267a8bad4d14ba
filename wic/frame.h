// The one frame of a GRP picture: 8-bit indices with the picture's palette,
// at 96 dpi; and the picture at any smaller size, as indices (each pixel the
// one under its centre) or in colour (box-filtered by the library, in memory
// of that size), which is how thumbnailers ask for it.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include "picture.h"
#include "source_transform.h"

namespace wic {

class Frame final : public IWICBitmapFrameDecode, public ISourceTransform {
public:
    // A frame over `picture` (which it keeps a reference to), with one reference.
    static HRESULT Create(Picture* picture, IWICBitmapFrameDecode** frame_ret);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IWICBitmapSource
    HRESULT STDMETHODCALLTYPE GetSize(UINT* width, UINT* height) override;
    HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* format) override;
    HRESULT STDMETHODCALLTYPE GetResolution(double* dpiX, double* dpiY) override;
    HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette* palette) override;
    HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer) override;

    // IWICBitmapFrameDecode
    HRESULT STDMETHODCALLTYPE GetMetadataQueryReader(IWICMetadataQueryReader** reader) override;
    HRESULT STDMETHODCALLTYPE GetColorContexts(UINT count, IWICColorContext** contexts, UINT* actualCount) override;
    HRESULT STDMETHODCALLTYPE GetThumbnail(IWICBitmapSource** thumbnail) override;

    // IWICBitmapSourceTransform
    HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT width, UINT height, WICPixelFormatGUID* format,
                                         WICBitmapTransformOptions transform, UINT stride, UINT bufferSize,
                                         BYTE* buffer) override;
    HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width, UINT* height) override;
    HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* format) override;
    HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions transform, BOOL* supported) override;

private:
    explicit Frame(Picture* picture);
    ~Frame();
    HRESULT CopyAt(UINT width, UINT height, const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer);

    volatile LONG refs_ = 1;
    Picture* const picture_;
};

}  // namespace wic
