/*
 * Cuts a stream of palette indices, arriving in pieces of any length, into image rows and passes
 * them to a sink one at a time. One of the two Begin calls sets the state, Put then takes the
 * pieces in order, and Finish settles what a short stream left open. Full-size rows are built
 * here, while scaled output goes through fold_, whose rows come back by way of Emitted. Both paths
 * count down pixelsLeft_, which bounds the input to the picture's pixel count.
 */
#include "decode/stream_pixels.h"

#include <cstring>

#include "decode/pixels.h"

// The caller's row buffer must hold width times bytes per pixel and outlive Finish, since partial
// rows wait in it between Put calls.
void StreamPixels::BeginFull(const GrpPicture& picture, tesmora_format format, uint8_t* row, StreamRowSink sink,
                             void* context) {
    scaled_ = false;
    format_ = format;
    width_ = picture.head.width;
    height_ = picture.head.height;
    bytesPerPixel_ = BytesPerPixel(format);
    row_ = row;
    column_ = 0;
    y_ = 0;
    pixelsLeft_ = picture.sizes.pixelCount;
    sink_ = sink;
    context_ = context;
    const uint8_t* palette = picture.head.bytes + kGrpPaletteOffset;
    for (int k = 0; k < 256; ++k) {
        const uint8_t rgba[4] = {palette[3 * k], palette[3 * k + 1], palette[3 * k + 2], 0xFF};
        // Copying bytes keeps R, G, B, 255 in memory order on any endianness, so RGB8 can take
        // just the first three.
        std::memcpy(&colours_[k], rgba, 4);
    }
}

void StreamPixels::BeginScaled(const GrpPicture& picture, const ScaledTarget& target, uint64_t* sums,
                               StreamRowSink sink, void* context) {
    scaled_ = true;
    width_ = picture.head.width;
    height_ = picture.head.height;
    pixelsLeft_ = picture.sizes.pixelCount;
    sink_ = sink;
    context_ = context;
    target_ = target;
    target_.stride = 0;
    target_.emitted = Emitted;
    // The fold calls back through this pointer, so the object must stay at its address until
    // Finish.
    target_.context = this;
    scaledRowBytes_ = size_t{target.width} * (target.format == TESMORA_FORMAT_RGBA8 ? 4 : 3);
    fold_.Begin(picture, target_, sums, picture.head.width <= kScaledRowMemoryMax);
}

void StreamPixels::Emitted(void* context, uint32_t y, const uint8_t* row) {
    auto* self = static_cast<StreamPixels*>(context);
    self->sink_(self->context_, y, row, self->scaledRowBytes_);
}

void StreamPixels::Hand(const uint8_t* pixels, size_t length) {
    sink_(context_, y_, pixels, length);
    ++y_;
}

void StreamPixels::PutFull(const uint8_t* indices, size_t count) {
    while (count > 0) {
        // A whole row of indices lying in the expander's window goes as it is.
        if (column_ == 0 && format_ == TESMORA_FORMAT_INDEX8 && count >= width_) {
            Hand(indices, width_);
            indices += width_;
            count -= width_;
            continue;
        }
        const size_t left = width_ - column_;
        // With width 5, column 3 and 4 indices, the first pass takes 2 and hands over the row; the
        // next puts 2 at column 0.
        const size_t run = count < left ? count : left;
        uint8_t* to = row_ + column_ * bytesPerPixel_;
        switch (format_) {
        case TESMORA_FORMAT_INDEX8:
            std::memcpy(to, indices, run);
            break;
        case TESMORA_FORMAT_RGB8:
            for (size_t i = 0; i < run; ++i, to += 3) std::memcpy(to, &colours_[indices[i]], 3);
            break;
        case TESMORA_FORMAT_RGBA8:
            for (size_t i = 0; i < run; ++i, to += 4) std::memcpy(to, &colours_[indices[i]], 4);
            break;
        }
        indices += run;
        count -= run;
        column_ += run;
        if (column_ == width_) {
            Hand(row_, width_ * bytesPerPixel_);
            column_ = 0;
        }
    }
}

void StreamPixels::Put(const uint8_t* indices, size_t count) {
    // Surplus indices are dropped, so no row passes height_. A zero width leaves no pixels, which
    // also keeps PutFull from looping without progress.
    if (count > pixelsLeft_) count = static_cast<size_t>(pixelsLeft_);
    if (count == 0) return;
    pixelsLeft_ -= count;
    if (scaled_)
        fold_.Put(indices, count);
    else
        PutFull(indices, count);
}

void StreamPixels::Finish(bool fill) {
    if (scaled_) {
        fold_.Finish();
        pixelsLeft_ = 0;
        return;
    }
    if (pixelsLeft_ == 0) return;
    pixelsLeft_ = 0;
    if (!fill) {
        // Without fill, the sink gets the cut row at its shorter length and no later rows.
        if (column_ > 0) Hand(row_, column_ * bytesPerPixel_);
        column_ = 0;
        return;
    }
    // Index 0 behind the cut (palette entry 0 in colour), and every later row
    // the same row of it.
    const uint32_t unreached = format_ == TESMORA_FORMAT_INDEX8 ? 0 : colours_[0];
    for (size_t x = column_; x < width_; ++x) std::memcpy(row_ + x * bytesPerPixel_, &unreached, bytesPerPixel_);
    if (column_ > 0) {
        Hand(row_, width_ * bytesPerPixel_);
        // The pixels before the cut still hold image data; overwriting them makes the buffer
        // uniform for the remaining rows.
        for (size_t x = 0; x < column_; ++x) std::memcpy(row_ + x * bytesPerPixel_, &unreached, bytesPerPixel_);
        column_ = 0;
    }
    while (y_ < height_) Hand(row_, width_ * bytesPerPixel_);
}
