// The expander as it was before RGB8 got symbols of its own and the fill and
// token loops changed (19 December 2026), kept verbatim in a namespace of its
// own so that every "was" ratio comes from the same run as the new figure.
// Never part of the library.
#include "bench/baseline/was.h"

#include <cstring>

namespace was {

// The output itself serves as the window: the cell a match names lies a fixed
// distance of 1 to 4096 bytes behind the write position, so each byte copied is
// the output byte that many places back, or zero when it lies before the first
// (a cell never written in this call). The staged expander keeps that rule in
// a window of its own whose 4096 bytes of history start as zeros.

namespace {

// The most stream bytes one group reads: its flag byte and eight matches.
constexpr size_t kGroupInput = 1 + 8 * 2;
// Wide copies write past the end of their token; so much stream must remain
// behind a group that the tokens it holds are sure to overwrite those bytes.
constexpr size_t kFastInput = kGroupInput + 64;
// The furthest one group writes: seven matches of 18 and a final 24-byte copy.
constexpr size_t kFastOutput = 7 * 18 + 24;
// Four groups of eight literals: their flag bytes sit nine bytes apart.
constexpr size_t kLiteralGroup = 9;

inline void Copy8(uint8_t* to, const uint8_t* from) {
    uint64_t v;
    std::memcpy(&v, from, sizeof v);
    std::memcpy(to, &v, sizeof v);
}

inline void Store8(uint8_t* to, uint64_t v) { std::memcpy(to, &v, sizeof v); }

inline void Copy16(uint8_t* to, const uint8_t* from) {
    uint8_t v[16];
    std::memcpy(v, from, sizeof v);
    std::memcpy(to, v, sizeof v);
}

// Distance from the write position back to `source`, 1 to 4096 (a source at
// the write position itself names the byte produced 4096 bytes earlier).
inline unsigned DistanceBack(size_t produced, unsigned source) {
    return ((kLzssFirstWritePosition + static_cast<unsigned>(produced) - source - 1) & 0xFFF) + 1;
}

// For a period of 2 to 7 bytes: the bits of one period, the factor that lays
// copies of it side by side across 8 bytes, and the largest multiple of the
// period that is at most 8 (where the next 8 bytes repeat the first).
constexpr uint64_t kPeriodMask[8] = {0, 0, 0xFFFFull, 0xFFFFFFull, 0xFFFFFFFFull, 0xFFFFFFFFFFull,
                                     0xFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFull};
constexpr uint64_t kPeriodSpread[8] = {0, 0, 0x0001000100010001ull, 0x0001000001000001ull,
                                       0x0000000100000001ull, 0x0000010000000001ull,
                                       0x0001000000000001ull, 0x0100000000000001ull};
constexpr uint8_t kPeriodStep[8] = {0, 0, 8, 6, 8, 5, 6, 7};

// A match whose whole source lies behind `to`: it writes 24 bytes whatever
// its length, and each chunk reads only bytes that are already final. Few
// classes and no loops, as the branches these take are hard to predict.
inline void CopyMatch(uint8_t* to, unsigned distance) {
    const uint8_t* from = to - distance;
    if (distance >= 8) {
        Copy8(to, from);
        Copy8(to + 8, from + 8);
        Copy8(to + 16, from + 16);
    } else if (distance == 1) {
        const uint64_t fill = to[-1] * 0x0101010101010101ull;
        Store8(to, fill);
        Store8(to + 8, fill);
        Store8(to + 16, fill);
    } else {
        // One load, whose bytes past the period are not final yet and are
        // masked off; the three stores do not wait on each other.
        uint64_t v;
        std::memcpy(&v, from, sizeof v);
        v = (v & kPeriodMask[distance]) * kPeriodSpread[distance];
        const unsigned step = kPeriodStep[distance];
        Store8(to, v);
        Store8(to + step, v);
        Store8(to + 2 * step, v);
    }
}

// A match that reaches back before the first output byte, where the window
// still holds its zeros.
inline void CopyMatchFromStart(uint8_t* output, size_t produced, unsigned distance,
                               unsigned length) {
    for (unsigned j = 0; j < length; ++j, ++produced)
        output[produced] = produced >= distance ? output[produced - distance] : 0;
}

// What one expanded byte becomes. Palette indices, a byte each, as the
// stream gives them:
struct Indices {
    static constexpr size_t kBytes = 1;
    void Literal(uint8_t* to, uint8_t index) const { *to = index; }
    void EightLiterals(uint8_t* to, const uint8_t* from) const { Copy8(to, from); }
    void Match(uint8_t* to, unsigned distance, unsigned) const { CopyMatch(to, distance); }
    void CopyOne(uint8_t* to, unsigned distance) const { *to = to[-static_cast<ptrdiff_t>(distance)]; }
};

// or the index's four-byte entry of a colour table. A match copies colours
// as it would copy indices, so a long one costs no more lookups than a
// literal; it may write up to 24 colours.
struct Colours {
    static constexpr size_t kBytes = 4;
    const uint32_t* table;
    void Literal(uint8_t* to, uint8_t index) const { std::memcpy(to, &table[index], 4); }
    void EightLiterals(uint8_t* to, const uint8_t* from) const {
        // One load of eight indices; two colours to a store.
        uint64_t indices;
        std::memcpy(&indices, from, 8);
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i, indices >>= 16) {
            const uint64_t pair = table[indices & 0xFF] | uint64_t{table[(indices >> 8) & 0xFF]} << 32;
            Store8(to + 8 * i, pair);
        }
    }
    void Match(uint8_t* to, unsigned distance, unsigned length) const {
        const uint8_t* from = to - 4 * static_cast<size_t>(distance);
        if (distance >= 4) {
            Copy16(to, from);
            Copy16(to + 16, from + 16);
            Copy16(to + 32, from + 32);
            if (length > 12) {
                Copy16(to + 48, from + 48);
                Copy16(to + 64, from + 64);
            }
            return;
        }
        // One, two or three colours over and over: 16 bytes of them, stored
        // a whole number of periods apart.
        uint8_t pattern[16];
        std::memcpy(pattern, from, 4);
        std::memcpy(pattern + 4, distance == 1 ? from : from + 4, 4);
        std::memcpy(pattern + 8, distance == 2 ? from : from + 4 * (distance - 1), 4);
        std::memcpy(pattern + 12, distance == 3 ? from : pattern + 4, 4);
        const size_t step = distance == 3 ? 12 : 16;
        std::memcpy(to, pattern, 16);
        std::memcpy(to + step, pattern, 16);
        std::memcpy(to + 2 * step, pattern, 16);
        std::memcpy(to + 3 * step, pattern, 16);
        if (length > 12) {
            std::memcpy(to + 4 * step, pattern, 16);
            std::memcpy(to + 5 * step, pattern, 16);
        }
    }
    void CopyOne(uint8_t* to, unsigned distance) const {
        std::memcpy(to, to - 4 * static_cast<size_t>(distance), 4);
    }
};

// One token of a group whose bytes are known to be there. `base` is where
// output byte 0 is, or lies a multiple of 4096 symbols from: only the
// distance of a match is worked out from it.
template <bool kEarly, class Symbols>
inline void ExpandToken(const Symbols& symbols, bool literal, const uint8_t*& in, uint8_t*& out,
                        uint8_t* base) {
    if (literal) {
        symbols.Literal(out, *in++);
        out += Symbols::kBytes;
        return;
    }
    unsigned lo = in[0];
    unsigned hi = in[1];
    in += 2;
    unsigned source = lo | ((hi & 0xF0) << 4);
    unsigned length = (hi & 0x0F) + 3;
    size_t produced = static_cast<size_t>(out - base) / Symbols::kBytes;
    unsigned distance = DistanceBack(produced, source);
    if (kEarly && distance > produced)
        CopyMatchFromStart(base, produced, distance, length);
    else
        symbols.Match(out, distance, length);
    out += length * Symbols::kBytes;
}

// One whole group, unchecked: the caller has made sure that kFastInput stream
// bytes and room for kFastOutput symbols remain. `kEarly` while fewer than
// 4096 bytes exist and a source may still be a cell never written.
template <bool kEarly, class Symbols>
inline void ExpandGroup(const Symbols& symbols, const uint8_t*& in_ret, uint8_t*& out_ret, uint8_t* base) {
    const uint8_t* in = in_ret;
    uint8_t* out = out_ret;
    const unsigned flags = *in++;
    if (flags == 0xFF) {
        // Eight literals: one copy.
        symbols.EightLiterals(out, in);
        in += 8;
        out += 8 * Symbols::kBytes;
    } else {
#pragma GCC unroll 8
        for (unsigned bit = 0; bit < 8; ++bit)
            ExpandToken<kEarly>(symbols, (flags >> bit) & 1, in, out, base);
    }
    in_ret = in;
    out_ret = out;
}

// Whole groups while `in` is at most `inLast` and `out` below `outStop`; the
// caller sets both so that each group started has kFastInput stream bytes and
// room for kFastOutput symbols. Runs of literal groups go four at a time.
template <bool kEarly, class Symbols>
inline void ExpandGroups(const Symbols& symbols, const uint8_t*& in_ret, const uint8_t* inLast,
                         uint8_t*& out_ret, const uint8_t* outStop, uint8_t* base) {
    constexpr size_t kGroupOut = 8 * Symbols::kBytes;
    const uint8_t* in = in_ret;
    uint8_t* out = out_ret;
    while (in <= inLast && out < outStop) {
        // Four groups need 36 of the kFastInput bytes and 32 symbols of the room.
        while (in[0] == 0xFF && in[kLiteralGroup] == 0xFF && in[2 * kLiteralGroup] == 0xFF &&
               in[3 * kLiteralGroup] == 0xFF) {
            symbols.EightLiterals(out, in + 1);
            symbols.EightLiterals(out + kGroupOut, in + kLiteralGroup + 1);
            symbols.EightLiterals(out + 2 * kGroupOut, in + 2 * kLiteralGroup + 1);
            symbols.EightLiterals(out + 3 * kGroupOut, in + 3 * kLiteralGroup + 1);
            in += 4 * kLiteralGroup;
            out += 4 * kGroupOut;
            if (in > inLast || out >= outStop) goto done;
        }
        ExpandGroup<kEarly>(symbols, in, out, base);
    }
done:
    in_ret = in;
    out_ret = out;
}

// Room the staged window keeps behind a stretch for the last group begun in
// it to run over: 150 symbols of at most four bytes.
constexpr size_t kStagedSlack = 1024;
static_assert(kStagedSlack >= kFastOutput * 4, "a group begun inside the stretch ends inside the window");
static_assert(kLzssStagedWindowSize == kLzssWindowSize + kLzssStagedStretch + kStagedSlack, "one window layout");

// The window's first 4096 symbols: before the first byte every cell reads
// index 0, so a match never needs to ask whether its source was written.
template <class Symbols>
uint8_t* StartHistory(const Symbols& symbols, uint8_t* window) {
    for (size_t k = 0; k < kLzssWindowSize; ++k) symbols.Literal(window + k * Symbols::kBytes, 0);
    return window + kLzssWindowSize * Symbols::kBytes;
}

// Into a window, from a group start: whole groups begun while `out` is below
// `stop`, fast while the stream surely holds them, then one token at a time
// with each read checked. A group begun before `stop` ends inside the slack,
// and is left before its end only once `wanted` symbols follow `start`. `out`
// ends below `stop` only when the stream has run out.
template <class Symbols>
void ExpandIntoWindow(const Symbols& symbols, const uint8_t*& in_ret, const uint8_t* inLast, const uint8_t* end,
                      uint8_t*& out_ret, const uint8_t* start, const uint8_t* stop, size_t wanted, uint8_t* base) {
    constexpr size_t kSize = Symbols::kBytes;
    const uint8_t* in = in_ret;
    uint8_t* out = out_ret;
    if (inLast != nullptr) ExpandGroups<false>(symbols, in, inLast, out, stop, base);
    while (out < stop && in < end) {
        unsigned flags = *in++;
        for (unsigned bit = 0; bit < 8; ++bit, flags >>= 1) {
            if (static_cast<size_t>(out - start) / kSize >= wanted) break;
            if (flags & 1) {
                if (in == end) goto stream_ended;
                symbols.Literal(out, *in++);
                out += kSize;
                continue;
            }
            if (end - in < 2) goto stream_ended;
            const unsigned lo = in[0];
            const unsigned hi = in[1];
            in += 2;
            const unsigned distance =
                DistanceBack(static_cast<size_t>(out - base) / kSize, lo | ((hi & 0xF0) << 4));
            for (unsigned length = (hi & 0x0F) + 3; length > 0; --length, out += kSize)
                symbols.CopyOne(out, distance);
        }
    }
stream_ended:
    in_ret = in;
    out_ret = out;
}

// The staged expander for either kind of symbol: `window` holds 4096 symbols
// of history, then the stretch, then the slack.
template <class Symbols>
size_t ExpandStaged(const Symbols& symbols, const uint8_t* stream, size_t streamLength, size_t outputCount,
                    uint8_t* window, LzssSink sink, void* context) {
    constexpr size_t kSize = Symbols::kBytes;
    constexpr size_t kHistory = kLzssWindowSize * kSize;
    constexpr size_t kStretch = (kLzssStagedWindowSize - kHistory - kStagedSlack) / kSize;
    uint8_t* const start = StartHistory(symbols, window);
    uint8_t* out = start;
    size_t handed = 0;  // symbols already given to the sink
    const uint8_t* in = stream;
    const uint8_t* const end = stream + streamLength;
    // Groups begun at or before `inLast` read nothing past the stream.
    const uint8_t* const inLast = streamLength >= kFastInput ? end - kFastInput : nullptr;
    for (;;) {
        // `(out - base) / kSize` is the number produced so far, modulo 4096.
        uint8_t* const base = start - (handed & (kLzssWindowSize - 1)) * kSize;
        const size_t wanted = outputCount - handed;
        const size_t room = wanted < kStretch ? wanted : kStretch;
        uint8_t* const stop = start + room * kSize;
        ExpandIntoWindow(symbols, in, inLast, end, out, start, stop, wanted, base);
        // Hands on what was made (never more than is wanted) and keeps the
        // last 4096 symbols as the history of what follows.
        const size_t made = static_cast<size_t>(out - start) / kSize;
        const size_t give = made < wanted ? made : wanted;
        if (give) sink(context, start, give * kSize);
        handed += give;
        if (out < stop) return handed;  // the stream ran out
        if (handed == outputCount) return handed;
        std::memmove(window, out - kHistory, kHistory);
        out = start;
    }
}

// The expansion from byte `skip` on, straight into `output`: the bytes before
// it, and the first 4096 after it that a match may reach back past, go
// through `window`; from there on `output` itself is the history, as in
// LzssExpand, and every promise of LzssExpand holds for it.
template <class Symbols>
size_t ExpandPast(const Symbols& symbols, const uint8_t* stream, size_t streamLength, size_t skip,
                  uint8_t* output, size_t outputCount, uint8_t* window) {
    constexpr size_t kSize = Symbols::kBytes;
    static_assert((2 * kLzssWindowSize + 1024 + kFastOutput) * 4 + kStagedSlack <= kLzssStagedWindowSize,
                  "the window holds the first part");
    const size_t total = skip + outputCount;
    uint8_t* const start = StartHistory(symbols, window);
    const uint8_t* in = stream;
    const uint8_t* const end = stream + streamLength;
    const uint8_t* const inLast = streamLength >= kFastInput ? end - kFastInput : nullptr;
    uint8_t* out = start;
    const size_t first = skip + kLzssWindowSize < total ? skip + kLzssWindowSize : total;
    ExpandIntoWindow(symbols, in, inLast, end, out, start, start + first * kSize, total, start);
    const size_t made = static_cast<size_t>(out - start) / kSize;
    const size_t reached = made < total ? made : total;
    if (reached <= skip) return 0;
    std::memcpy(output, start + skip * kSize, (reached - skip) * kSize);
    if (made < first || made >= total) return reached - skip;

    // A group boundary, with at least 4096 symbols in `output` behind it.
    uint8_t* o = output + (made - skip) * kSize;
    if (inLast != nullptr && outputCount >= kFastOutput) {
        uint8_t* const base = o - (made & (kLzssWindowSize - 1)) * kSize;
        ExpandGroups<false>(symbols, in, inLast, o, output + (outputCount - kFastOutput + 1) * kSize, base);
    }
    // The rest one token at a time, each read checked, each symbol counted.
    size_t produced = static_cast<size_t>(o - output) / kSize;
    while (produced < outputCount && in < end) {
        unsigned flags = *in++;
        for (unsigned bit = 0; bit < 8 && produced < outputCount; ++bit, flags >>= 1) {
            if (flags & 1) {
                if (in == end) return produced;
                symbols.Literal(output + produced++ * kSize, *in++);
                continue;
            }
            if (end - in < 2) return produced;
            const unsigned lo = in[0];
            const unsigned hi = in[1];
            in += 2;
            const unsigned distance = DistanceBack(skip + produced, lo | ((hi & 0xF0) << 4));
            for (unsigned length = (hi & 0x0F) + 3; length > 0 && produced < outputCount; --length)
                symbols.CopyOne(output + produced++ * kSize, distance);
        }
    }
    return produced;
}

}  // namespace

