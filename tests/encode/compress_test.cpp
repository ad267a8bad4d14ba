// The compressor against the expander's rules: every stream expands to its
// input with our expander and with a classic one whose window starts as
// spaces, and its first three tokens are literals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "decode/lzss.h"
#include "encode/lzss_compress.h"
#include "testing/reference_lzss.h"
#include "testing/synth.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A classic expander: same tokens, but the window starts as spaces. A stream
// that reads a cell never written comes out different here.
Bytes ExpandClassic(const Bytes& stream, size_t count) {
    Bytes out(count);
    out.resize(ReferenceLzssExpandFilled(stream.data(), stream.size(), out.data(), count, 0x20));
    return out;
}

Bytes Random(size_t n, uint32_t seed) {
    Bytes b(n);
    for (auto& x : b) {
        seed = seed * 1103515245u + 12345u;
        x = static_cast<uint8_t>(seed >> 23);
    }
    return b;
}

Bytes Repeat(const Bytes& unit, size_t times) {
    Bytes b;
    for (size_t t = 0; t < times; ++t) b.insert(b.end(), unit.begin(), unit.end());
    return b;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Picture(SynthKind kind, uint32_t w, uint32_t h) {
    SynthPicture p = MakeSynthPicture(kind, w, h, 7);
    return Concat(p.palette, p.pixels);
}

struct Payload {
    const char* name;
    Bytes bytes;
};

std::vector<Payload> Payloads() {
    const Bytes block = Random(4095, 3);
    const Bytes block4096 = Random(4096, 4);
    return {
        {"empty", {}},
        {"one byte", {0x41}},
        {"three equal bytes, which a match could take from the second on", {9, 9, 9}},
        {"a run that a distance-1 match would repeat from byte 1", Bytes(100, 0x55)},
        {"zeros, which the zero window could give without any write", Bytes(5000, 0)},
        {"spaces, which a classic window could give", Bytes(5000, 0x20)},
        {"period 7", Repeat({1, 2, 3, 4, 5, 6, 7}, 900)},
        {"random", Random(20000, 1)},
        // The same 19 bytes again 4095 back: the farthest source we use.
        {"repeat at distance 4095", Concat(block, Bytes(block.begin(), block.begin() + 19))},
        // 4096 back would name the cell being written: must still expand right.
        {"repeat at distance 4096", Concat(block4096, Bytes(block4096.begin(), block4096.begin() + 19))},
        {"longer than the window, repeated", Repeat(Random(5000, 9), 3)},
        {"anime picture", Picture(SynthKind::kAnime, 203, 97)},
        {"photo picture", Picture(SynthKind::kPhoto, 203, 97)},
    };
}

TEST(LzssCompress, StreamsExpandToTheirInputWithZeroAndSpaceWindows) {
    for (const Payload& p : Payloads()) {
        SCOPED_TRACE(p.name);
        Bytes stream;
        ASSERT_TRUE(LzssCompress(p.bytes.data(), p.bytes.size(), &stream));
        size_t bound;
        ASSERT_TRUE(LzssStreamBound(p.bytes.size(), &bound));
        EXPECT_LE(stream.size(), bound);

        Bytes out(p.bytes.size() + 1, 0xEE);
        const size_t produced = LzssExpand(stream.data(), stream.size(), out.data(), p.bytes.size());
        EXPECT_EQ(produced, p.bytes.size());
        EXPECT_EQ(Bytes(out.begin(), out.end() - 1), p.bytes);
        EXPECT_EQ(out.back(), 0xEE);
        EXPECT_EQ(ExpandClassic(stream, p.bytes.size()), p.bytes);
    }
}

TEST(LzssCompress, FirstThreeTokensAreLiterals) {
    for (const Payload& p : Payloads()) {
        if (p.bytes.size() < 3) continue;
        SCOPED_TRACE(p.name);
        Bytes stream;
        ASSERT_TRUE(LzssCompress(p.bytes.data(), p.bytes.size(), &stream));
        ASSERT_GE(stream.size(), 4u);
        EXPECT_EQ(stream[0] & 7, 7);
        EXPECT_EQ(Bytes(stream.begin() + 1, stream.begin() + 4), Bytes(p.bytes.begin(), p.bytes.begin() + 3));
    }
}

TEST(LzssCompress, FindsTheFarthestSourceAndTheLongestLength) {
    // 4095 random bytes, then their first 18: one match of 18 from the far end
    // of the window, so the tail costs 2 bytes and a flag bit, not 18 bytes.
    const Bytes block = Random(4095, 3);
    const Bytes input = Concat(block, Bytes(block.begin(), block.begin() + 18));
    Bytes stream, head;
    ASSERT_TRUE(LzssCompress(input.data(), input.size(), &stream));
    ASSERT_TRUE(LzssCompress(block.data(), block.size(), &head));
    EXPECT_EQ(stream.size(), head.size() + 2);
    // The last token: source cell 4080 (where byte 0 was written), length 18.
    EXPECT_EQ(stream[stream.size() - 2], 0xF0);
    EXPECT_EQ(stream[stream.size() - 1], 0xFF);
}

TEST(LzssCompress, MatchesTheSmallestStreamANaiveSearchAllows) {
    // Runs of a few byte values with lengths 1 to 25: where the shortcuts of
    // the match search could miss a longer source. A plain scan of all 4095
    // sources and the same token costs give the size to reach: bytes are
    // ceil(bits / 8), whichever parse reaches the fewest bits.
    Bytes input;
    uint32_t seed = 77;
    while (input.size() < 12000) {
        seed = seed * 1103515245u + 12345u;
        const uint8_t value = static_cast<uint8_t>((seed >> 16) % 3);
        input.insert(input.end(), 1 + (seed >> 20) % 25, value);
    }
    const size_t n = input.size();
    std::vector<uint64_t> bits(n + 1, 0);
    for (size_t i = n; i-- > 0;) {
        size_t longest = 0;
        for (size_t d = 1; i >= 3 && d <= 4095 && d <= i; ++d) {
            size_t len = 0;
            while (len < 18 && i + len < n && input[i - d + len] == input[i + len]) ++len;
            if (len > longest) longest = len;
        }
        bits[i] = 9 + bits[i + 1];
        for (size_t len = 3; len <= longest; ++len) bits[i] = std::min(bits[i], 17 + bits[i + len]);
    }
    Bytes stream;
    ASSERT_TRUE(LzssCompress(input.data(), n, &stream));
    EXPECT_EQ(stream.size(), (bits[0] + 7) / 8);
    Bytes out(n);
    EXPECT_EQ(LzssExpand(stream.data(), stream.size(), out.data(), n), n);
    EXPECT_EQ(out, input);
}

TEST(LzssCompress, TakesALiteralWhenThatLetsALongerMatchFollow) {
    // Bytes 0-22 are literals (nothing repeats 3 bytes). At the tail "XAB..."
    // the longest match is "XAB" (3, from 0); greedy then needs a second match
    // of 16. Better: "X" as a literal, then all 18 of "ABCDEFGHIJKLMNOPQR"
    // from 4. 25 tokens, 24 literals, one match: 4 flag bytes + 24 + 2 = 30.
    const std::string s = std::string("XAB1") + "ABCDEFGHIJKLMNOPQR" + "2" + "XABCDEFGHIJKLMNOPQR";
    const Bytes input(s.begin(), s.end());
    Bytes stream;
    ASSERT_TRUE(LzssCompress(input.data(), input.size(), &stream));
    ASSERT_EQ(stream.size(), 30u);
    // Token 23, 'X', ends the third group; the match is alone in the fourth.
    EXPECT_EQ(stream[stream.size() - 4], 'X');
    EXPECT_EQ(stream[stream.size() - 3], 0x00);
    EXPECT_EQ(stream[stream.size() - 2], 0xF4);  // cell 4084: where byte 4 was written
    EXPECT_EQ(stream[stream.size() - 1], 0xFF);  // source high nibble F, length 18
}

}  // namespace
