// The expander on hand-built streams: each token commented, outputs exact.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "decode/lzss.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Expands into a canary-filled area one byte longer than asked; the canary
// must survive and bytes not produced must keep the fill.
struct Expansion {
    Bytes output;
    size_t produced;
};

Expansion Expand(const Bytes& stream, size_t outputCount, uint8_t fill = 0xCC) {
    // The stream is copied to the end of its own allocation so ASan catches any over-read.
    std::vector<uint8_t>* heapStream = new std::vector<uint8_t>(stream);
    heapStream->shrink_to_fit();
    Bytes out(outputCount + 1, fill);
    size_t produced = LzssExpand(heapStream->data(), heapStream->size(), out.data(), outputCount);
    delete heapStream;
    EXPECT_EQ(out.back(), fill) << "wrote past the output count";
    out.pop_back();
    return {out, produced};
}

// The worked example: five literals, then a match onto itself, a match of
// never-written cells and a match of the first three bytes.
const Bytes kExample = {
    0x1F,                    // flags: five literals, three matches
    0x47, 0x52, 0x50,        // "GRP" into cells 4080..4082
    0x08, 0x41,              // two more literals, cells 4083, 4084
    0xF4, 0xF1,              // match: source 0xFF4 (4084), length 1 + 3
    0x00, 0x00,              // match: source 0, never written, length 3
    0xF0, 0xF0,              // match: source 0xFF0 (4080), length 3
};

TEST(LzssExpand, WorkedExample) {
    struct Case {
        size_t outputCount;
        Bytes expected;
        size_t produced;
    } cases[] = {
        {15, {0x47, 0x52, 0x50, 0x08, 0x41, 0x41, 0x41, 0x41, 0x41, 0, 0, 0, 0x47, 0x52, 0x50}, 15},
        {7, {0x47, 0x52, 0x50, 0x08, 0x41, 0x41, 0x41}, 7},
        // Past the end of the stream the caller's bytes stay.
        {20, {0x47, 0x52, 0x50, 0x08, 0x41, 0x41, 0x41, 0x41, 0x41, 0, 0, 0, 0x47, 0x52, 0x50,
              0xCC, 0xCC, 0xCC, 0xCC, 0xCC}, 15},
    };
    for (const Case& c : cases) {
        Expansion e = Expand(kExample, c.outputCount);
        EXPECT_EQ(e.output, c.expected) << "output count " << c.outputCount;
        EXPECT_EQ(e.produced, c.produced) << "output count " << c.outputCount;
    }
}

