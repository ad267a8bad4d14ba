#include "picture.h"

#include <cstdlib>
#include <utility>
#include <new>

#include "copy_pixels.h"
#include "hresult.h"

namespace wic {

namespace {

// Enough for any verdict on the head: the signature lies within the first
// 2048 bytes and the 781-byte head needs at most 879 stream bytes behind the
// 14-byte container header. Only a picture's pixels can lie further.
constexpr size_t kHeadRead = 64 * 1024;

// The most bytes of the file the picture's decode can use, as the library says.
size_t StreamBytesUsed(const tesmora_info& info) {
    uint64_t used = UINT64_MAX;
    tesmora_stream_bound(&info, &used);
    return used > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(used);
}

// The library's default limits (as tesmora.h gives them) protect every
// program here, Explorer's thumbnailer first: no more than 32768 pixels a
// side, 178,956,970 pixels, 1 GiB of decoded output. Unreached pixels are
// left to the zeroed plane, so a hostile file costs no more than its stream.
tesmora_options Options(uint32_t judge) {
    tesmora_options options{};
    options.struct_size = sizeof options;
    options.judge = judge;
    options.flags = TESMORA_OPTION_KEEP_UNREACHED;
    return options;
}

// The verdict on the container, the head, the sizes and the limits, from the
// first bytes: nothing of the pixels is needed for it.
HRESULT Judge(const StreamBytes& bytes, tesmora_info* info) {
    const tesmora_options options = Options(TESMORA_JUDGE_PICTURE);
    const tesmora_status status = tesmora_read_info(bytes.data(), bytes.length(), &options, info);
    if (status != TESMORA_OK) return HresultFromStatus(status);
    // A picture without pixels is of no use to any WIC program.
    if ((info->flags & TESMORA_INFO_EMPTY) != 0) return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
    return S_OK;
}

}  // namespace

Picture::Picture() { info_.struct_size = sizeof info_; }

Picture::~Picture() {
    std::free(indices_);
    std::free(colour_);
}

void Picture::AddRef() { InterlockedIncrement(&refs_); }

void Picture::Release() {
    if (InterlockedDecrement(&refs_) == 0) delete this;
}

HRESULT Picture::Load(IStream* stream, Picture** picture_ret) {
    *picture_ret = nullptr;
    if (stream == nullptr) return E_INVALIDARG;
    Picture* picture = new (std::nothrow) Picture;
    if (picture == nullptr) return E_OUTOFMEMORY;
    StreamBytes& file = picture->file_;
    HRESULT hr = file.ReadFromStart(stream, kHeadRead);
    if (SUCCEEDED(hr)) hr = Judge(file, &picture->info_);
    if (SUCCEEDED(hr) && !file.ended()) hr = file.ReadUpTo(stream, StreamBytesUsed(picture->info_));
    if (FAILED(hr)) {
        picture->Release();
        return hr;
    }
    *picture_ret = picture;
    return S_OK;
}

HRESULT Picture::JudgeHead(IStream* stream, tesmora_info* info, HRESULT* verdict) {
    *verdict = E_FAIL;
    if (stream == nullptr) return E_INVALIDARG;
    StreamBytes head;
    const HRESULT hr = head.ReadFromStart(stream, kHeadRead);
    if (FAILED(hr)) return hr;
    *verdict = Judge(head, info);
    return S_OK;
}

HRESULT Picture::Probe(IStream* stream, bool* ours_ret) {
    *ours_ret = false;
    if (stream == nullptr) return E_INVALIDARG;
    LARGE_INTEGER zero{};
    ULARGE_INTEGER position{};
    HRESULT hr = stream->Seek(zero, STREAM_SEEK_CUR, &position);
    if (FAILED(hr)) return hr;
    tesmora_info info{};
    info.struct_size = sizeof info;
    HRESULT verdict;
    hr = JudgeHead(stream, &info, &verdict);
    if (SUCCEEDED(hr)) *ours_ret = verdict == S_OK;
    LARGE_INTEGER back;
    back.QuadPart = static_cast<LONGLONG>(position.QuadPart);
    const HRESULT restored = stream->Seek(back, STREAM_SEEK_SET, nullptr);
    return FAILED(hr) ? hr : restored;
}

HRESULT Picture::CopyPalette(IWICPalette* palette) const {
    if (palette == nullptr) return E_INVALIDARG;
    WICColor colors[256];
    for (int k = 0; k < 256; ++k) {
        const uint8_t* rgb = info_.palette + 3 * k;
        colors[k] = 0xFF000000u | (WICColor{rgb[0]} << 16) | (WICColor{rgb[1]} << 8) | rgb[2];
    }
    return palette->InitializeCustom(colors, 256);
}

HRESULT Picture::Indices(const uint8_t** indices_ret) {
    AcquireSRWLockExclusive(&lock_);
    HRESULT hr = decodeResult_;
    if (!decoded_) {
        const size_t size = size_t{info_.width} * info_.height;  // within the limits: fits
        // Zeroed: pixels a cut stream does not reach show index 0, as in a viewer.
        indices_ = static_cast<uint8_t*>(std::calloc(size, 1));
        if (indices_ == nullptr) {
            // Not kept: a later call may find the memory.
            hr = E_OUTOFMEMORY;
        } else {
            const tesmora_options options = Options(TESMORA_JUDGE_ALL);
            const tesmora_status status = tesmora_decode(file_.data(), file_.length(), &options,
                                                         TESMORA_FORMAT_INDEX8, 0, info_.width, indices_, size,
                                                         nullptr);
            hr = decodeResult_ = HresultFromStatus(status);
            decoded_ = true;
            if (FAILED(hr)) {
                std::free(indices_);
                indices_ = nullptr;
            }
        }
    }
    *indices_ret = indices_;
    ReleaseSRWLockExclusive(&lock_);
    return hr;
}

HRESULT Picture::CopyColour(uint32_t width, uint32_t height, tesmora_format format, bool blueFirst,
                            const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer) {
    const uint32_t pixelBytes = format == TESMORA_FORMAT_RGBA8 ? 4 : 3;
    AcquireSRWLockExclusive(&colourLock_);
    HRESULT hr = S_OK;
    if (colour_ == nullptr || colourWidth_ != width || colourHeight_ != height || colourFormat_ != format ||
        colourBlueFirst_ != blueFirst) {
        std::free(colour_);
        colour_ = nullptr;
        const uint64_t size = uint64_t{width} * height * pixelBytes;
        if (size == 0 || size > SIZE_MAX) {
            hr = WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
        } else if ((colour_ = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)))) == nullptr) {
            hr = E_OUTOFMEMORY;
        } else {
            const tesmora_options options = Options(TESMORA_JUDGE_ALL);
            hr = HresultFromStatus(tesmora_decode_scaled(file_.data(), file_.length(), &options, format, width, height,
                                                         0, colour_, static_cast<size_t>(size), nullptr));
            if (SUCCEEDED(hr) && blueFirst)
                for (size_t i = 0; i < size; i += pixelBytes) std::swap(colour_[i], colour_[i + 2]);
            if (FAILED(hr)) {
                std::free(colour_);
                colour_ = nullptr;
            }
        }
        colourWidth_ = width;
        colourHeight_ = height;
        colourFormat_ = format;
        colourBlueFirst_ = blueFirst;
    }
    if (SUCCEEDED(hr)) hr = CopyRect(Plane{colour_, width, height, pixelBytes}, width, height, rect, stride, bufferSize, buffer);
    ReleaseSRWLockExclusive(&colourLock_);
    return hr;
}

}  // namespace wic
