// Writing an accepted picture at another size, for thumbnails: the stream is
// expanded through the staged window and each source row is folded into the
// destination row it covers, so that memory follows the destination, never
// the picture. The filter is an exact box (area) filter: every destination
// pixel is the area-weighted mean of the source pixels under it, in integers,
// rounded to nearest. Pixels the stream does not reach are palette entry 0,
// accounted for in closed form, at no cost per pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/verdict.h"
#include "tesmora/tesmora.h"

struct ScaledTarget {
    uint8_t* rows;          // the first byte of the top destination row
    size_t stride;          // bytes from one row's start to the next; 0: every row in the same place
    tesmora_format format;  // RGB8 or RGBA8 (alpha 255)
    uint32_t width;         // destination size, both at least 1
    uint32_t height;
    // Told of each destination row once it is written, when not null.
    void (*emitted)(void* context, uint32_t y, const uint8_t* row) = nullptr;
    void* context = nullptr;
};

namespace scaled {

// Positions are kept in fine units, so that every overlap is a whole number:
// along a row a source pixel spans `dstWidth` units and a destination pixel
// `srcWidth`; down the picture a source row spans `dstHeight` units and a
// destination row `srcHeight`. Each destination pixel then weighs exactly
// srcWidth x srcHeight units, and its sums stay below 255 x 2^32 since the
// source has fewer than 2^32 pixels.

// A colour packed three to a 64-bit word, 21 bits a channel: this many of
// them add up without one channel running into the next.
constexpr uint64_t kLaneMask = (uint64_t{1} << 21) - 1;
constexpr size_t kLaneRun = kLaneMask / 255;

// One source row folded into destination columns: hrow holds, per
// destination pixel and channel, the sum of colour x overlap.
struct Columns {
    uint64_t srcWidth;
    uint64_t dstWidth;
    const uint8_t* palette;  // 768 bytes of red, green, blue
    uint64_t packed[256];    // the palette three channels to a word
    uint64_t* hrow;          // 3 x dstWidth sums
    uint64_t pos;            // where the next source pixel starts
    uint64_t end;            // where destination column `dx` ends
    uint32_t dx;
    uint64_t acc[3];

    void Reset() {
        pos = 0;
        end = srcWidth;
        dx = 0;
        acc[0] = acc[1] = acc[2] = 0;
    }

    void Close() {
        uint64_t* h = hrow + 3 * size_t{dx};
        h[0] = acc[0];
        h[1] = acc[1];
        h[2] = acc[2];
        acc[0] = acc[1] = acc[2] = 0;
        ++dx;
        end += srcWidth;
    }

    void AddWeighted(uint8_t index, uint64_t weight) {
        const uint8_t* c = palette + 3 * size_t{index};
        acc[0] += weight * c[0];
        acc[1] += weight * c[1];
        acc[2] += weight * c[2];
    }

    // `count` source pixels of one colour, in time of the columns they cross.
    void AddRun(uint8_t index, uint64_t count) {
        const uint64_t stop = pos + count * dstWidth;
        while (dx < dstWidth && end <= stop) {
            AddWeighted(index, end - pos);
            pos = end;
            Close();
        }
        if (stop > pos) AddWeighted(index, stop - pos);
        pos = stop;
    }

    void AddIndices(const uint8_t* p, size_t count) {
        while (count > 0) {
            // Pixels lying whole in this column are summed first and weighed once.
            uint64_t whole = (end - pos) / dstWidth;
            if (whole == 0) {
                AddRun(*p++, 1);
                --count;
                continue;
            }
            if (whole > count) whole = count;
            if (whole > kLaneRun) whole = kLaneRun;
            const size_t k = static_cast<size_t>(whole);
            uint64_t sum = 0;
            for (size_t i = 0; i < k; ++i) sum += packed[p[i]];
            acc[0] += dstWidth * (sum & kLaneMask);
            acc[1] += dstWidth * ((sum >> 21) & kLaneMask);
            acc[2] += dstWidth * (sum >> 42);
            p += k;
            count -= k;
            pos += whole * dstWidth;
            if (pos == end) Close();
        }
    }
};

// Source rows folded into destination rows, each written out once whole.
struct Rows {
    uint64_t srcHeight;
    uint64_t dstHeight;
    uint64_t divisor;        // srcWidth x srcHeight: the weight of one destination pixel
    const ScaledTarget* target;
    uint64_t* vrow;          // 3 x width sums of the destination row being made
    uint64_t pos;
    uint64_t end;            // where destination row `dy` ends
    uint32_t dy;

