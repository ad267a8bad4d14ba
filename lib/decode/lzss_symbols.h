// What one expanded byte becomes in the expander's fast loop, and how a match
// is copied for each kind: palette indices (a byte each), RGBA8 colours (four
// bytes) or RGB8 colours (three). Every copy here may write past the end of
// its token, at most 24 symbols from its start; the loops in lzss.cpp make
// sure later tokens overwrite those bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(TESMORA_SCALAR_PATTERNS)
#include <emmintrin.h>
#endif

namespace lzss {

// Words are put together from colours by shifts: bytes in memory order are
// the low bits first.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a little-endian target");

inline void Copy8(uint8_t* to, const uint8_t* from) {
    uint64_t v;
    std::memcpy(&v, from, sizeof v);
    std::memcpy(to, &v, sizeof v);
}

inline uint64_t Load8(const uint8_t* from) {
    uint64_t v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

inline void Store8(uint8_t* to, uint64_t v) { std::memcpy(to, &v, sizeof v); }

inline void Copy16(uint8_t* to, const uint8_t* from) {
    uint8_t v[16];
    std::memcpy(v, from, sizeof v);
    std::memcpy(to, v, sizeof v);
}

// Sixteen bytes held in registers: an SSE2 register where there is one
// (x86-64 always has it), two 64-bit halves elsewhere (and where
// TESMORA_SCALAR_PATTERNS asks for them, so that x86 can test that path).
#if defined(__SSE2__) && !defined(TESMORA_SCALAR_PATTERNS)
struct Pattern16 {
    __m128i v;
};
inline Pattern16 MakePattern(uint64_t lo, uint64_t hi) {
    return {_mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo))};
}
inline void StorePattern(uint8_t* to, Pattern16 p) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), p.v); }
#else
struct Pattern16 {
    uint64_t lo, hi;
};
inline Pattern16 MakePattern(uint64_t lo, uint64_t hi) { return {lo, hi}; }
inline void StorePattern(uint8_t* to, Pattern16 p) {
    Store8(to, p.lo);
    Store8(to + 8, p.hi);
}
#endif

// The last fill (a match one symbol back) and where it ended: a fill that
// starts there repeats the same symbol, and takes its bytes from here rather
// than from memory just written, so that a run of fills is no chain of loads
// each waiting on the store before it. Other tokens leave it alone.
template <class Value>
struct FillRegister {
    const uint8_t* end = nullptr;
    Value value{};
};

// For a period of 2 to 7 bytes: the bits of one period, the factor that lays
// copies of it side by side across 8 bytes, and the largest multiple of the
// period that is at most 8 (where the next 8 bytes repeat the first).
constexpr uint64_t kPeriodMask[8] = {0, 0, 0xFFFFull, 0xFFFFFFull, 0xFFFFFFFFull, 0xFFFFFFFFFFull,
                                     0xFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFull};
constexpr uint64_t kPeriodSpread[8] = {0, 0, 0x0001000100010001ull, 0x0001000001000001ull,
                                       0x0000000100000001ull, 0x0000010000000001ull,
                                       0x0001000000000001ull, 0x0100000000000001ull};
constexpr uint8_t kPeriodStep[8] = {0, 0, 8, 6, 8, 5, 6, 7};

// Palette indices, a byte each, as the stream gives them. A match writes 24
// bytes whatever its length.
struct Indices {
    static constexpr size_t kBytes = 1;
    using Fill = FillRegister<uint64_t>;

    void Literal(uint8_t* to, uint8_t index) const { *to = index; }
    void ExactLiteral(uint8_t* to, uint8_t index) const { *to = index; }
    void EightLiterals(uint8_t* to, const uint8_t* from) const { Copy8(to, from); }
    // Few classes and no loops, as the branches these take are hard to predict.
    void Match(uint8_t* to, unsigned distance, unsigned length, Fill& fill) const {
        const uint8_t* from = to - distance;
        if (distance >= 8) {
            Copy8(to, from);
            Copy8(to + 8, from + 8);
            Copy8(to + 16, from + 16);
        } else if (distance == 1) {
            if (to != fill.end) fill.value = to[-1] * 0x0101010101010101ull;
            fill.end = to + length;
            Store8(to, fill.value);
            Store8(to + 8, fill.value);
            Store8(to + 16, fill.value);
        } else {
            // One load, whose bytes past the period are not final yet and are
            // masked off; the three stores do not wait on each other.
            const uint64_t v = (Load8(from) & kPeriodMask[distance]) * kPeriodSpread[distance];
            const unsigned step = kPeriodStep[distance];
            Store8(to, v);
            Store8(to + step, v);
            Store8(to + 2 * step, v);
        }
    }
    void CopyOne(uint8_t* to, unsigned distance) const { *to = to[-static_cast<ptrdiff_t>(distance)]; }
};

// The index's four-byte entry of a colour table (RGBA8). A match copies
// colours as it would copy indices, so a long one costs no more lookups than a
// literal; it may write up to 24 colours.
struct Colours {
    static constexpr size_t kBytes = 4;
    using Fill = FillRegister<Pattern16>;
    const uint32_t* table;