size_t LzssExpand(const uint8_t* stream, size_t streamLength, uint8_t* output,
                  size_t outputCount) {
    const uint8_t* in = stream;
    uint8_t* out = output;

    if (streamLength >= kFastInput && outputCount >= kFastOutput) {
        const uint8_t* const inLast = stream + (streamLength - kFastInput);
        const uint8_t* const outStop = output + (outputCount - kFastOutput) + 1;
        const uint8_t* const earlyStop = outputCount - kFastOutput + 1 < kLzssWindowSize
                                             ? outStop
                                             : output + kLzssWindowSize;
        const Indices indices;
        ExpandGroups<true>(indices, in, inLast, out, earlyStop, output);
        ExpandGroups<false>(indices, in, inLast, out, outStop, output);
    }

    // The rest one token at a time, each read checked; always at a group start.
    size_t readPos = static_cast<size_t>(in - stream);
    size_t produced = static_cast<size_t>(out - output);
    while (produced < outputCount && readPos < streamLength) {
        unsigned flags = stream[readPos++];
        for (unsigned bit = 0; bit < 8 && produced < outputCount; ++bit, flags >>= 1) {
            if (flags & 1) {
                if (readPos >= streamLength) return produced;
                output[produced++] = stream[readPos++];
                continue;
            }
            // A match needs both of its bytes.
            if (streamLength - readPos < 2) return produced;
            unsigned lo = stream[readPos];
            unsigned hi = stream[readPos + 1];
            readPos += 2;
            unsigned distance = DistanceBack(produced, lo | ((hi & 0xF0) << 4));
            for (unsigned length = (hi & 0x0F) + 3; length > 0 && produced < outputCount;
                 --length, ++produced)
                output[produced] = produced >= distance ? output[produced - distance] : 0;
        }
    }
    return produced;
}

size_t LzssExpandStaged(const uint8_t* stream, size_t streamLength, size_t outputCount,
                        uint8_t* window, LzssSink sink, void* context) {
    return ExpandStaged(Indices{}, stream, streamLength, outputCount, window, sink, context);
}

size_t LzssExpandStagedColours(const uint8_t* stream, size_t streamLength, size_t outputCount,
                               const uint32_t* colours, uint8_t* window, LzssSink sink, void* context) {
    return ExpandStaged(Colours{colours}, stream, streamLength, outputCount, window, sink, context);
}

size_t LzssExpandPast(const uint8_t* stream, size_t streamLength, size_t skip, uint8_t* output,
                      size_t outputCount, uint8_t* window) {
    return ExpandPast(Indices{}, stream, streamLength, skip, output, outputCount, window);
}

size_t LzssExpandPastColours(const uint8_t* stream, size_t streamLength, size_t skip, const uint32_t* colours,
                             uint8_t* output, size_t outputCount, uint8_t* window) {
    return ExpandPast(Colours{colours}, stream, streamLength, skip, output, outputCount, window);
}

}  // namespace was
