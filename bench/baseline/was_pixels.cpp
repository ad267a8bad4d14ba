// The pixel writer as it was on 19 December 2026 (see was.h).
#include "bench/baseline/was.h"
#include "decode/rows.h"

#include <cstring>

namespace was {


namespace {

// Places the expanded bytes in picture order, row after row, from the first
// pixel on; the head bytes in front of them are passed over.
struct RowWriter {
    tesmora_format format;
    bool coloured;           // the expander already gives RGBA8 colours
    size_t width;            // pixels per row
    size_t bytesPerPixel;
    uint8_t* row;            // the row being written
    ptrdiff_t step;          // from one picture row to the next in memory
    size_t column;           // the next pixel of `row`
    uint64_t pixelsLeft;     // pixels not yet placed
    size_t skip;             // head bytes still to pass over
    uint32_t colours[256];   // RGBA8 entries, in memory order

    // Places `count` pixels from `from`, all within one row, at `to`.
    void PutRun(uint8_t* to, const uint8_t* from, size_t count) const {
        if (coloured) {
            CopyRow(to, from, 4 * count);
        } else if (format == TESMORA_FORMAT_RGB8) {
            // Four bytes a pixel, each overlapping the next one's first; the
            // last pixel of the run stores only its three.
            for (size_t i = 1; i < count; ++i, to += 3, ++from) std::memcpy(to, &colours[*from], 4);
            std::memcpy(to, &colours[*from], 3);
        } else {
            CopyRow(to, from, count);
        }
    }

    void Put(const uint8_t* bytes, size_t count) {
        if (count > pixelsLeft) count = static_cast<size_t>(pixelsLeft);
        pixelsLeft -= count;
        while (count > 0) {
            const size_t left = width - column;
            const size_t run = count < left ? count : left;
            PutRun(row + column * bytesPerPixel, bytes, run);
            bytes += coloured ? 4 * run : run;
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
        uint8_t unreached[4 * kRun] = {};
        if (coloured)
            for (size_t i = 0; i < kRun; ++i) std::memcpy(unreached + 4 * i, &colours[0], 4);
        while (pixelsLeft > 0) {
            const size_t left = width - column;
            const size_t run = left < kRun ? left : kRun;
            Put(unreached, run < pixelsLeft ? run : static_cast<size_t>(pixelsLeft));
        }
    }
};

// `count` bytes of a stretch: one per pixel, or four once coloured.
void TakeStretch(void* context, const uint8_t* bytes, size_t count) {
    auto* w = static_cast<RowWriter*>(context);
    if (w->skip) {
        const size_t passed = count < w->skip ? count : w->skip;
        w->skip -= passed;
        bytes += passed;
        count -= passed;
    }
    w->Put(bytes, w->coloured ? count / 4 : count);
}

}  // namespace


uint32_t DecodeGrpPixels(const SzddContainer& container, const GrpPicture& picture,
                         const PixelTarget& target, uint8_t* window) {
    const uint32_t pixelCount = picture.sizes.pixelCount;
    if (pixelCount == 0) return 0;
    RowWriter w;
    w.format = target.format;
    // Colours with alpha are made in the window itself, where a match copies
    // them: only literals are looked up.
    w.coloured = target.format == TESMORA_FORMAT_RGBA8;
    w.width = picture.head.width;
    w.bytesPerPixel = BytesPerPixel(target.format);
    const size_t lastRow = static_cast<size_t>(picture.head.height) - 1;
    w.row = target.bottomUp ? target.rows + lastRow * target.stride : target.rows;
    w.step = target.bottomUp ? -static_cast<ptrdiff_t>(target.stride) : static_cast<ptrdiff_t>(target.stride);
    w.column = 0;
    w.pixelsLeft = pixelCount;
    w.skip = w.coloured ? 4 * kGrpHeadSize : kGrpHeadSize;
    const uint8_t* palette = picture.head.bytes + kGrpPaletteOffset;
    for (int k = 0; k < 256; ++k) {
        const uint8_t rgba[4] = {palette[3 * k], palette[3 * k + 1], palette[3 * k + 2], 0xFF};
        std::memcpy(&w.colours[k], rgba, 4);
    }
    // Contiguous top-down rows are one run: expanded straight into, they
    // are their own history and need no copy.
    const size_t rowBytes = size_t{picture.head.width} * w.bytesPerPixel;
    if (!target.bottomUp && target.stride == rowBytes && target.format != TESMORA_FORMAT_RGB8) {
        const size_t reached =
            w.coloured ? LzssExpandPastColours(container.stream, container.streamLength, kGrpHeadSize, w.colours,
                                               target.rows, pixelCount, window)
                       : LzssExpandPast(container.stream, container.streamLength, kGrpHeadSize, target.rows,
                                        pixelCount, window);
        if (target.fillUnreached) {
            w.pixelsLeft = pixelCount - reached;
            w.row = target.rows + reached / w.width * target.stride;
            w.column = reached % w.width;
            w.Fill();
        }
        return static_cast<uint32_t>(reached);
    }
    const size_t wanted = kGrpHeadSize + size_t{pixelCount};
    const size_t produced =
        w.coloured ? LzssExpandStagedColours(container.stream, container.streamLength, wanted, w.colours, window,
                                             TakeStretch, &w)
                   : LzssExpandStaged(container.stream, container.streamLength, wanted, window, TakeStretch, &w);
    const uint32_t pixels = produced > kGrpHeadSize ? static_cast<uint32_t>(produced - kGrpHeadSize) : 0;
    if (target.fillUnreached) w.Fill();
    return pixels;
}

}  // namespace was
