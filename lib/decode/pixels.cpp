#include "decode/pixels.h"
#include "decode/rows.h"

#include <cstring>

namespace {

// Places the expanded pixels, already in the target's format, in picture
// order, row after row, from the first pixel on; the head bytes in front of
// them are passed over.
struct RowWriter {
    size_t width;            // pixels per row
    size_t bytesPerPixel;    // as the expander gives them: 1, 3 or 4
    uint8_t* row;            // the row being written
    ptrdiff_t step;          // from one picture row to the next in memory
    size_t column;           // the next pixel of `row`
    uint64_t pixelsLeft;     // pixels not yet placed
    size_t skip;             // head bytes still to pass over
    uint32_t colours[256];   // RGBA8 entries, in memory order

    // Places `count` pixels from `bytes`, row after row.
    void Put(const uint8_t* bytes, size_t count) {
        if (count > pixelsLeft) count = static_cast<size_t>(pixelsLeft);
        pixelsLeft -= count;
        while (count > 0) {
            const size_t left = width - column;
            const size_t run = count < left ? count : left;
            CopyRow(row + column * bytesPerPixel, bytes, run * bytesPerPixel);
            bytes += run * bytesPerPixel;
            count -= run;
            column += run;
            // Never a pointer past the last row.
            if (column == width && (count > 0 || pixelsLeft > 0)) {
                column = 0;
                row += step;
            }
        }
    }

    // Index 0 for every pixel the stream did not reach.
    void Fill() {
        constexpr size_t kRun = 64;
        uint8_t unreached[4 * kRun + 1] = {};
        if (bytesPerPixel > 1)
            for (size_t i = 0; i < kRun; ++i) std::memcpy(unreached + bytesPerPixel * i, &colours[0], 4);
        while (pixelsLeft > 0) {
            const size_t left = width - column;
            const size_t run = left < kRun ? left : kRun;
            Put(unreached, run < pixelsLeft ? run : static_cast<size_t>(pixelsLeft));
        }
    }
};

// `count` bytes of a stretch, whole pixels of the target's format.
void TakeStretch(void* context, const uint8_t* bytes, size_t count) {
    auto* w = static_cast<RowWriter*>(context);
    if (w->skip) {
        const size_t passed = count < w->skip ? count : w->skip;
        w->skip -= passed;
        bytes += passed;
        count -= passed;
    }
    w->Put(bytes, count / w->bytesPerPixel);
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
    w.width = picture.head.width;
    w.bytesPerPixel = BytesPerPixel(target.format);
    const size_t lastRow = static_cast<size_t>(picture.head.height) - 1;
    w.row = target.bottomUp ? target.rows + lastRow * target.stride : target.rows;
    w.step = target.bottomUp ? -static_cast<ptrdiff_t>(target.stride) : static_cast<ptrdiff_t>(target.stride);
    w.column = 0;
    w.pixelsLeft = pixelCount;
    w.skip = w.bytesPerPixel * kGrpHeadSize;
    const uint8_t* palette = picture.head.bytes + kGrpPaletteOffset;
    for (int k = 0; k < 256; ++k) {
        const uint8_t rgba[4] = {palette[3 * k], palette[3 * k + 1], palette[3 * k + 2], 0xFF};
        std::memcpy(&w.colours[k], rgba, 4);
    }
    const uint8_t* stream = container.stream;
    const size_t streamLength = container.streamLength;
    // Contiguous top-down rows are one run: expanded straight into, they
    // are their own history and need no copy. Colours are made by the
    // expander itself, where a match copies them: only literals are looked up.
    const size_t rowBytes = size_t{picture.head.width} * w.bytesPerPixel;
    if (!target.bottomUp && target.stride == rowBytes) {
        uint8_t* const rows = target.rows;
        size_t reached = 0;
        switch (target.format) {
        case TESMORA_FORMAT_INDEX8:
            reached = LzssExpandPast(stream, streamLength, kGrpHeadSize, rows, pixelCount, window);
            break;
        case TESMORA_FORMAT_RGB8:
            reached = LzssExpandPastRgb(stream, streamLength, kGrpHeadSize, w.colours, rows, pixelCount, window);
            break;
        case TESMORA_FORMAT_RGBA8:
            reached = LzssExpandPastColours(stream, streamLength, kGrpHeadSize, w.colours, rows, pixelCount, window);
            break;
        }
        if (target.fillUnreached) {
            w.pixelsLeft = pixelCount - reached;
            w.row = target.rows + reached / w.width * target.stride;
            w.column = reached % w.width;
            w.Fill();
        }
        return static_cast<uint32_t>(reached);
    }
    const size_t wanted = kGrpHeadSize + size_t{pixelCount};
    size_t produced = 0;
    switch (target.format) {
    case TESMORA_FORMAT_INDEX8:
        produced = LzssExpandStaged(stream, streamLength, wanted, window, TakeStretch, &w);
        break;
    case TESMORA_FORMAT_RGB8:
        produced = LzssExpandStagedRgb(stream, streamLength, wanted, w.colours, window, TakeStretch, &w);
        break;
    case TESMORA_FORMAT_RGBA8:
        produced = LzssExpandStagedColours(stream, streamLength, wanted, w.colours, window, TakeStretch, &w);
        break;
    }
    const uint32_t pixels = produced > kGrpHeadSize ? static_cast<uint32_t>(produced - kGrpHeadSize) : 0;
    if (target.fillUnreached) w.Fill();
    return pixels;
}
