/*
 * Turns truecolour pixels into palette indices without merging any colours. PackColours walks the
 * rows, reduces each pixel to one 24-bit colour and looks that up in a small hash table, which
 * hands out indices in the order colours first appear. When a 257th colour turns up, the table is
 * dropped and the picture is walked again from the top with a bitmap, so that the exact number can
 * still be reported.
 */
#include "encode/pack.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr unsigned kEntries = 256;
// Open addressing at most half full: 512 slots for 256 colours.
constexpr unsigned kSlots = 512;
constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // no 24-bit colour has this value

// The product wraps at 32 bits and the shift keeps its top 9 bits, 0 to 511; another kSlots needs
// another shift.
inline unsigned Slot(uint32_t colour) { return (colour * 2654435761u) >> 23; }

struct ColourTable {
    uint32_t colour[kSlots];
    uint8_t index[kSlots];
    unsigned count = 0;
    // Bytes of 0xFF make each slot read as kEmpty. `index` stays unset, as it is read only where a
    // colour matched.
    ColourTable() { std::memset(colour, 0xFF, sizeof colour); }

    // The index of `colour`, a new one while fewer than 256 are taken; -1 when full.
    int Find(uint32_t c, uint8_t* palette) {
        unsigned s = Slot(c);
        // Linear probing ends because at most 256 of the 512 slots are taken, so an empty one is
        // met.
        while (colour[s] != kEmpty) {
            if (colour[s] == c) return index[s];
            s = (s + 1) & (kSlots - 1);
        }
        // Tested after the search, so a full table still finds the colours it holds.
        if (count == kEntries) return -1;
        colour[s] = c;
        index[s] = static_cast<uint8_t>(count);
        palette[3 * count] = static_cast<uint8_t>(c >> 16);
        palette[3 * count + 1] = static_cast<uint8_t>(c >> 8);
        palette[3 * count + 2] = static_cast<uint8_t>(c);
        return static_cast<int>(count++);
    }
};

inline uint32_t ColourOf(const uint8_t* p, unsigned channels, uint32_t background) {
    // Opaque pixels skip the blend, which would return the same value: (v * 255 + 127) / 255 is v.
    if (channels == 4 && p[3] != 255) return Flattened(p, channels, background);
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// Every distinct colour of the picture, counted with one bit per colour.
bool CountAllColours(const PackSource& source, uint32_t background, uint32_t* colours_ret) {
    // 2^24 colours at 8 per byte take 2^21 bytes; colour 10 is bit 2 of byte 1.
    auto* seen = static_cast<uint8_t*>(std::calloc(1u << 21, 1));
    if (seen == nullptr) return false;
    uint32_t count = 0;
    for (uint32_t y = 0; y < source.height; ++y) {
        const uint8_t* p = source.pixels + size_t{y} * source.stride;
        for (uint32_t x = 0; x < source.width; ++x, p += source.channels) {
            const uint32_t c = ColourOf(p, source.channels, background);
            const uint8_t bit = static_cast<uint8_t>(1u << (c & 7));
            if ((seen[c >> 3] & bit) == 0) {
                seen[c >> 3] |= bit;
                ++count;
            }
        }
    }
    std::free(seen);
    *colours_ret = count;
    return true;
}

}  // namespace

uint64_t CountTransparent(const PackSource& source) {
    if (source.channels != 4) return 0;
    uint64_t n = 0;
    for (uint32_t y = 0; y < source.height; ++y) {
        const uint8_t* p = source.pixels + size_t{y} * source.stride;
        for (uint32_t x = 0; x < source.width; ++x, p += 4) n += p[3] != 255;
    }
    return n;
}

uint32_t Flattened(const uint8_t* pixel, unsigned channels, uint32_t background) {
    const unsigned a = channels == 4 ? pixel[3] : 255;
    uint32_t c = 0;
    for (int k = 0; k < 3; ++k) {
        const unsigned under = (background >> (16 - 8 * k)) & 0xFF;
        // Adding 127 rounds to nearest: 10 at alpha 100 over 0 gives 1127 / 255 = 4, where plain
        // division would give 3.
        const unsigned v = (pixel[k] * a + under * (255 - a) + 127) / 255;
        c = c << 8 | v;
    }
    return c;
}

PackOutcome PackColours(const PackSource& source, uint32_t background, uint8_t* indices, uint8_t* palette,
                        uint32_t* colours_ret) {
    std::memset(palette, 0, 3 * kEntries);
    auto* table = new (std::nothrow) ColourTable;
    if (table == nullptr) return PackOutcome::kNoMemory;
    // No colour equals kEmpty, so the first pixel goes to the table; after that, repeats of the
    // previous colour skip the lookup.
    uint32_t last = kEmpty;
    uint8_t lastIndex = 0;
    for (uint32_t y = 0; y < source.height; ++y) {
        const uint8_t* p = source.pixels + size_t{y} * source.stride;
        uint8_t* out = indices + size_t{y} * source.width;
        for (uint32_t x = 0; x < source.width; ++x, p += source.channels) {
            const uint32_t c = ColourOf(p, source.channels, background);
            if (c != last) {
                const int k = table->Find(c, palette);
                if (k < 0) {
                    delete table;
                    return CountAllColours(source, background, colours_ret) ? PackOutcome::kTooManyColours
                                                                            : PackOutcome::kNoMemory;
                }
                last = c;
                lastIndex = static_cast<uint8_t>(k);
            }
            out[x] = lastIndex;
        }
    }
    *colours_ret = table->count;
    delete table;
    return PackOutcome::kPacked;
}