    void Emit() {
        const size_t width = target->width;
        const size_t bpp = target->format == TESMORA_FORMAT_RGBA8 ? 4 : 3;
        uint8_t* out = target->rows + size_t{dy} * target->stride;
        const uint64_t half = divisor / 2;
        for (size_t x = 0; x < width; ++x, out += bpp) {
            uint64_t* v = vrow + 3 * x;
            out[0] = static_cast<uint8_t>((v[0] + half) / divisor);
            out[1] = static_cast<uint8_t>((v[1] + half) / divisor);
            out[2] = static_cast<uint8_t>((v[2] + half) / divisor);
            if (bpp == 4) out[3] = 0xFF;
            v[0] = v[1] = v[2] = 0;
        }
        if (target->emitted != nullptr) target->emitted(target->context, dy, target->rows + size_t{dy} * target->stride);
        ++dy;
        end += srcHeight;
    }

    void AddWeighted(const uint64_t* hrow, uint64_t weight) {
        const size_t n = 3 * size_t{target->width};
        for (size_t i = 0; i < n; ++i) vrow[i] += weight * hrow[i];
    }

    // `count` source rows of one colour, each column weighing srcWidth.
    void AddConstantWeighted(const uint8_t* colour, uint64_t weight) {
        const uint64_t w = weight * (divisor / srcHeight);
        const uint64_t c[3] = {w * colour[0], w * colour[1], w * colour[2]};
        for (size_t x = 0; x < target->width; ++x) {
            vrow[3 * x] += c[0];
            vrow[3 * x + 1] += c[1];
            vrow[3 * x + 2] += c[2];
        }
    }

    void AddRow(const uint64_t* hrow) {
        const uint64_t stop = pos + dstHeight;
        while (dy < dstHeight && end <= stop) {
            AddWeighted(hrow, end - pos);
            pos = end;
            Emit();
        }
        if (stop > pos) AddWeighted(hrow, stop - pos);
        pos = stop;
    }

    void AddConstantRows(const uint8_t* colour, uint64_t count) {
        const uint64_t stop = pos + count * dstHeight;
        while (dy < dstHeight && end <= stop) {
            AddConstantWeighted(colour, end - pos);
            pos = end;
            Emit();
        }
        if (stop > pos) AddConstantWeighted(colour, stop - pos);
        pos = stop;
    }
};

struct ScaledWriter {
    Columns columns;
    Rows rows;
    uint32_t srcWidth;
    uint32_t column;       // source pixels of the current row taken so far
    uint32_t rowsDone;     // source rows folded in
    uint64_t pixelsLeft;
    size_t skip;           // head bytes still to pass over

    void Put(const uint8_t* bytes, size_t count) {
        if (count > pixelsLeft) count = static_cast<size_t>(pixelsLeft);
        pixelsLeft -= count;
        while (count > 0) {
            const size_t left = srcWidth - column;
            const size_t run = count < left ? count : left;
            columns.AddIndices(bytes, run);
            bytes += run;
            count -= run;
            column += static_cast<uint32_t>(run);
            if (column == srcWidth) EndRow();
        }
    }

    void EndRow() {
        rows.AddRow(columns.hrow);
        columns.Reset();
        column = 0;
        ++rowsDone;
    }
};

}  // namespace scaled

// The fold of a whole picture: source pixels in order, by any count at a
// time, then Finish for what the stream did not reach.
struct ScaledFold {
    scaled::ScaledWriter writer;
    // `sums` holds ScaledSumsBytes(target.width) bytes; `picture` has pixels.
    void Begin(const GrpPicture& picture, const ScaledTarget& target, uint64_t* sums);
    void Put(const uint8_t* indices, size_t count) { writer.Put(indices, count); }
    // Pixels not put are palette entry 0, in time of the destination.
    void Finish();
};

// The sums DecodeGrpScaled works in, for a destination `width` pixels wide:
// two rows of three 64-bit sums a pixel. False when it does not fit a size_t.
bool ScaledSumsBytes(uint32_t width, size_t* bytes_ret);

// Expands the picture's stream through `window` (kLzssStagedWindowSize bytes)
// and writes it, scaled to target.width x target.height, into `target`;
// `sums` holds ScaledSumsBytes(target.width) bytes. The picture has pixels
// (width and height at least 1). Returns the pixel bytes the stream produced.
uint32_t DecodeGrpScaled(const SzddContainer& container, const GrpPicture& picture, const ScaledTarget& target,
                         uint8_t* window, uint64_t* sums);
