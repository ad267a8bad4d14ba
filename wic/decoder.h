// The WIC decoder of GRP files: one frame, the picture's palette, the
// library's verdict on every file it is given.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include "picture.h"

namespace wic {

class Decoder final : public IWICBitmapDecoder {
public:
    // A new decoder, asked for `iid` (the class factory's CreateInstance).
    static HRESULT Create(REFIID iid, void** object);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IWICBitmapDecoder
    HRESULT STDMETHODCALLTYPE QueryCapability(IStream* stream, DWORD* capability) override;
    HRESULT STDMETHODCALLTYPE Initialize(IStream* stream, WICDecodeOptions options) override;
    HRESULT STDMETHODCALLTYPE GetContainerFormat(GUID* format) override;
    HRESULT STDMETHODCALLTYPE GetDecoderInfo(IWICBitmapDecoderInfo** info) override;
    HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette* palette) override;
    HRESULT STDMETHODCALLTYPE GetMetadataQueryReader(IWICMetadataQueryReader** reader) override;
    HRESULT STDMETHODCALLTYPE GetPreview(IWICBitmapSource** preview) override;
    HRESULT STDMETHODCALLTYPE GetColorContexts(UINT count, IWICColorContext** contexts, UINT* actualCount) override;
    HRESULT STDMETHODCALLTYPE GetThumbnail(IWICBitmapSource** thumbnail) override;
    HRESULT STDMETHODCALLTYPE GetFrameCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetFrame(UINT index, IWICBitmapFrameDecode** frame) override;

private:
    Decoder();
    ~Decoder();
    // The picture once Initialize has succeeded, with a reference for the caller; else null.
    Picture* TakePicture();

    volatile LONG refs_ = 1;
    SRWLOCK lock_ = SRWLOCK_INIT;  // over picture_
    Picture* picture_ = nullptr;
};

}  // namespace wic
