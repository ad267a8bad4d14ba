// The module's expander against the byte-at-a-time reference: random and
// crafted streams, every output count and every point where the stream may be
// cut. Both must give the same count and leave the same bytes in the whole
// area, the canary bytes past the output count included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "testing/random.h"
#include "testing/reference_lzss.h"
#include "testing/stream_builder.h"
#include "decode/lzss.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Canary bytes behind the output count: wide copies must stop short of them.
constexpr size_t kCanary = 48;


void Collect(void* context, const uint8_t* bytes, size_t count) {
    auto* collected = static_cast<Bytes*>(context);
    collected->insert(collected->end(), bytes, bytes + count);
}

// Runs both expanders and the staged one on the first `streamLength` bytes,
// placed at the end of an allocation of their own, and compares everything
// they leave behind.
void ExpectSame(const Bytes& stream, size_t streamLength, size_t outputCount, uint8_t fill) {
    std::unique_ptr<uint8_t[]> held(new uint8_t[streamLength ? streamLength : 1]);
    if (streamLength) std::memcpy(held.get(), stream.data(), streamLength);
    Bytes expected(outputCount + kCanary, fill);
    Bytes actual(outputCount + kCanary, fill);
    size_t expectedCount =
        ReferenceLzssExpand(held.get(), streamLength, expected.data(), outputCount);
    size_t actualCount = LzssExpand(held.get(), streamLength, actual.data(), outputCount);
    ASSERT_EQ(actualCount, expectedCount)
        << "stream length " << streamLength << ", output count " << outputCount;
    if (actual != expected) {
        size_t at = 0;
        while (actual[at] == expected[at]) ++at;
        FAIL() << "first difference at byte " << at << " (produced " << expectedCount
               << "), stream length " << streamLength << ", output count " << outputCount;
    }
    // Whatever the window holds, its history included, the expander clears.
    static Bytes window(kLzssStagedWindowSize);
    std::memset(window.data(), fill, 4 * kLzssWindowSize + 64);
    Bytes staged;
    const size_t stagedCount =
        LzssExpandStaged(held.get(), streamLength, outputCount, window.data(), Collect, &staged);
    ASSERT_EQ(stagedCount, expectedCount) << "staged, stream length " << streamLength << ", output count "
                                          << outputCount;
    ASSERT_EQ(staged.size(), expectedCount);
    ASSERT_TRUE(std::equal(staged.begin(), staged.end(), expected.begin()))
        << "staged, stream length " << streamLength << ", output count " << outputCount;

    // And each byte as its entry of a colour table, cells never written as entry 0.
    static const std::vector<uint32_t> colours = [] {
        std::vector<uint32_t> table(256);
        for (uint32_t k = 0; k < 256; ++k) table[k] = 0x01000000u * (k ^ 0x5A) + 0x10203 * k + 7;
        return table;
    }();
    Bytes coloured;
    const size_t colouredCount = LzssExpandStagedColours(held.get(), streamLength, outputCount, colours.data(),
                                                         window.data(), Collect, &coloured);
    ASSERT_EQ(colouredCount, expectedCount) << "coloured, stream length " << streamLength;
    ASSERT_EQ(coloured.size(), 4 * expectedCount);
    for (size_t i = 0; i < expectedCount; ++i)
        ASSERT_EQ(std::memcmp(&coloured[4 * i], &colours[expected[i]], 4), 0)
            << "coloured byte " << i << ", stream length " << streamLength << ", output count " << outputCount;
    // As three-byte colours: each entry's fourth byte (never zero here) left out.
    Bytes rgb;
    const size_t rgbCount = LzssExpandStagedRgb(held.get(), streamLength, outputCount, colours.data(), window.data(),
                                                Collect, &rgb);
    ASSERT_EQ(rgbCount, expectedCount) << "rgb, stream length " << streamLength;
    ASSERT_EQ(rgb.size(), 3 * expectedCount);
    for (size_t i = 0; i < expectedCount; ++i)
        ASSERT_EQ(std::memcmp(&rgb[3 * i], &colours[expected[i]], 3), 0)
            << "rgb byte " << i << ", stream length " << streamLength << ", output count " << outputCount;

    // Straight into an area of the caller's past a head, both kinds: the bytes
    // not produced and the canaries keep the fill.
    const size_t skip = outputCount > 781 ? 781 : outputCount / 2;
    const size_t past = outputCount - skip;
    const size_t pastCount = expectedCount > skip ? expectedCount - skip : 0;
    Bytes direct(past + kCanary, fill);
    ASSERT_EQ(LzssExpandPast(held.get(), streamLength, skip, direct.data(), past, window.data()), pastCount)
        << "past " << skip << ", stream length " << streamLength << ", output count " << outputCount;
    ASSERT_TRUE(std::equal(direct.begin(), direct.end(), expected.begin() + static_cast<ptrdiff_t>(skip)))
        << "past " << skip << ", stream length " << streamLength << ", output count " << outputCount;
    Bytes directColours(4 * (past + kCanary), fill);
    ASSERT_EQ(LzssExpandPastColours(held.get(), streamLength, skip, colours.data(), directColours.data(), past,
                                    window.data()),
              pastCount);
    for (size_t i = 0; i < past + kCanary; ++i) {
        const uint8_t* got = &directColours[4 * i];
        if (i < pastCount)
            ASSERT_EQ(std::memcmp(got, &colours[expected[skip + i]], 4), 0) << "coloured past, symbol " << i;
        else
            ASSERT_TRUE(got[0] == fill && got[1] == fill && got[2] == fill && got[3] == fill)
                << "coloured past wrote symbol " << i << " of " << pastCount << ", stream length " << streamLength
                << ", output count " << outputCount;
    }
    Bytes directRgb(3 * (past + kCanary), fill);
    ASSERT_EQ(LzssExpandPastRgb(held.get(), streamLength, skip, colours.data(), directRgb.data(), past, window.data()),
              pastCount);
    for (size_t i = 0; i < past + kCanary; ++i) {
        const uint8_t* got = &directRgb[3 * i];
        if (i < pastCount)
            ASSERT_EQ(std::memcmp(got, &colours[expected[skip + i]], 3), 0) << "rgb past, symbol " << i;
        else
            ASSERT_TRUE(got[0] == fill && got[1] == fill && got[2] == fill)
                << "rgb past wrote symbol " << i << " of " << pastCount << ", stream length " << streamLength
                << ", output count " << outputCount;
    }
}

