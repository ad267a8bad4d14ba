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
#include <cstring>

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

// Columns at most this many source pixels wide are folded from a row's
// running sums; wider ones pixel by pixel, where a store a pixel costs more
// than a branch a column.
constexpr uint64_t kPrefixSpan = 4;
// Columns at most this many source pixels wide are summed down the picture
// first (Rows::down); wider ones across first, where a pixel costs less.
constexpr uint64_t kDownSpan = 8;

// One source row folded into destination columns: hrow holds, per
// destination pixel and channel, the sum of colour x overlap.
struct Columns {
    uint64_t srcWidth;
    uint64_t dstWidth;
    const uint8_t* palette;  // 768 bytes of red, green, blue
    uint64_t packed[256];    // the palette three channels to a word
    uint64_t* hrow;          // 3 x dstWidth sums
    uint64_t* prefix;        // srcWidth + 1 packed running sums of a row, for rows up to kLaneRun wide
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

    // What destination column dx covers of a row: pixels first..last, the
    // first and the last weighing firstWeight and lastWeight (one pixel:
    // firstWeight alone, lastWeight then dstWidth), those between dstWidth each.
    struct Span {
        uint32_t first, last, firstWeight, lastWeight;
    };

    // The spans of every destination column, once for all rows.
    void MakeSpans(Span* spans) const {
        for (uint64_t column = 0; column < dstWidth; ++column) {
            const uint64_t lo = column * srcWidth, hi = lo + srcWidth;
            Span& s = spans[column];
            s.first = static_cast<uint32_t>(lo / dstWidth);
            s.last = static_cast<uint32_t>((hi - 1) / dstWidth);
            s.firstWeight = static_cast<uint32_t>(s.first == s.last ? srcWidth : (s.first + 1) * dstWidth - lo);
            // One pixel: the last weighs a whole source pixel, so that the
            // prefix form below takes nothing from it.
            s.lastWeight = static_cast<uint32_t>(s.first == s.last ? dstWidth : hi - uint64_t{s.last} * dstWidth);
        }
    }

