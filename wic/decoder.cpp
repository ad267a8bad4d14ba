/*
 * Presents a GRP file to WIC as a decoder with one frame. Initialize loads a Picture and stores it
 * once; CopyPalette, GetFrameCount and GetFrame then take a counted reference through TakePicture,
 * and fail with WINCODEC_ERR_NOTINITIALIZED before that. The lock covers only the pointer to the
 * picture, not the loading or use of it.
 */
#include "decoder.h"

#include <new>

#include "frame.h"
#include "guids.h"
#include "module.h"

namespace wic {

Decoder::Decoder() { LockModule(); }

Decoder::~Decoder() {
    if (picture_ != nullptr) picture_->Release();
    UnlockModule();
}

HRESULT Decoder::Create(REFIID iid, void** object) {
    Decoder* decoder = new (std::nothrow) Decoder;
    if (decoder == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = decoder->QueryInterface(iid, object);
    // Leaves the caller's reference as the only one, or deletes the decoder when it does not have
    // the interface asked for.
    decoder->Release();
    return hr;
}

HRESULT Decoder::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IWICBitmapDecoder) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IWICBitmapDecoder*>(this);
    AddRef();
    return S_OK;
}

ULONG Decoder::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG Decoder::Release() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

Picture* Decoder::TakePicture() {
    AcquireSRWLockShared(&lock_);
    Picture* picture = picture_;
    // Counted before the lock is let go, so the picture stays alive for the caller, who must
    // Release it.
    if (picture != nullptr) picture->AddRef();
    ReleaseSRWLockShared(&lock_);
    return picture;
}

HRESULT Decoder::QueryCapability(IStream* stream, DWORD* capability) {
    if (stream == nullptr || capability == nullptr) return E_INVALIDARG;
    bool ours;
    // Probe puts the stream back where it was. A stream the library turns down is still a success
    // here, with capability 0; only a failure to read or seek is returned as an error.
    const HRESULT hr = Picture::Probe(stream, &ours);
    if (FAILED(hr)) return hr;
    *capability = ours ? WICBitmapDecoderCapabilityCanDecodeAllImages : 0;
    return S_OK;
}

// WIC hands the stream over positioned behind the pattern it matched: the
// picture is read from the stream's start.
HRESULT Decoder::Initialize(IStream* stream, WICDecodeOptions) {
    if (stream == nullptr) return E_INVALIDARG;
    // Spares a second Initialize the reading of its stream. This check alone does not decide,
    // since another thread may store a picture while this one is loading.
    Picture* held = TakePicture();
    if (held != nullptr) {
        held->Release();
        return WINCODEC_ERR_WRONGSTATE;
    }
    Picture* picture;
    const HRESULT hr = Picture::Load(stream, &picture);
    if (FAILED(hr)) return hr;
    // Load has run outside the lock, so other calls did not wait for the stream. If two threads
    // get this far, the first to store its picture wins and the other releases its own.
    AcquireSRWLockExclusive(&lock_);
    const bool first = picture_ == nullptr;
    // The decoder takes over the reference Load returned, and the destructor gives it back.
    if (first) picture_ = picture;
    ReleaseSRWLockExclusive(&lock_);
    if (!first) {
        picture->Release();
        return WINCODEC_ERR_WRONGSTATE;
    }
    return S_OK;
}

HRESULT Decoder::GetContainerFormat(GUID* format) {
    if (format == nullptr) return E_INVALIDARG;
    *format = kContainerFormat;
    return S_OK;
}

// What the registry says of this decoder, as WIC reads it.
HRESULT Decoder::GetDecoderInfo(IWICBitmapDecoderInfo** info) {
    if (info == nullptr) return E_INVALIDARG;
    *info = nullptr;
    IWICImagingFactory* factory;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    IWICComponentInfo* component;
    hr = factory->CreateComponentInfo(kDecoderClsid, &component);
    if (SUCCEEDED(hr)) {
        // On success info holds its own reference, so the component and the factory can both be
        // released here.
        hr = component->QueryInterface(IID_IWICBitmapDecoderInfo, reinterpret_cast<void**>(info));
        component->Release();
    }
    factory->Release();
    return hr;
}

// A GRP file has one palette, the frame's.
HRESULT Decoder::CopyPalette(IWICPalette* palette) {
    Picture* picture = TakePicture();
    if (picture == nullptr) return WINCODEC_ERR_NOTINITIALIZED;
    const HRESULT hr = picture->CopyPalette(palette);
    picture->Release();
    return hr;
}

HRESULT Decoder::GetMetadataQueryReader(IWICMetadataQueryReader** reader) {
    if (reader != nullptr) *reader = nullptr;
    return WINCODEC_ERR_UNSUPPORTEDOPERATION;
}

HRESULT Decoder::GetPreview(IWICBitmapSource** preview) {
    if (preview != nullptr) *preview = nullptr;
    return WINCODEC_ERR_UNSUPPORTEDOPERATION;
}

HRESULT Decoder::GetColorContexts(UINT, IWICColorContext**, UINT* actualCount) {
    if (actualCount != nullptr) *actualCount = 0;
    return WINCODEC_ERR_UNSUPPORTEDOPERATION;
}

HRESULT Decoder::GetThumbnail(IWICBitmapSource** thumbnail) {
    if (thumbnail != nullptr) *thumbnail = nullptr;
    return WINCODEC_ERR_CODECNOTHUMBNAIL;
}

HRESULT Decoder::GetFrameCount(UINT* count) {
    if (count == nullptr) return E_INVALIDARG;
    Picture* picture = TakePicture();
    if (picture == nullptr) return WINCODEC_ERR_NOTINITIALIZED;
    // Only the presence of a picture matters for the count, so the reference goes straight back.
    picture->Release();
    *count = 1;
    return S_OK;
}

HRESULT Decoder::GetFrame(UINT index, IWICBitmapFrameDecode** frame) {
    if (frame == nullptr) return E_INVALIDARG;
    *frame = nullptr;
    Picture* picture = TakePicture();
    if (picture == nullptr) return WINCODEC_ERR_NOTINITIALIZED;
    // The frame takes its own reference to the picture, so it stays usable after the decoder is
    // gone.
    const HRESULT hr = index == 0 ? Frame::Create(picture, frame) : WINCODEC_ERR_FRAMEMISSING;
    picture->Release();
    return hr;
}

}  // namespace wic