// How far the reference gets on the whole stream with room to spare.
size_t FullLength(const Bytes& stream) {
    Bytes out(stream.size() * 9 + 16);
    return ReferenceLzssExpand(stream.data(), stream.size(), out.data(), out.size());
}

// Match distances the fast paths tell apart: fills, short periods, the
// 8- and 16-byte chunk boundaries, far and wrapping sources, the cell being
// written (4096) and cells never written.
uint32_t PickDistance(Random& rng) {
    static const uint32_t kDistances[] = {1,  2,  3,  4,  5,   7,    8,    9,    15,   16,  17,
                                          18, 19, 31, 32, 640, 4079, 4080, 4081, 4095, 4096};
    uint32_t pick = rng.Below(sizeof kDistances / sizeof kDistances[0] + 4);
    if (pick < sizeof kDistances / sizeof kDistances[0]) return kDistances[pick];
    return 1 + rng.Below(4096);
}

// Groups of tokens, a share of them literals, with matches aimed at chosen
// distances back from the write position; `groups` of them, or more until
// `minOutput` bytes are reached.
Bytes RandomStream(Random& rng, size_t groups, uint32_t literalPercent, size_t minOutput = 0) {
    Bytes stream;
    size_t produced = 0;
    for (size_t g = 0; g < groups || produced < minOutput; ++g) {
        size_t flagAt = stream.size();
        stream.push_back(0);
        uint8_t flags = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (rng.Below(100) < literalPercent) {
                flags |= static_cast<uint8_t>(1u << bit);
                // Few byte values, so that patterns repeat as in pictures.
                stream.push_back(static_cast<uint8_t>(rng.Below(4) ? rng.Below(4) : rng.Next()));
                produced += 1;
            } else {
                uint32_t length = 3 + rng.Below(16);
                if (rng.Below(3) == 0) length = 17 + rng.Below(2);
                uint32_t source = (0xFF0 + produced - PickDistance(rng)) & 0xFFF;
                stream.push_back(static_cast<uint8_t>(source & 0xFF));
                stream.push_back(static_cast<uint8_t>(((source >> 4) & 0xF0) | (length - 3)));
                produced += length;
            }
        }
        stream[flagAt] = flags;
    }
    return stream;
}