    void Literal(uint8_t* to, uint8_t index) const { std::memcpy(to, &table[index], 4); }
    void ExactLiteral(uint8_t* to, uint8_t index) const { Literal(to, index); }
    void EightLiterals(uint8_t* to, const uint8_t* from) const {
        // One load of eight indices; two colours to a store.
        uint64_t indices = Load8(from);
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i, indices >>= 16) {
            const uint64_t pair = table[indices & 0xFF] | uint64_t{table[(indices >> 8) & 0xFF]} << 32;
            Store8(to + 8 * i, pair);
        }
    }
    void Match(uint8_t* to, unsigned distance, unsigned length, Fill& fill) const {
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
        Pattern16 pattern;
        size_t step = 16;
        if (distance == 1) {
            if (to != fill.end) {
                uint32_t c;
                std::memcpy(&c, from, 4);
                const uint64_t two = c | uint64_t{c} << 32;
                fill.value = MakePattern(two, two);
            }
            fill.end = to + 4 * length;
            pattern = fill.value;
        } else {
            const uint64_t first = Load8(from);
            if (distance == 2) {
                pattern = MakePattern(first, first);
            } else {
                uint32_t third;
                std::memcpy(&third, from + 8, 4);
                pattern = MakePattern(first, third | (first << 32));
                step = 12;
            }
        }
        StorePattern(to, pattern);
        StorePattern(to + step, pattern);
        StorePattern(to + 2 * step, pattern);
        StorePattern(to + 3 * step, pattern);
        if (length > 12) {
            StorePattern(to + 4 * step, pattern);
            StorePattern(to + 5 * step, pattern);
        }
    }
    void CopyOne(uint8_t* to, unsigned distance) const {
        std::memcpy(to, to - 4 * static_cast<size_t>(distance), 4);
    }
};

// The first three bytes of the index's entry (RGB8), from a table whose
// fourth bytes are zero (see RgbTable). A literal stores four bytes, the last
// of which the next symbol overwrites; a match writes 54 to 64 bytes (at most
// 21.3 colours).
struct Rgb {
    static constexpr size_t kBytes = 3;
    using Fill = FillRegister<Pattern16>;
    const uint32_t* table;

    void Literal(uint8_t* to, uint8_t index) const { std::memcpy(to, &table[index], 4); }
    void ExactLiteral(uint8_t* to, uint8_t index) const { std::memcpy(to, &table[index], 3); }
    void EightLiterals(uint8_t* to, const uint8_t* from) const {
        // One load of eight indices; two colours (six bytes) to a store.
        uint64_t indices = Load8(from);
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i, indices >>= 16) {
            const uint64_t pair =
                table[indices & 0xFF] | uint64_t{table[(indices >> 8) & 0xFF]} << 24;
            Store8(to + 6 * i, pair);
        }
    }
    void Match(uint8_t* to, unsigned distance, unsigned length, Fill& fill) const {
        const size_t period = 3 * static_cast<size_t>(distance);
        const uint8_t* from = to - period;
        if (distance >= 6) {
            // 18 bytes back or more: 16-byte chunks read only final bytes.
            Copy16(to, from);
            Copy16(to + 16, from + 16);
            Copy16(to + 32, from + 32);
            Copy16(to + 48, from + 48);
            return;
        }
        // Up to five colours over and over: 16 bytes of them, stored a whole
        // number of periods apart. Bytes of a load past the period are not
        // final yet and are masked off.
        const unsigned bytes = 3 * length;
        if (distance == 1) {
            if (to != fill.end) {
                const uint64_t c = Load8(from) & 0xFFFFFF;
                // Bytes 8 to 15 start with the colour's third byte.
                const uint64_t turned = (c >> 16) | ((c << 8) & 0xFFFF00);
                fill.value = MakePattern(c * 0x0001000001000001ull, turned * 0x0001000001000001ull);
            }
            fill.end = to + bytes;
            StoreFive(to, fill.value);
            return;
        }
        if (distance == 2) {
            const uint64_t c = Load8(from) & 0xFFFFFFFFFFFFull;
            const uint64_t turned = (c >> 16) | ((c & 0xFFFF) << 32);
            StoreFive(to, MakePattern(c | c << 48, turned | turned << 48));
            return;
        }
        // 9, 12 or 15 bytes: the first 8 are final.
        const uint64_t lo = Load8(from);
        const unsigned over = static_cast<unsigned>(period) - 8;  // 1, 4 or 7
        const uint64_t hi = (Load8(from + 8) & ((uint64_t{1} << (8 * over)) - 1)) | lo << (8 * over);
        const Pattern16 pattern = MakePattern(lo, hi);
        StorePattern(to, pattern);
        StorePattern(to + period, pattern);
        StorePattern(to + 2 * period, pattern);
        StorePattern(to + 3 * period, pattern);
        // Four stores reach 3 periods + 16 bytes: 43 to 61.
        if (bytes > 3 * period + 16) {
            StorePattern(to + 4 * period, pattern);
            if (bytes > 4 * period + 16) StorePattern(to + 5 * period, pattern);
        }
    }
    void CopyOne(uint8_t* to, unsigned distance) const {
        std::memcpy(to, to - 3 * static_cast<size_t>(distance), 3);
    }
    // A pattern of period 3 or 6 bytes, five times 12 bytes apart: 64 bytes,
    // enough for any length and no branch on it.
    static void StoreFive(uint8_t* to, Pattern16 pattern) {
        StorePattern(to, pattern);
        StorePattern(to + 12, pattern);
        StorePattern(to + 24, pattern);
        StorePattern(to + 36, pattern);
        StorePattern(to + 48, pattern);
    }
};

// A colour table's entries with their fourth bytes cleared, for Rgb.
struct RgbTable {
    uint32_t entries[256];
    explicit RgbTable(const uint32_t* colours) {
        for (int k = 0; k < 256; ++k) {
            entries[k] = 0;
            std::memcpy(&entries[k], &colours[k], 3);
        }
    }
};

}  // namespace lzss