    // A whole row of `srcWidth` indices into hrow, column by column.
    void FoldRow(const uint8_t* p, const Span* spans) {
        uint64_t* h = hrow;
        const uint8_t* const colours = palette;
        const uint64_t* const lanes = packed;
        const uint64_t across = dstWidth;
        if (srcWidth <= kLaneRun) {
            // A column's weights add up to srcWidth, so its whole weighted sum
            // fits each 21-bit lane: one word a column, split once. The row's
            // running sums come first, then each column in the same few
            // steps, with no branch: every pixel of the span at a whole
            // source pixel's weight, less what its first and last lack. The
            // words are exact modulo 2^64, so the parts may wrap; the whole
            // does not.
            if (srcWidth > kPrefixSpan * across) {
                // Wide columns: each summed in two running sums, four at a time.
                for (const Span* s = spans; s != spans + across; ++s, h += 3) {
                    uint64_t sum = s->firstWeight * lanes[p[s->first]];
                    if (s->last != s->first) {
                        uint64_t between = 0, more = 0;
                        const uint8_t* x = p + s->first + 1;
                        const uint8_t* const stop = p + s->last;
                        for (; stop - x >= 8; x += 8) {
                            between += (lanes[x[0]] + lanes[x[1]]) + (lanes[x[2]] + lanes[x[3]]);
                            more += (lanes[x[4]] + lanes[x[5]]) + (lanes[x[6]] + lanes[x[7]]);
                        }
                        if (stop - x >= 4) {
                            between += lanes[x[0]] + lanes[x[1]];
                            more += lanes[x[2]] + lanes[x[3]];
                            x += 4;
                        }
                        for (; x < stop; ++x) between += lanes[*x];
                        sum += across * (between + more) + s->lastWeight * lanes[p[s->last]];
                    }
                    h[0] = sum & kLaneMask;
                    h[1] = (sum >> 21) & kLaneMask;
                    h[2] = sum >> 42;
                }
                return;
            }
            uint64_t* const run = prefix;
            const size_t n = static_cast<size_t>(srcWidth);
            uint64_t total = 0;
            run[0] = 0;
            for (size_t x = 0; x < n; ++x) {
                total += lanes[p[x]];
                run[x + 1] = total;
            }
            for (const Span* s = spans; s != spans + across; ++s, h += 3) {
                const uint64_t sum = across * (run[s->last + 1] - run[s->first]) -
                                     (across - s->firstWeight) * lanes[p[s->first]] -
                                     (across - s->lastWeight) * lanes[p[s->last]];
                h[0] = sum & kLaneMask;
                h[1] = (sum >> 21) & kLaneMask;
                h[2] = sum >> 42;
            }
            return;
        }
        for (const Span* s = spans; s != spans + across; ++s, h += 3) {
            const uint8_t* c = colours + 3 * size_t{p[s->first]};
            const uint64_t w = s->firstWeight;
            uint64_t r = w * c[0], g = w * c[1], b = w * c[2];
            if (s->last != s->first) {
                const uint8_t* e = colours + 3 * size_t{p[s->last]};
                const uint64_t v = s->lastWeight;
                r += v * e[0];
                g += v * e[1];
                b += v * e[2];
                // The pixels between, summed three channels to a word.
                const uint8_t* x = p + s->first + 1;
                const uint8_t* const stop = p + s->last;
                while (x < stop) {
                    const uint8_t* const part = stop - x > static_cast<ptrdiff_t>(kLaneRun) ? x + kLaneRun : stop;
                    uint64_t sum = 0;
                    for (; x < part; ++x) sum += lanes[*x];
                    r += across * (sum & kLaneMask);
                    g += across * ((sum >> 21) & kLaneMask);
                    b += across * (sum >> 42);
                }
            }
            h[0] = r;
            h[1] = g;
            h[2] = b;
        }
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
    uint64_t reciprocal;     // 2^64 / divisor, rounded up, where it divides exactly (Exact); else 0
    const ScaledTarget* target;
    uint64_t* vrow;          // 3 x width sums of the destination row being made
    // Down the columns first, for pictures no taller than kLaneRun with the
    // spans made: each source row is added, weighed, into one packed word a
    // source column (`down`, srcWidth of them), and folded across once a
    // destination row, so that a source pixel costs a load and an add. Null:
    // every row folded across first.
    uint64_t* down;
    const uint64_t* lanes;   // the palette three channels to a word
    const Columns::Span* spans;
    size_t downWidth;        // srcWidth
    // With `down`, for pictures whose destination pixels sum below 2^32:
    // 2 x (srcWidth + 1) words for RunDown. Null: FoldDown column by column.
    uint64_t* runs;
    // With `down`: kWeighings x 256 words, the palette's words weighed
    // (Weighing), and the weights they are made for (0: none yet).
    static constexpr size_t kWeighings = 3;
    uint64_t* weighings;
    uint64_t weighingOf[kWeighings];
    size_t weighingNext;
    bool downHeld;           // `down` holds sums of the destination row being made
    bool runsHeld;           // `runs` holds them, made by DownRuns; `down` is spent
    bool vrowHeld;           // vrow holds sums; else it is all zero
    bool downPacked;         // a column's words of `down` add up in their lanes
    uint64_t pos;
    uint64_t end;            // where destination row `dy` ends
    uint32_t dy;

    // n / divisor rounded down, for n / divisor below 256: an estimate from the
    // inverse, off by at most one either way, then made exact (a division
    // costs tens of cycles, and there are three a destination pixel).
    uint8_t Quotient(uint64_t n, double inverse) const {
        // n is below 2^41: exact as a double, and as a signed number.
        uint64_t q = static_cast<uint64_t>(static_cast<int64_t>(static_cast<double>(static_cast<int64_t>(n)) * inverse));
        if (q > 255) q = 255;
        if (q * divisor > n) --q;
        else if ((q + 1) * divisor <= n) ++q;
        return static_cast<uint8_t>(q);
    }

#if defined(__SIZEOF_INT128__)
    // A divisor up to 2^27 is divided exactly by a multiply: with
    // m = floor((2^64 - 1) / d) + 1, m x d = 2^64 + e with e < d, and for
    // n = q x d + r below 257 x d, n x m / 2^64 = q + (r + n x e / 2^64) / d,
    // whose fraction stays below 1 while n x e < 257 x d^2 <= 2^64.
    static uint64_t ReciprocalOf(uint64_t d) {
        return d >= 2 && d <= (uint64_t{1} << 27) ? UINT64_MAX / d + 1 : 0;
    }
#else
    static uint64_t ReciprocalOf(uint64_t) { return 0; }
#endif

    // `weight` units of source row `p` into `down`.
    // The palette's words weighing `weight`, from the last kWeighings made:
    // a source row's weight takes a few values over and over, so that a row
    // costs a load a pixel and no multiply.
    const uint64_t* Weighing(uint64_t weight) {
        for (size_t k = 0; k < kWeighings; ++k)
            if (weighingOf[k] == weight) return weighings + 256 * k;
        const size_t k = weighingNext;
        weighingNext = (k + 1) % kWeighings;
        weighingOf[k] = weight;
        uint64_t* const t = weighings + 256 * k;
        for (size_t i = 0; i < 256; ++i) t[i] = weight * lanes[i];
        return t;
    }

    void Down(const uint8_t* p, uint64_t weight) {
        uint64_t* const d = down;
        const uint64_t* const l = Weighing(weight);
        const size_t n = downWidth;
        if (downHeld) {
            for (size_t x = 0; x < n; ++x) d[x] += l[p[x]];
        } else {
            for (size_t x = 0; x < n; ++x) d[x] = l[p[x]];
            downHeld = true;
        }
    }

    // One source row, down the columns first.
    void AddDown(const uint8_t* p) {
        const uint64_t stop = pos + dstHeight;
        while (dy < dstHeight && end <= stop) {
            if (runs != nullptr) DownRuns(p, end - pos);
            else Down(p, end - pos);
            pos = end;
            Emit();
        }
        if (stop > pos) Down(p, stop - pos);
        pos = stop;
    }

    // Column `s` of `down` across, added to v[0..2]. Each lane of a word is
    // below 2^21 (the weights of one destination row add up to srcHeight);
    // the column's pixels are summed alike, then what its first and last
    // lack taken off, exact modulo 2^64. With downPacked, the words of a
    // column add up without one lane running into the next, and are split
    // once.
    void FoldDown(const Columns::Span* s, uint64_t* v) const {
        const uint64_t across = target->width;
        const uint64_t* const d = down;
        uint64_t r = 0, g = 0, b = 0;
        if (downPacked) {
            uint64_t sum = 0;
            for (const uint64_t* x = d + s->first; x <= d + s->last; ++x) sum += *x;
            r = sum & kLaneMask;
            g = (sum >> 21) & kLaneMask;
            b = sum >> 42;
        } else {
            for (const uint64_t* x = d + s->first; x <= d + s->last; ++x) {
                const uint64_t a = *x;
                r += a & kLaneMask;
                g += (a >> 21) & kLaneMask;
                b += a >> 42;
            }
        }
        const uint64_t f = d[s->first], l = d[s->last];
        const uint64_t cf = across - s->firstWeight, cl = across - s->lastWeight;
        v[0] += across * r - cf * (f & kLaneMask) - cl * (l & kLaneMask);
        v[1] += across * g - cf * ((f >> 21) & kLaneMask) - cl * ((l >> 21) & kLaneMask);
        v[2] += across * b - cf * (f >> 42) - cl * (l >> 42);
    }

    // `down` as running sums for the fold across (with `runs`): red and blue
    // in one word, 32 bits each, green in the next, two words a source
    // column and two before the first. A destination pixel's sums stay below
    // 2^32 (divisor x 255 does), so a column's weighted sum is four running
    // sums weighed, each lane exact modulo 2^64 as a whole.
    void RunDown() {
        const uint64_t* const d = down;
        uint64_t* const t = runs;
        const size_t n = downWidth;
        uint64_t rb = 0, g = 0;
        t[0] = t[1] = 0;
        for (size_t x = 0; x < n; ++x) {
            const uint64_t a = d[x];
            rb += (a & kLaneMask) | (a >> 42) << 32;
            g += (a >> 21) & kLaneMask;
            t[2 * x + 2] = rb;
            t[2 * x + 3] = g;
        }
    }

    // The last source row of a destination row, `weight` units of it, added
    // to `down` and made running sums at once (RunDown), `down` not written.
    void DownRuns(const uint8_t* p, uint64_t weight) {
        const uint64_t* const d = down;
        const uint64_t* const l = Weighing(weight);
        uint64_t* const t = runs;
        const size_t n = downWidth;
        uint64_t rb = 0, g = 0;
        t[0] = t[1] = 0;
        if (downHeld) {
            for (size_t x = 0; x < n; ++x) {
                const uint64_t a = d[x] + l[p[x]];
                rb += (a & kLaneMask) | (a >> 42) << 32;
                g += (a >> 21) & kLaneMask;
                t[2 * x + 2] = rb;
                t[2 * x + 3] = g;
            }
        } else {
            for (size_t x = 0; x < n; ++x) {
                const uint64_t a = l[p[x]];
                rb += (a & kLaneMask) | (a >> 42) << 32;
                g += (a >> 21) & kLaneMask;
                t[2 * x + 2] = rb;
                t[2 * x + 3] = g;
            }
        }
        downHeld = false;
        runsHeld = true;
    }

    // Column `s` from the running sums, added to sum[0..2]: with a, b the
    // sums before and after its first pixel and c, e before and after its
    // last, across x (e - a) - (across - fw) x (b - a) - (across - lw) x (e - c).
    void FoldRuns(const Columns::Span* s, uint64_t* sum) const {
        const uint64_t across = target->width;
        const uint64_t* const a = runs + 2 * size_t{s->first};
        const uint64_t* const c = runs + 2 * size_t{s->last};
        const uint64_t fw = s->firstWeight, lw = s->lastWeight;
        const uint64_t cf = across - fw, cl = across - lw;
        const uint64_t rb = lw * c[2] + cl * c[0] - fw * a[0] - cf * a[2];
        const uint64_t g = lw * c[3] + cl * c[1] - fw * a[1] - cf * a[3];
        sum[0] += rb & 0xFFFFFFFFu;
        sum[1] += g;
        sum[2] += rb >> 32;
    }

    // The sums of destination pixel x, `half` added for rounding.
    // kFold: 0 the row's sums alone, 1 with `down` folded column by column,
    // 2 with `down` folded from its running sums.
    // kHeld: vrow holds sums, read and cleared; else it is all zero.
    template <int kFold, bool kHeld>
    void PixelSums(size_t x, uint64_t half, uint64_t* sum) {
        uint64_t* v = vrow + 3 * x;
        if (kFold == 1) FoldDown(spans + x, v);
        sum[0] = sum[1] = sum[2] = half;
        if (kHeld || kFold == 1) {
            sum[0] += v[0];
            sum[1] += v[1];
            sum[2] += v[2];
            v[0] = v[1] = v[2] = 0;
        }
        if (kFold == 2) FoldRuns(spans + x, sum);
    }

    // One destination row written from its sums (PixelSums' kFold and kHeld).
    template <int kFold, bool kHeld>
    void EmitRow() {
        const size_t width = target->width;
        const size_t bpp = target->format == TESMORA_FORMAT_RGBA8 ? 4 : 3;
        uint8_t* out = target->rows + size_t{dy} * target->stride;
        const uint64_t half = divisor / 2;
#if defined(__SIZEOF_INT128__)
        if (reciprocal != 0) {
            __extension__ typedef unsigned __int128 Wide;
            const Wide m = reciprocal;
            for (size_t x = 0; x < width; ++x, out += bpp) {
                uint64_t sum[3];
                PixelSums<kFold, kHeld>(x, half, sum);
                out[0] = static_cast<uint8_t>(sum[0] * m >> 64);
                out[1] = static_cast<uint8_t>(sum[1] * m >> 64);
                out[2] = static_cast<uint8_t>(sum[2] * m >> 64);
                if (bpp == 4) out[3] = 0xFF;
            }
            return;
        }
#endif
        const double inverse = 1.0 / static_cast<double>(divisor);
        for (size_t x = 0; x < width; ++x, out += bpp) {
            uint64_t sum[3];
            PixelSums<kFold, kHeld>(x, half, sum);
            out[0] = Quotient(sum[0], inverse);
            out[1] = Quotient(sum[1], inverse);
            out[2] = Quotient(sum[2], inverse);
            if (bpp == 4) out[3] = 0xFF;
        }
    }

    void Emit() {
        const bool held = vrowHeld;
        int fold = 0;
        if (runsHeld) {
            fold = 2;
        } else if (downHeld) {
            if (runs != nullptr) {
                RunDown();
                fold = 2;
            } else {
                fold = 1;
            }
        }
        downHeld = runsHeld = vrowHeld = false;
        if (fold == 2) {
            if (held) EmitRow<2, true>();
            else EmitRow<2, false>();
        } else if (fold == 1) {
            EmitRow<1, true>();
        } else {
            if (held) EmitRow<0, true>();
            else EmitRow<0, false>();
        }
        Emitted();
    }

    void Emitted() {
        if (target->emitted != nullptr) target->emitted(target->context, dy, target->rows + size_t{dy} * target->stride);
        ++dy;
        end += srcHeight;
    }

    // Destination row dy the same as the one before it (its sums are zero).
    void Repeat() {
        const size_t bytes = size_t{target->width} * (target->format == TESMORA_FORMAT_RGBA8 ? 4 : 3);
        uint8_t* out = target->rows + size_t{dy} * target->stride;
        if (target->stride != 0) std::memcpy(out, out - target->stride, bytes);
        if (target->emitted != nullptr) target->emitted(target->context, dy, out);
        ++dy;
        end += srcHeight;
    }

    void AddWeighted(const uint64_t* hrow, uint64_t weight) {
        vrowHeld = true;
        const size_t n = 3 * size_t{target->width};
        for (size_t i = 0; i < n; ++i) vrow[i] += weight * hrow[i];
    }

    // `count` source rows of one colour, each column weighing srcWidth.
    void AddConstantWeighted(const uint8_t* colour, uint64_t weight) {
        vrowHeld = true;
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

    // `count` source rows alike, each folded into `hrow`. A destination row
    // they cover whole after another they covered whole is the same row again.
    void AddRows(const uint64_t* hrow, uint64_t count) {
        const uint64_t stop = pos + count * dstHeight;
        bool again = false;  // the row before was this hrow's alone
        while (dy < dstHeight && end <= stop) {
            const uint64_t rowEnd = end;
            const bool whole = rowEnd - pos == srcHeight;
            if (whole && again) {
                Repeat();
            } else {
                AddWeighted(hrow, rowEnd - pos);
                Emit();
            }
            again = whole;
            pos = rowEnd;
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

// Source pixels, row after row. With `previous` (a row's bytes of the
// caller's), each row is compared with the one before it first: a run of
// rows alike is folded across once and added down the picture at once, so
// that flat pictures cost their distinct rows.
struct ScaledWriter {
    Columns columns;
    Rows rows;
    uint32_t srcWidth;
    uint32_t column;       // source pixels of the current row taken so far
    uint32_t rowsDone;     // source rows taken
    uint64_t pixelsLeft;
    size_t skip;           // head bytes still to pass over
    uint8_t* previous;     // the last row taken, or null: every row folded as it comes
    const Columns::Span* spans;  // with `previous`: the columns' spans
    bool alike;            // the current row so far equals `previous`
    uint64_t pending;      // rows folded into columns.hrow not yet added down
    bool fresh;            // with rows.down: the row in `previous` is not added yet (pending is 0)

    void Put(const uint8_t* bytes, size_t count) {
        if (count > pixelsLeft) count = static_cast<size_t>(pixelsLeft);
        pixelsLeft -= count;
        while (count > 0) {
            const size_t left = srcWidth - column;
            const size_t run = count < left ? count : left;
            if (previous == nullptr) {
                columns.AddIndices(bytes, run);
            } else {
                // The row is gathered in `previous`, where the row before it is.
                if (column == 0) alike = rowsDone > 0;
                if (alike && std::memcmp(previous + column, bytes, run) != 0) {
                    alike = false;
                    AddFresh();  // before the row it holds is written over
                }
                if (!alike) std::memcpy(previous + column, bytes, run);
            }
            bytes += run;
            count -= run;
            column += static_cast<uint32_t>(run);
            if (column == srcWidth) EndRow();
        }
    }

    // The row waiting in `previous`, down the columns.
    void AddFresh() {
        if (fresh) rows.AddDown(previous);
        fresh = false;
    }

    void AddPending() {
        if (pending > 0) rows.AddRows(columns.hrow, pending);
        pending = 0;
    }

    void EndRow() {
        if (previous == nullptr) {
            rows.AddRow(columns.hrow);
            columns.Reset();
        } else if (rows.down != nullptr) {
            // A new row waits: the row after it decides. Unlike, it goes down
            // the columns (AddFresh); alike, it is folded across once and the
            // two start a run.
            if (alike) {
                if (fresh) {
                    columns.FoldRow(previous, spans);
                    fresh = false;
                    pending = 1;
                }
                ++pending;
            } else {
                AddPending();
                fresh = true;
            }
        } else if (alike) {
            ++pending;
        } else {
            // A new row: the run before it goes down, and it starts one.
            AddPending();
            columns.FoldRow(previous, spans);
            pending = 1;
        }
        column = 0;
        ++rowsDone;
    }

    // Before the unreached part: the run goes down, and a cut row is folded
    // whole, what it lacks index 0; then every row is folded as it comes.
    void Settle() {
        if (previous == nullptr) return;
        AddPending();
        AddFresh();
        if (column > 0) {
            std::memset(previous + column, 0, srcWidth - column);
            columns.FoldRow(previous, spans);
            rows.AddRow(columns.hrow);
            columns.Reset();
            column = 0;
            ++rowsDone;
        }
        previous = nullptr;
    }
};

}  // namespace scaled

// The fold of a whole picture: source pixels in order, by any count at a
// time, then Finish for what the stream did not reach.
struct ScaledFold {
    scaled::ScaledWriter writer;
    // `sums` holds ScaledSumsBytes(target.width, picture's width) bytes;
    // `picture` has pixels. With `rowsAlike` (a picture no wider than
    // kScaledRowMemoryMax), rows are gathered whole and runs of rows alike
    // folded once.
    void Begin(const GrpPicture& picture, const ScaledTarget& target, uint64_t* sums, bool rowsAlike);
    void Put(const uint8_t* indices, size_t count) { writer.Put(indices, count); }
    // Pixels not put are palette entry 0, in time of the destination.
    void Finish();
};

// The sums DecodeGrpScaled works in, for a destination `width` pixels wide:
// two rows of three 64-bit sums a pixel. False when it does not fit a size_t.
// For a picture (`srcWidth`) up to kScaledRowMemoryMax pixels wide the block
// also holds 16 bytes a destination column and one source row; wider ones,
// or 0, fold every row as it comes.
constexpr uint32_t kScaledRowMemoryMax = 16384;
bool ScaledSumsBytes(uint32_t width, uint32_t srcWidth, size_t* bytes_ret);

// Expands the picture's stream through `window` (kLzssStagedWindowSize bytes)
// and writes it, scaled to target.width x target.height, into `target`;
// `sums` holds ScaledSumsBytes(target.width) bytes. The picture has pixels
// (width and height at least 1). Returns the pixel bytes the stream produced.
uint32_t DecodeGrpScaled(const SzddContainer& container, const GrpPicture& picture, const ScaledTarget& target,
                         uint8_t* window, uint64_t* sums);