TEST(LzssDifferential, ShortStreamsAtEveryCutAndCount) {
    Random rng{1};
    for (int n = 0; n < 300; ++n) {
        Bytes stream = RandomStream(rng, 1 + rng.Below(3), rng.Below(101));
        // Every byte value also in the flag positions: streams of pure noise.
        if (n % 4 == 0)
            for (uint8_t& b : stream) b = static_cast<uint8_t>(rng.Next());
        size_t full = FullLength(stream);
        for (size_t cut = 0; cut <= stream.size(); ++cut)
            for (size_t count = 0; count <= full + 2; ++count)
                ExpectSame(stream, cut, count, static_cast<uint8_t>(n));
        if (HasFailure()) return;
    }
}

TEST(LzssDifferential, LongStreamsAtEveryCutAndCount) {
    Random rng{2};
    const uint32_t literalPercents[] = {0, 10, 50, 90, 100};
    for (uint32_t literalPercent : literalPercents) {
        for (int n = 0; n < 3; ++n) {
            // Long enough to pass 4096 output bytes, where the window is full.
            Bytes stream = RandomStream(rng, 0, literalPercent, 4500 + rng.Below(1500));
            size_t full = FullLength(stream);
            for (size_t cut = 0; cut <= stream.size(); ++cut)
                ExpectSame(stream, cut, full + 200, 0xA5);
            for (size_t count = 0; count <= full + 1; ++count)
                ExpectSame(stream, stream.size(), count, 0x5A);
            for (int k = 0; k < 2000; ++k)
                ExpectSame(stream, rng.Below(static_cast<uint32_t>(stream.size()) + 1),
                           rng.Below(static_cast<uint32_t>(full) + 2), 0xC3);
            if (HasFailure()) return;
        }
    }
}


TEST(LzssDifferential, CraftedStreams) {
    std::vector<Bytes> cases;
    // All zeros: eight matches of source 0, length 3, in every group.
    cases.push_back(Bytes(3000, 0x00));
    // Literals only.
    cases.push_back(Bytes(3000, 0xFF));
    {
        // Fills of 17 and 18 from the byte before, and matches of the cell being
        // written, before and after 4096 bytes exist.
        StreamBuilder b;
        for (int i = 0; i < 600; ++i) {
            b.Literal(static_cast<uint8_t>(i * 37));
            b.Match(1, 17 + i % 2);
            b.Match(4096, 18);
        }
        cases.push_back(b.bytes);
    }
    {
        // Sources among cells never written, then ranges that wrap past cell 4095.
        StreamBuilder b;
        for (int i = 0; i < 100; ++i)
            b.Match(static_cast<uint32_t>(b.produced + 1 + i % 40), 3 + i % 16);
        for (int i = 0; i < 16; ++i) b.Literal(static_cast<uint8_t>(0x80 + i));
        for (int i = 0; i < 400; ++i) {
            b.MatchAt(4090 + i % 6, 18);
            b.Literal(static_cast<uint8_t>(i));
        }
        cases.push_back(b.bytes);
    }
    {
        // Every period from 1 to 40 and lengths 3 to 18, far from the start.
        StreamBuilder b;
        for (int i = 0; i < 5000; ++i) b.Literal(static_cast<uint8_t>(i * 13 + (i >> 7)));
        for (uint32_t distance = 1; distance <= 40; ++distance)
            for (uint32_t length = 3; length <= 18; ++length) b.Match(distance, length);
        cases.push_back(b.bytes);
    }
    for (const Bytes& stream : cases) {
        size_t full = FullLength(stream);
        for (size_t cut = 0; cut <= stream.size(); ++cut) ExpectSame(stream, cut, full + 100, 0xEE);
        for (size_t count = 0; count <= full + 1; ++count)
            ExpectSame(stream, stream.size(), count, 0x11);
        if (HasFailure()) return;
    }
}

}  // namespace
