// Finding the container: a text search that stops at the first zero byte.
#include <gtest/gtest.h>

#include <string>

#include "decode/szdd.h"

namespace {

// Checks the signature search and the header reader on small byte arrays. A table of SearchCase
// rows drives the search, while the reader gets one array under three lengths, so that the limit
// of 14 header bytes shows from both sides.
struct SearchCase {
    const char* name;
    std::string bytes;
    size_t length;  // bytes that count
    bool found;
    size_t offset;
};

TEST(FindSzddSignature, TextSearchRules) {
    // The case with an embedded zero passes its count of 7, since a std::string made from the bare
    // literal would end at the zero.
    const SearchCase cases[] = {
        {"at the start", "SZDD....", 8, true, 0},
        {"behind non-zero bytes", "abcdefghSZDD", 12, true, 8},
        {"first of two", "xSZDDySZDD", 10, true, 1},
        {"behind a zero byte", std::string("ab\0SZDD", 7), 7, false, 0},
        {"cut by the length", "abcSZDD", 6, false, 0},
        {"exactly within the length", "abcSZDD", 7, true, 3},
        {"lower case", "szdd", 4, false, 0},
        {"no bytes", "", 0, false, 0},
        {"partial", "SZD", 3, false, 0},
    };
    for (const SearchCase& c : cases) {
        size_t offset = 12345;
        bool found = FindSzddSignature(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.length,
                                       &offset);
        EXPECT_EQ(found, c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(offset, c.offset) << c.name;
        }
    }
}

TEST(ReadSzddContainer, LengthIsLittleEndianAndTheStreamFollowsTheHeader) {
    const uint8_t bytes[] = {'S', 'Z', 'D', 'D', 1, 2, 3, 4, 5, 6, 0x78, 0x56, 0x34, 0x12, 0xAB};
    SzddContainer c;
    ASSERT_TRUE(ReadSzddContainer(bytes, sizeof bytes, &c));
    // Bytes 10 to 13 are 78 56 34 12, lowest first.
    EXPECT_EQ(c.expandedLength, 0x12345678u);
    EXPECT_EQ(c.stream, bytes + 14);
    // 15 bytes less the 14 of the header.
    EXPECT_EQ(c.streamLength, 1u);
    ASSERT_TRUE(ReadSzddContainer(bytes, 14, &c));
    EXPECT_EQ(c.streamLength, 0u);
    EXPECT_FALSE(ReadSzddContainer(bytes, 13, &c));
}

}  // namespace
