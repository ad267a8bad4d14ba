// The pixels of a streamed picture, row by row as the expander gives them:
// each whole row is handed to the caller in its format, or folded into the
// destination rows of a scaled picture, which are handed on as they are made.
// Memory: one row of the output (the caller's block), and for a scaled
// picture the sums of scaled.h; never the picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/scaled.h"
#include "decode/verdict.h"

// Receives row `y` of the output (top row 0): `length` bytes, valid during the call.
using StreamRowSink = void (*)(void* context, uint32_t y, const void* pixels, size_t length);

struct StreamPixels {
    // Full size: rows of the picture in `format`, `row` holding one of them.
    void BeginFull(const GrpPicture& picture, tesmora_format format, uint8_t* row, StreamRowSink sink, void* context);
    // Scaled: `target` names the destination (its rows: one row of the
    // output, stride 0), `sums` ScaledSumsBytes(target.width) bytes.
    void BeginScaled(const GrpPicture& picture, const ScaledTarget& target, uint64_t* sums, StreamRowSink sink,
                     void* context);

    // The next `count` pixel bytes (palette indices), in picture order.
    void Put(const uint8_t* indices, size_t count);
    // The stream has ended: the pixels it did not reach are index 0, handed
    // on as rows when `fill`; without it only the cut row goes, as far as it got.
    void Finish(bool fill);

    uint64_t PixelsLeft() const { return pixelsLeft_; }

private:
    static void Emitted(void* context, uint32_t y, const uint8_t* row);
    void Hand(const uint8_t* pixels, size_t length);
    void PutFull(const uint8_t* indices, size_t count);

    bool scaled_ = false;
    tesmora_format format_ = TESMORA_FORMAT_INDEX8;
    size_t width_ = 0;
    size_t bytesPerPixel_ = 1;
    uint32_t height_ = 0;
    uint8_t* row_ = nullptr;
    size_t column_ = 0;  // pixels of the current row so far
    uint32_t y_ = 0;     // the next row handed on
    uint64_t pixelsLeft_ = 0;
    uint32_t colours_[256] = {};  // RGBA8 entries in memory order
    StreamRowSink sink_ = nullptr;
    void* context_ = nullptr;
    ScaledTarget target_{};
    ScaledFold fold_{};
    size_t scaledRowBytes_ = 0;
};