TEST(LzssExpand, StreamBytesConsumedStopAtTheOutputCount) {
    // With output count 7 the expansion stops inside the first match, after
    // eight stream bytes: the same output whatever follows them.
    Bytes cut(kExample.begin(), kExample.begin() + 8);
    EXPECT_EQ(Expand(cut, 7).output, Expand(kExample, 7).output);
    // Reaching the count at a token's end reads no further byte, not even
    // the next flag byte: nine literals need exactly 1 + 8 + 1 + 1 bytes, and
    // eight need only nine.
    Bytes literals = {0xFF, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Expand(literals, 8).output, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(LzssExpand, OutputCountZeroReadsAndWritesNothing) {
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(LzssExpand(nullptr, 0, out, 0), 0u);
    EXPECT_EQ(LzssExpand(kExample.data(), kExample.size(), out, 0), 0u);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(LzssExpand(nullptr, 0, out, 4), 0u);  // no stream at all
    EXPECT_EQ(out[3], 9);
}

TEST(LzssExpand, LiteralGroupsTakeNineBytesForEight) {
    Bytes stream, expected;
    for (int g = 0; g < 3; ++g) {
        stream.push_back(0xFF);
        for (int i = 0; i < 8; ++i) {
            stream.push_back(static_cast<uint8_t>(g * 8 + i));
            expected.push_back(static_cast<uint8_t>(g * 8 + i));
        }
    }
    Expansion e = Expand(stream, 24);
    EXPECT_EQ(e.output, expected);
    EXPECT_EQ(e.produced, 24u);
}

TEST(LzssExpand, LengthNibblesGiveThreeToEighteen) {
    // One literal 'a' at cell 4080, then a match of 4080 onto itself and on.
    Bytes shortest = {0x01, 'a', 0xF0, 0xF0};  // length nibble 0: 3 bytes
    Bytes longest = {0x01, 'a', 0xF0, 0xFF};   // length nibble 15: 18 bytes
    EXPECT_EQ(Expand(shortest, 30).produced, 1u + 3u);
    Expansion e = Expand(longest, 30);
    EXPECT_EQ(e.produced, 1u + 18u);
    EXPECT_EQ(Bytes(e.output.begin(), e.output.begin() + 19), Bytes(19, 'a'));
}

TEST(LzssExpand, WindowWrapsAfterCell4095) {
    // Sixteen literals fill cells 4080..4095; the seventeenth goes to cell 0.
    Bytes stream;
    for (int g = 0; g < 2; ++g) {
        stream.push_back(0xFF);
        for (int i = 0; i < 8; ++i) stream.push_back(static_cast<uint8_t>('A' + g * 8 + i));
    }
    Bytes wrap = stream;
    wrap.insert(wrap.end(), {0x00, 0xFF, 0xF0});  // match: source 4095, length 3
    Expansion e = Expand(wrap, 19);
    // Cell 4095 holds 'P'; the copy wraps to cell 0, which it has just written.
    EXPECT_EQ(Bytes(e.output.begin() + 16, e.output.end()), (Bytes{'P', 'P', 'P'}));

    Bytes seventeenth = stream;
    seventeenth.insert(seventeenth.end(), {0x01, 'Z', 0x00, 0x00});  // 'Z' to cell 0, then copy cell 0
    e = Expand(seventeenth, 20);
    EXPECT_EQ(Bytes(e.output.begin() + 16, e.output.end()), (Bytes{'Z', 'Z', 'Z', 'Z'}));
}

TEST(LzssExpand, NeverWrittenCellsReadAsZeroNotSpaces) {
    Bytes stream = {0x00, 0x00, 0x0F, 0x34, 0x12};  // match: cells 0..17; match: cells 0x134..
    Expansion e = Expand(stream, 21, 0x20);
    EXPECT_EQ(e.output, Bytes(21, 0));
}

TEST(LzssExpand, AllZeroStreamGivesTwentyFourZerosPerSeventeenBytes) {
    Bytes stream(17 * 4, 0);
    Expansion e = Expand(stream, 200);
    EXPECT_EQ(e.produced, 96u);
    EXPECT_EQ(Bytes(e.output.begin(), e.output.begin() + 96), Bytes(96, 0));
    EXPECT_EQ(e.output[96], 0xCC);
}

TEST(LzssExpand, SelfCopyRepeatsWhatTheCellHeld) {
    // A match whose source is the write position itself outputs the cell's
    // old content: zero here, as nothing was written there yet.
    Bytes stream = {0x01, 'q', 0xF1, 0xF0};  // literal at 4080; match source 4081 = write position
    Expansion e = Expand(stream, 4);
    EXPECT_EQ(e.output, (Bytes{'q', 0, 0, 0}));
}

TEST(LzssExpand, MatchCutAtTheOutputCountAndStreamEndingMidMatch) {
    Bytes stream = {0x01, 'a', 0xF0, 0xFF};
    EXPECT_EQ(Expand(stream, 5).output, Bytes(5, 'a'));
    // Only the first byte of the match is there: nothing of it is produced.
    Bytes halfMatch = {0x01, 'a', 0xF0};
    Expansion e = Expand(halfMatch, 5);
    EXPECT_EQ(e.produced, 1u);
    EXPECT_EQ(e.output, (Bytes{'a', 0xCC, 0xCC, 0xCC, 0xCC}));
}

TEST(LzssExpand, SameStreamTwiceGivesTheSameOutput) {
    // The window starts fresh on every call.
    EXPECT_EQ(Expand(kExample, 15).output, Expand(kExample, 15).output);
}

}  // namespace
