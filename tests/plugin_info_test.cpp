// GetPluginInfo: copy, clear and cut rules, on sentinel-filled buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/exports.h"

namespace {

// No expected text holds this character and it is not zero, so a byte the call left alone differs
// from both a copied and a cleared one.
constexpr char kSentinel = '#';
// The last hex escape ends at the apostrophe, which is no hex digit. Four escaped bytes and the
// eleven characters of 's GRP File make 15.
const std::string kFileType = "\x8B\x59\x89\xE6's GRP File";

struct Call {
    int result;
    std::string buffer;  // the whole buffer after the call
};

// The call is told buflen while the buffer really holds size bytes, so a write past buflen lands
// in the sentinel tail and shows. Keep size at or above buflen.
Call Info(int infono, int buflen, int size = 300) {
    std::string buffer(static_cast<size_t>(size), kSentinel);
    int r = GetPluginInfo(infono, buffer.data(), buflen);
    return {r, buffer};
}

TEST(GetPluginInfo, TextsAreCopiedAndTheRestOfTheBufferCleared) {
    struct Case {
        int infono;
        std::string text;
    } cases[] = {{0, "00IN"}, {2, "*.grp"}, {3, kFileType}};
    for (const Case& c : cases) {
        Call call = Info(c.infono, 256);
        EXPECT_EQ(call.result, static_cast<int>(c.text.size())) << c.infono;
        EXPECT_EQ(call.buffer.substr(0, c.text.size()), c.text) << c.infono;
        // The whole rest up to buflen must be zero, not just one terminator: for 00IN that is 252
        // bytes from offset 4.
        EXPECT_EQ(call.buffer.substr(c.text.size(), 256 - c.text.size()),
                  std::string(256 - c.text.size(), '\0'));
        EXPECT_EQ(call.buffer.substr(256), std::string(300 - 256, kSentinel)) << "past buflen";
    }
    EXPECT_EQ(kFileType.size(), 15u);
}

TEST(GetPluginInfo, TitleIsPlainAsciiAndFitsAClassicBuffer) {
    Call call = Info(1, 128);
    ASSERT_GT(call.result, 0);
    // Strictly less, so that the byte at index result, checked last, still lies within buflen.
    ASSERT_LT(call.result, 128);
    std::string title = call.buffer.substr(0, static_cast<size_t>(call.result));
    EXPECT_EQ(title.find("Tesmora"), 0u);
    // Where char is signed, a byte of 0x80 or more is negative and fails the first comparison;
    // where it is unsigned, it fails the second.
    for (char ch : title) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << title;
    EXPECT_EQ(call.buffer[static_cast<size_t>(call.result)], '\0');
}

TEST(GetPluginInfo, CutTextsCarryNoTerminator) {
    EXPECT_EQ(Info(0, 4).result, 4);
    // An exact fit counts as cut: four characters fill buflen 4, and the fifth byte keeps its
    // sentinel.
    EXPECT_EQ(Info(0, 4).buffer.substr(0, 5), std::string("00IN") + kSentinel);
    EXPECT_EQ(Info(0, 2).result, 2);
    EXPECT_EQ(Info(0, 2).buffer.substr(0, 3), std::string("00") + kSentinel);
}

TEST(GetPluginInfo, BadNumbersAndLengthsTouchNothing) {
    // The last entry is the smallest int, written as a difference because 2147483648 does not fit
    // an int.
    const int numbers[] = {4, 5, -1, -2147483647 - 1};
    for (int n : numbers) {
        Call call = Info(n, 256);
        EXPECT_EQ(call.result, 0) << n;
        EXPECT_EQ(call.buffer, std::string(300, kSentinel)) << n;
    }
    const int lengths[] = {0, -5};
    for (int len : lengths) {
        Call call = Info(0, len);
        EXPECT_EQ(call.result, 0) << len;
        EXPECT_EQ(call.buffer, std::string(300, kSentinel)) << len;
    }
}

// The W twin: the same texts in UTF-16 (natively the stand-in is a Japanese
// Windows), counted and cut in UTF-16 units, the rest of the buffer cleared.
TEST(GetPluginInfoW, TheSameTextsInUtf16) {
    // Two units for the first two characters and eleven for the rest give 13, against 15 bytes in
    // the narrow text.
    const std::u16string fileType = u"\u622F\u753B's GRP File";  // 戯画's GRP File
    struct Case {
        int infono;
        std::u16string text;
    } const cases[] = {{0, u"00IN"}, {2, u"*.grp"}, {3, fileType}};
    for (const Case& c : cases) {
        std::u16string buffer(80, u'#');
        EXPECT_EQ(GetPluginInfoW(c.infono, &buffer[0], 64), static_cast<int>(c.text.size())) << c.infono;
        EXPECT_EQ(buffer.substr(0, c.text.size()), c.text) << c.infono;
        EXPECT_EQ(buffer.substr(c.text.size(), 64 - c.text.size()), std::u16string(64 - c.text.size(), u'\0'));
        EXPECT_EQ(buffer.substr(64), std::u16string(16, u'#')) << "past buflen";
    }
    std::u16string buffer(80, u'#');
    const int title = GetPluginInfoW(1, &buffer[0], 80);
    EXPECT_EQ(buffer.substr(0, 7), u"Tesmora");
    EXPECT_GT(title, 7);
    // Filled again because the title call wrote into this buffer; otherwise the third unit could
    // not show where the cut fell.
    buffer.assign(80, u'#');
    EXPECT_EQ(GetPluginInfoW(3, &buffer[0], 2), 2);
    EXPECT_EQ(buffer.substr(0, 3), u"\u622F\u753B#");
    for (int n : {4, -1}) EXPECT_EQ(GetPluginInfoW(n, &buffer[0], 80), 0);
    EXPECT_EQ(GetPluginInfoW(0, &buffer[0], 0), 0);
}

}  // namespace
