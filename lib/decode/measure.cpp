// Counting what a stream expands to without expanding it: token lengths need
// no window, and whole groups can be stepped over at once.
#include <cstring>

#include "decode/lzss.h"

namespace {

// One group at most: its flag byte and eight two-byte matches.
constexpr size_t kGroupInput = 17;
// The most one group gives: eight matches of 18.
constexpr size_t kGroupOutput = 8 * 18;
// Eight groups of eight literals: 72 stream bytes, 64 expanded.
constexpr size_t kLiteralRun = 8 * 9;

// For each flag byte, the 16 bytes behind it masked to the length nibbles of
// its matches (0x0F under each match's second byte, 0 elsewhere) and what its
// tokens give besides those nibbles; apart from them, the stream bytes the
// group takes, densely, for the step from one group to the next is the one
// chain of loads the count waits on.
struct GroupShape {
    uint8_t mask[16];
    uint32_t base;
};

struct GroupShapes {
    GroupShape shape[256];
    uint8_t input[256];
    GroupShapes() : shape(), input() {
        for (unsigned f = 0; f < 256; ++f) {
            GroupShape& g = shape[f];
            unsigned at = 0;  // offset behind the flag byte
            unsigned base = 0;
            for (unsigned bit = 0; bit < 8; ++bit) {
                if (f & (1u << bit)) {
                    at += 1;
                    base += 1;
                } else {
                    g.mask[at + 1] = 0x0F;
                    at += 2;
                    base += 3;
                }
            }
            input[f] = static_cast<uint8_t>(1 + at);
            g.base = base;
        }
    }
};

const GroupShapes kShapes;

inline uint64_t Load8(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The sum of the eight bytes of v, each at most 15.
inline unsigned SumNibbleBytes(uint64_t v) {
    return static_cast<unsigned>((v * 0x0101010101010101ull) >> 56);
}

inline bool AllLiterals(const uint8_t* p) {
    return (p[0] & p[9] & p[18] & p[27] & p[36] & p[45] & p[54] & p[63]) == 0xFF;
}

}  // namespace

size_t LzssMeasure(const uint8_t* stream, size_t streamLength, size_t outputCount) {
    const uint8_t* p = stream;
    const uint8_t* const end = stream + streamLength;
    size_t produced = 0;
    // Whole groups while no group can reach the end of the stream or the count.
    while (static_cast<size_t>(end - p) >= kGroupInput && outputCount - produced >= kGroupOutput) {
        const unsigned flags = p[0];
        if (static_cast<size_t>(end - p) >= kLiteralRun && AllLiterals(p)) {
            p += kLiteralRun;
            produced += 64;
            continue;
        }
        const GroupShape& g = kShapes.shape[flags];
        const uint64_t lo = Load8(p + 1) & Load8(g.mask);
        const uint64_t hi = Load8(p + 9) & Load8(g.mask + 8);
        produced += g.base + SumNibbleBytes(lo) + SumNibbleBytes(hi);
        p += kShapes.input[flags];
    }
    size_t readPos = static_cast<size_t>(p - stream);
    // The rest token by token, stopping where the stream or the count ends.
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
