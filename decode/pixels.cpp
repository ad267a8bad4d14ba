/*
 * Expands a GRP picture straight into the caller's rows, without first holding the whole expanded
 * image. DecodeGrpPixels sets up a RowWriter and runs LzssExpandStaged, which hands each finished
 * stretch to TakeStretch; that drops the head bytes and passes the palette indices on to Put. The
 * RowWriter carries the position from one stretch to the next, so stretches may end anywhere, even
 * inside the head or a row.
 */
#include "decode/pixels.h"

#include <cstring>

namespace {

struct RowWriter {
    const PixelTarget* target;
    uint32_t width;
    uint32_t height;
    size_t bytesPerPixel;
    uint32_t colours[256];  // RGBA8 entries, in memory order
    size_t skip;            // head bytes still to pass over
    uint64_t next;          // the next pixel to place
    uint64_t pixelCount;

    uint8_t* PixelAt(uint64_t pixel) const {
        const uint32_t row = static_cast<uint32_t>(pixel / width);
        const uint32_t column = static_cast<uint32_t>(pixel % width);
        const uint32_t line = target->bottomUp ? height - 1 - row : row;
        return target->rows + static_cast<size_t>(line) * target->stride +
               static_cast<size_t>(column) * bytesPerPixel;
    }

    // Places `count` indices from `from` (all within one row) at `to`.
    void PutRun(uint8_t* to, const uint8_t* from, size_t count) const {
        switch (target->format) {
        case TESMORA_FORMAT_RGB8:
            for (size_t i = 0; i < count; ++i, to += 3) {
                const uint32_t c = colours[from[i]];
                // The entry lies in memory as R, G, B, A, so its first three bytes are the colour
                // on either byte order.
                std::memcpy(to, &c, 3);
            }
            break;
        case TESMORA_FORMAT_RGBA8:
            for (size_t i = 0; i < count; ++i, to += 4) std::memcpy(to, &colours[from[i]], 4);
            break;
        default:
            std::memcpy(to, from, count);
            break;
        }
    }

    // Places indices in picture order, row by row, from `next` on.
    void Put(const uint8_t* bytes, size_t count) {
        while (count > 0 && next < pixelCount) {
            // A run stops at the row's end, because the next row may follow padding or lie above:
            // width 100 and `next` 250 leave 50.
            const uint64_t left = width - next % width;
            size_t run = count < left ? count : static_cast<size_t>(left);
            PutRun(PixelAt(next), bytes, run);
            next += run;
            bytes += run;
            count -= run;
        }
    }

    // The zeros are indices, so pixels the stream never reached get palette entry 0, not black.
    void Fill() {
        static const uint8_t zeros[256] = {};
        while (next < pixelCount) {
            const uint64_t left = width - next % width;
            const size_t run = left < sizeof zeros ? static_cast<size_t>(left) : sizeof zeros;
            PutRun(PixelAt(next), zeros, run);
            next += run;
        }
    }
};

// A first stretch of 500 bytes is dropped whole and leaves 281 to skip; one of 1000 places 219
// indices.
void TakeStretch(void* context, const uint8_t* bytes, size_t count) {
    auto* w = static_cast<RowWriter*>(context);
    if (w->skip) {
        const size_t passed = count < w->skip ? count : w->skip;
        w->skip -= passed;
        bytes += passed;
        count -= passed;
    }
    w->Put(bytes, count);
}

}  // namespace

size_t BytesPerPixel(tesmora_format format) {
    switch (format) {
    case TESMORA_FORMAT_INDEX8: return 1;
    case TESMORA_FORMAT_RGB8: return 3;
    case TESMORA_FORMAT_RGBA8: return 4;
    }
    return 0;
}

uint32_t DecodeGrpPixels(const SzddContainer& container, const GrpPicture& picture,
                         const PixelTarget& target, uint8_t* window) {
    const uint32_t pixelCount = picture.sizes.pixelCount;
    if (pixelCount == 0) return 0;
    RowWriter w;
    w.target = &target;
    w.width = picture.head.width;
    w.height = picture.head.height;
    w.bytesPerPixel = BytesPerPixel(target.format);
    const uint8_t* palette = picture.head.bytes + kGrpPaletteOffset;
    for (int k = 0; k < 256; ++k) {
        const uint8_t rgba[4] = {palette[3 * k], palette[3 * k + 1], palette[3 * k + 2], 0xFF};
        std::memcpy(&w.colours[k], rgba, 4);
    }
    w.skip = kGrpHeadSize;
    w.next = 0;
    w.pixelCount = pixelCount;
    // The stream starts with the head, so its 781 bytes count towards the output wanted.
    const size_t produced = LzssExpandStaged(container.stream, container.streamLength,
                                             kGrpHeadSize + size_t{pixelCount}, window, TakeStretch, &w);
    // Counts only pixels from the stream, not those Fill adds; a stream cut inside the head gives
    // 0.
    const uint32_t pixels = produced > kGrpHeadSize ? static_cast<uint32_t>(produced - kGrpHeadSize) : 0;
    if (target.fillUnreached) w.Fill();
    return pixels;
}
