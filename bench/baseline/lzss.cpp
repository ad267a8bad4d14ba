// The expander as it was before the staged decode, kept verbatim so that the
// benchmarks measure old and new in one process. Never part of the module.
#include "bench/baseline/baseline.h"

#include <cstring>

#include "decode/lzss.h"

namespace baseline {

// The output itself serves as the window: the cell a match names lies a fixed
// distance of 1 to 4096 bytes behind the write position, so each byte copied is
// the output byte that many places back, or zero when it lies before the first
// (a cell never written in this call).

namespace {

// The most stream bytes one group reads: its flag byte and eight matches.
constexpr size_t kGroupInput = 1 + 8 * 2;
// Wide copies write past the end of their token; so much stream must remain
// behind a group that the tokens it holds are sure to overwrite those bytes.
constexpr size_t kFastInput = kGroupInput + 64;
// The furthest one group writes: seven matches of 18 and a final 24-byte copy.
constexpr size_t kFastOutput = 7 * 18 + 24;

inline void Copy8(uint8_t* to, const uint8_t* from) {
    uint64_t v;
    std::memcpy(&v, from, sizeof v);
    std::memcpy(to, &v, sizeof v);
}

// Distance from the write position back to `source`, 1 to 4096 (a source at
// the write position itself names the byte produced 4096 bytes earlier).
inline unsigned DistanceBack(size_t produced, unsigned source) {
    return ((kLzssFirstWritePosition + static_cast<unsigned>(produced) - source - 1) & 0xFFF) + 1;
}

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
        std::memcpy(to, &fill, 8);
        std::memcpy(to + 8, &fill, 8);
        std::memcpy(to + 16, &fill, 8);
    } else {
#pragma GCC unroll 16
        for (unsigned j = 0; j < 16; ++j) to[j] = from[j];
        if (length > 16) {
            to[16] = from[16];
            to[17] = from[17];
        }
    }
}

// A match that reaches back before the first output byte, where the window
// still holds its zeros.
inline void CopyMatchFromStart(uint8_t* output, size_t produced, unsigned distance,
                               unsigned length) {
    for (unsigned j = 0; j < length; ++j, ++produced)
        output[produced] = produced >= distance ? output[produced - distance] : 0;
}

// One token of a group whose bytes are known to be there.
template <bool kEarly>
inline void ExpandToken(bool literal, const uint8_t*& in, uint8_t*& out, uint8_t* output) {
    if (literal) {
        *out++ = *in++;
        return;
    }
    unsigned lo = in[0];
    unsigned hi = in[1];
    in += 2;
    unsigned source = lo | ((hi & 0xF0) << 4);
    unsigned length = (hi & 0x0F) + 3;
    size_t produced = static_cast<size_t>(out - output);
    unsigned distance = DistanceBack(produced, source);
    if (kEarly && distance > produced)
        CopyMatchFromStart(output, produced, distance, length);
    else
        CopyMatch(out, distance, length);
    out += length;
}

// One whole group, unchecked: the caller has made sure that kFastInput stream
// bytes and kFastOutput output bytes remain. `kEarly` while fewer than 4096
// bytes exist and a source may still be a cell never written.
template <bool kEarly>
inline void ExpandGroup(const uint8_t*& in_ret, uint8_t*& out_ret, uint8_t* output) {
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
            ExpandToken<kEarly>((flags >> bit) & 1, in, out, output);
    }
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
        uint8_t* const outLast = output + (outputCount - kFastOutput);
        while (in <= inLast && out <= outLast &&
               static_cast<size_t>(out - output) < kLzssWindowSize)
            ExpandGroup<true>(in, out, output);
        while (in <= inLast && out <= outLast) ExpandGroup<false>(in, out, output);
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

}  // namespace baseline
