#include "decode/lzss.h"

#include <cstring>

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

// A match whose whole source lies behind `to`, which may write up to 24 bytes:
// each chunk reads only bytes that are already final. Few classes and no
// loops, as the branches these take are hard to predict.
inline void CopyMatch(uint8_t* to, unsigned distance, unsigned length) {
    const uint8_t* from = to - distance;
    if (distance >= 8) {
        Copy8(to, from);
        Copy8(to + 8, from + 8);
        if (length > 16) Copy8(to + 16, from + 16);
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

// One token of a group whose bytes are known to be there. `base` is where
// output byte 0 is, or lies a multiple of 4096 from: only the distance of a
// match is worked out from it.
template <bool kEarly>
inline void ExpandToken(bool literal, const uint8_t*& in, uint8_t*& out, uint8_t* base) {
    if (literal) {
        *out++ = *in++;
        return;
    }
    unsigned lo = in[0];
    unsigned hi = in[1];
    in += 2;
    unsigned source = lo | ((hi & 0xF0) << 4);
    unsigned length = (hi & 0x0F) + 3;
    size_t produced = static_cast<size_t>(out - base);
    unsigned distance = DistanceBack(produced, source);
    if (kEarly && distance > produced)
        CopyMatchFromStart(base, produced, distance, length);
    else
        CopyMatch(out, distance, length);
    out += length;
}

// One whole group, unchecked: the caller has made sure that kFastInput stream
// bytes and kFastOutput output bytes remain. `kEarly` while fewer than 4096
// bytes exist and a source may still be a cell never written.
template <bool kEarly>
inline void ExpandGroup(const uint8_t*& in_ret, uint8_t*& out_ret, uint8_t* base) {
    const uint8_t* in = in_ret;
    uint8_t* out = out_ret;
    const unsigned flags = *in++;
    if (flags == 0xFF) {
        // Eight literals: one copy.
        Copy8(out, in);
        in += 8;
        out += 8;
    } else {
#pragma GCC unroll 8
        for (unsigned bit = 0; bit < 8; ++bit)
            ExpandToken<kEarly>((flags >> bit) & 1, in, out, base);
    }
    in_ret = in;
    out_ret = out;
}

// Whole groups while `in` is at most `inLast` and `out` below `outStop`; the
// caller sets both so that each group started has kFastInput stream bytes and
// kFastOutput bytes of room. Runs of literal groups go four at a time.
template <bool kEarly>
inline void ExpandGroups(const uint8_t*& in_ret, const uint8_t* inLast, uint8_t*& out_ret,
                         const uint8_t* outStop, uint8_t* base) {
    const uint8_t* in = in_ret;
    uint8_t* out = out_ret;
    while (in <= inLast && out < outStop) {
        // Four groups need 36 of the kFastInput bytes and 32 of the room.
        while (in[0] == 0xFF && in[kLiteralGroup] == 0xFF && in[2 * kLiteralGroup] == 0xFF &&
               in[3 * kLiteralGroup] == 0xFF) {
            Copy8(out, in + 1);
            Copy8(out + 8, in + kLiteralGroup + 1);
            Copy8(out + 16, in + 2 * kLiteralGroup + 1);
            Copy8(out + 24, in + 3 * kLiteralGroup + 1);
            in += 4 * kLiteralGroup;
            out += 32;
            if (in > inLast || out >= outStop) goto done;
        }
        ExpandGroup<kEarly>(in, out, base);
    }
done:
    in_ret = in;
    out_ret = out;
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
        ExpandGroups<true>(in, inLast, out, earlyStop, output);
        ExpandGroups<false>(in, inLast, out, outStop, output);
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

size_t LzssMeasure(const uint8_t* stream, size_t streamLength, size_t outputCount) {
    size_t readPos = 0;
    size_t produced = 0;
    while (produced < outputCount && readPos < streamLength) {
        unsigned flags = stream[readPos++];
        for (unsigned bit = 0; bit < 8 && produced < outputCount; ++bit, flags >>= 1) {
            if (flags & 1) {
                if (readPos >= streamLength) return produced;
                ++readPos;
                ++produced;
                continue;
            }
            if (streamLength - readPos < 2) return produced;
            const size_t length = (stream[readPos + 1] & 0x0F) + 3;
            readPos += 2;
            produced += length < outputCount - produced ? length : outputCount - produced;
        }
    }
    return produced;
}

size_t LzssExpandStaged(const uint8_t* stream, size_t streamLength, size_t outputCount,
                        uint8_t* window, LzssSink sink, void* context) {
    static_assert(kLzssStagedWindowSize - kLzssWindowSize - kLzssStagedStretch >= kFastOutput &&
                      kLzssStagedWindowSize - kLzssWindowSize - kLzssStagedStretch >= 8 * 18,
                  "a group begun inside the stretch ends inside the window");
    // Before the first byte every cell reads zero: the history starts so, and
    // a match never needs to ask whether its source was written.
    std::memset(window, 0, kLzssWindowSize);
    uint8_t* const start = window + kLzssWindowSize;
    uint8_t* out = start;
    size_t handed = 0;  // bytes already given to the sink
    const uint8_t* in = stream;
    const uint8_t* const end = stream + streamLength;
    // Groups begun at or before `inLast` read nothing past the stream.
    const uint8_t* const inLast = streamLength >= kFastInput ? end - kFastInput : nullptr;

    for (;;) {
        // `out - base` is the number produced so far, modulo 4096.
        uint8_t* const base = start - (handed & (kLzssWindowSize - 1));
        const size_t wanted = outputCount - handed;
        const size_t room = wanted < kLzssStagedStretch ? wanted : kLzssStagedStretch;
        uint8_t* const stop = start + room;
        if (inLast != nullptr) ExpandGroups<false>(in, inLast, out, stop, base);

        // The rest one token at a time, each read checked; always at a group
        // start. A group begun inside the stretch ends inside the window, and
        // is left before its end only when no more bytes are wanted.
        while (out < stop && in < end) {
            unsigned flags = *in++;
            for (unsigned bit = 0; bit < 8; ++bit, flags >>= 1) {
                if (static_cast<size_t>(out - start) >= wanted) break;
                if (flags & 1) {
                    if (in == end) goto stream_ended;
                    *out++ = *in++;
                    continue;
                }
                if (end - in < 2) goto stream_ended;
                const unsigned lo = in[0];
                const unsigned hi = in[1];
                in += 2;
                const unsigned distance =
                    DistanceBack(static_cast<size_t>(out - base), lo | ((hi & 0xF0) << 4));
                for (unsigned length = (hi & 0x0F) + 3; length > 0; --length, ++out)
                    *out = out[-static_cast<ptrdiff_t>(distance)];
            }
        }
    stream_ended:
        // Hands on what was made (never more than is wanted) and keeps the
        // last 4096 bytes as the history of what follows.
        const size_t made = static_cast<size_t>(out - start);
        const size_t give = made < wanted ? made : wanted;
        if (give) sink(context, start, give);
        handed += give;
        if (out < stop) return handed;  // the stream ran out
        if (handed == outputCount) return handed;
        std::memmove(window, out - kLzssWindowSize, kLzssWindowSize);
        out = start;
    }
}
