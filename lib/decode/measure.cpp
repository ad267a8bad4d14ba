// Counting what a stream expands to without expanding it: token lengths need
// no window, and whole groups can be stepped over at once.
#include <cstring>

#include "decode/lzss.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Counts on from `readPos`, where a group starts and `produced` bytes are
// counted (no more than outputCount), to the end of the stream or the count.
size_t MeasureFrom(const uint8_t* stream, size_t streamLength, size_t outputCount, size_t readPos, size_t produced) {
    const uint8_t* p = stream + readPos;
    const uint8_t* const end = stream + streamLength;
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
    readPos = static_cast<size_t>(p - stream);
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

// A parse of the stream from some byte on: where its next group starts and
// what it has counted since its own start.
struct Chain {
    const uint8_t* p;
    size_t produced;
};

// One group, or eight groups of literals; kLiteralRun bytes must lie at p.
inline void Step(const uint8_t*& p, size_t& produced) {
    if (AllLiterals(p)) {
        p += kLiteralRun;
        produced += 64;
        return;
    }
    const unsigned flags = p[0];
    const GroupShape& g = kShapes.shape[flags];
    const uint64_t lo = Load8(p + 1) & Load8(g.mask);
    const uint64_t hi = Load8(p + 9) & Load8(g.mask + 8);
    produced += g.base + SumNibbleBytes(lo) + SumNibbleBytes(hi);
    p += kShapes.input[flags];
}

inline void Step(Chain& c) { Step(c.p, c.produced); }

// The same with the arithmetic left for later, as four chains side by side
// are held up by the instructions of each step: a group that takes n stream
// bytes gives 2n - 10 besides its match nibbles (each match takes one byte
// more than a literal and gives two more), eight literal groups 2 x 72 - 80,
// so the bytes stepped over and the groups counted give all but the
// nibbles, which are summed as they come.
struct Pending {
    const uint8_t* from;
    size_t groups = 0;
#if defined(__SSE2__)
    __m128i nibbles = _mm_setzero_si128();
#else
    size_t nibbles = 0;
#endif
    explicit Pending(const uint8_t* start) : from(start) {}
    size_t Produced(const uint8_t* p) const {
#if defined(__SSE2__)
        uint64_t halves[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), nibbles);
        const size_t sum = static_cast<size_t>(halves[0] + halves[1]);
#else
        const size_t sum = nibbles;
#endif
        return 2 * static_cast<size_t>(p - from) + sum - 10 * groups;
    }
};

inline void StepPending(const uint8_t*& p, Pending& pending) {
    const unsigned flags = p[0];
    const GroupShape& g = kShapes.shape[flags];
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.mask));
    pending.nibbles = _mm_add_epi64(pending.nibbles, _mm_sad_epu8(_mm_and_si128(bytes, mask), _mm_setzero_si128()));
#else
    pending.nibbles += SumNibbleBytes(Load8(p + 1) & Load8(g.mask)) + SumNibbleBytes(Load8(p + 9) & Load8(g.mask + 8));
#endif
    // Eight literal groups have no nibbles, the first one's mask being zero.
    const bool run = AllLiterals(p);
    pending.groups += run ? 8 : 1;
    p += run ? kLiteralRun : kShapes.input[flags];
}

// A long stream is counted by four parses at once, one from each quarter:
// the step from one group to the next waits on a load, and four independent
// chains of such steps overlap. Only the first starts where a group starts;
// each other starts at its quarter's first byte, as if a group started
// there, and keeps where its first groups start. Once the parse before it
// reaches its quarter, that parse walks on until it lands on one of those
// starts: from there both parse the same bytes alike, and the later one's
// count carries on. A parse that never lands on one (eight-literal runs can
// keep two parses out of step) walks through the quarter itself.
constexpr int kChains = 4;
constexpr int kStarts = 64;                         // starts kept per chain
constexpr size_t kQuarterMin = 8 * 1024;            // longer than kStarts steps of kLiteralRun
static_assert(kStarts * kLiteralRun + kLiteralRun < kQuarterMin, "the kept starts lie within a quarter");

size_t MeasureInQuarters(const uint8_t* stream, size_t streamLength, size_t outputCount) {
    const uint8_t* const end = stream + streamLength;
    Chain chain[kChains];
    const uint8_t* limit[kChains];  // each chain steps while it is before its limit
    for (int k = 0; k < kChains; ++k) {
        chain[k] = Chain{stream + streamLength / kChains * k, 0};
        limit[k] = k + 1 < kChains ? stream + streamLength / kChains * (k + 1) : end - (kLiteralRun - 1);
    }
    Chain starts[kChains][kStarts];
    int kept[kChains] = {};
    // The later chains' first starts, kept.
    for (int i = 0; i < kStarts; ++i) {
        for (int k = 1; k < kChains; ++k) {
            Chain& c = chain[k];
            if (c.p >= limit[k]) continue;
            starts[k][kept[k]++] = c;
            Step(c);
        }
    }
    // Then the four side by side, each in registers of its own, while all go on.
    static_assert(kChains == 4, "four chains side by side");
    const uint8_t *p0 = chain[0].p, *p1 = chain[1].p, *p2 = chain[2].p, *p3 = chain[3].p;
    Pending y0(p0), y1(p1), y2(p2), y3(p3);
    while (p0 < limit[0] && p1 < limit[1] && p2 < limit[2] && p3 < limit[3]) {
        StepPending(p0, y0);
        StepPending(p1, y1);
        StepPending(p2, y2);
        StepPending(p3, y3);
    }
    chain[0] = Chain{p0, chain[0].produced + y0.Produced(p0)};
    chain[1] = Chain{p1, chain[1].produced + y1.Produced(p1)};
    chain[2] = Chain{p2, chain[2].produced + y2.Produced(p2)};
    chain[3] = Chain{p3, chain[3].produced + y3.Produced(p3)};
    for (int k = 0; k < kChains; ++k)
        while (chain[k].p < limit[k]) Step(chain[k]);
    // The first chain's count is the stream's; each later one joins it or is walked over.
    Chain whole = chain[0];
    for (int k = 1; k < kChains; ++k) {
        int j = 0;
        for (;;) {
            while (j < kept[k] && starts[k][j].p < whole.p) ++j;
            if (j == kept[k] || starts[k][j].p == whole.p) break;
            Step(whole);
        }
        if (j < kept[k]) {
            whole = Chain{chain[k].p, whole.produced + (chain[k].produced - starts[k][j].produced)};
        } else {
            while (whole.p < limit[k]) Step(whole);
        }
    }
    if (whole.produced >= outputCount) return outputCount;
    return MeasureFrom(stream, streamLength, outputCount, static_cast<size_t>(whole.p - stream), whole.produced);
}

}  // namespace

size_t LzssMeasure(const uint8_t* stream, size_t streamLength, size_t outputCount) {
    // Quarters only when the count asks for most of what the stream can give.
    if (streamLength >= kChains * kQuarterMin && outputCount >= streamLength / 2)
        return MeasureInQuarters(stream, streamLength, outputCount);
    return MeasureFrom(stream, streamLength, outputCount, 0, 0);
}
