// One GRP file read from a stream: the library's verdict on its bytes and,
// once a frame first asks for pixels, its indices. Shared, counted, by the
// decoder and its frames; every method may be called from any thread.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include <cstdint>

#include "stream_bytes.h"
#include "tesmora/tesmora.h"

namespace wic {

class Picture {
public:
    // Reads the stream from its start and judges it; on success *picture_ret
    // holds a picture with one reference. The HRESULT names why a file is
    // declined (hresult.h); no more of the stream is read than the picture
    // can use.
    static HRESULT Load(IStream* stream, Picture** picture_ret);
    // Whether the first bytes of `stream` are a picture of ours, judged on the
    // head alone; the stream's position is left where it was.
    static HRESULT Probe(IStream* stream, bool* ours_ret);
    // Reads the first bytes of `stream` (from its start) and gives in
    // *verdict what Load would answer for them, with what the library found
    // in *info; no pixel is decoded. Returns a failed read, else S_OK.
    static HRESULT JudgeHead(IStream* stream, tesmora_info* info, HRESULT* verdict);

    void AddRef();
    void Release();

    uint32_t width() const { return info_.width; }
    uint32_t height() const { return info_.height; }
    // The 256 colours as WIC takes them (0xAARRGGBB, opaque).
    HRESULT CopyPalette(IWICPalette* palette) const;
    // The width x height indices, rows top to bottom, decoded on the first
    // call; they stay valid while the picture lives.
    HRESULT Indices(const uint8_t** indices_ret);
    // Copies `rect` (as CopyRect in copy_pixels.h does) of the picture at
    // width x height in colour: `format` RGB8 or RGBA8, blue and red swapped
    // when blueFirst. The library scales it (tesmora_decode_scaled, a box
    // filter), in memory of that size, not the picture's; the last size and
    // format asked are kept for the next call, which a program copying band
    // by band makes.
    HRESULT CopyColour(uint32_t width, uint32_t height, tesmora_format format, bool blueFirst, const WICRect* rect,
                       UINT stride, UINT bufferSize, BYTE* buffer);

private:
    Picture();
    ~Picture();

    volatile LONG refs_ = 1;
    tesmora_info info_{};
    StreamBytes file_;
    SRWLOCK lock_ = SRWLOCK_INIT;  // over the three below
    bool decoded_ = false;
    HRESULT decodeResult_ = S_OK;
    uint8_t* indices_ = nullptr;
    SRWLOCK colourLock_ = SRWLOCK_INIT;  // over the five below
    uint8_t* colour_ = nullptr;
    uint32_t colourWidth_ = 0;
    uint32_t colourHeight_ = 0;
    tesmora_format colourFormat_ = TESMORA_FORMAT_RGBA8;
    bool colourBlueFirst_ = false;
};

}  // namespace wic
