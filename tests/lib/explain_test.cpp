// tesmora_explain in each language: every status and every sentence has its
// Japanese words, with the same numbers as the English one, and the language
// tags a program passes pick them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "tesmora/tesmora.h"

namespace {

// Asks for the length with a null buffer, then fetches the text into exactly that much room plus
// the terminator. Both calls must return the same n; the final resize drops the terminator.
std::string Explain(tesmora_status status, const tesmora_info* info, const char* language) {
    const size_t n = tesmora_explain(status, info, language, nullptr, 0);
    std::string text(n + 1, '\0');
    EXPECT_EQ(tesmora_explain(status, info, language, &text[0], text.size()), n);
    text.resize(n);
    return text;
}

// The runs of digits of a sentence, in order of size: the same arguments
// in any language.
std::vector<std::string> Numbers(const std::string& s) {
    std::vector<std::string> numbers;
    for (size_t i = 0; i < s.size();) {
        // The cast matters: a UTF-8 byte of 0x80 or more can be a negative char, which isdigit
        // does not accept.
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
        numbers.push_back(s.substr(i, j - i));
        i = j;
    }
    // Sorted because word order can differ between languages. The order is that of text, so "1234"
    // comes before "640"; that does no harm, as both sides are sorted alike. Repeats stay in, and
    // a minus sign is not part of a run: -120 gives "120".
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Walks the text one sequence at a time, checking lead and continuation bytes. Plain ASCII is well
// formed but still returns false, as does an empty string, since neither holds a three-byte
// character.
bool ValidUtf8WithJapanese(const std::string& s) {
    bool wide = false;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length: 0xE3 & 0xF0 is 0xE0, so three bytes. A continuation byte
        // in the lead's place, such as 0x81, matches no pattern and gives 0.
        const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // Also refuses a sequence that runs past the end, before the loop below reads its bytes.
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        wide = wide || n == 3;  // kana and kanji take three bytes
        i += n;
    }
    return wide;
}

// A plain 640 x 480 picture, complete, for the cases to start from. Each edit then sets only the
// fields its sentence needs.
tesmora_info Info() {
    tesmora_info info{};
    info.struct_size = sizeof info;
    info.width = 640;
    info.height = 480;
    info.depth = 8;
    info.complete = 1;
    return info;
}

struct Case {
    const char* name;
    tesmora_status status;
    // Called for each case without a check, so a case with nothing to change needs an empty
    // lambda, not null. The lambdas must capture nothing to convert to this pointer.
    void (*edit)(tesmora_info*);
};

// Every sentence tesmora_explain has, each reached through its status.
const Case kSentences[] = {
    {"summary", TESMORA_OK, [](tesmora_info*) {}},
    {"summary, cut", TESMORA_OK, [](tesmora_info* i) { i->complete = 0, i->pixel_bytes_produced = 1234, i->pixel_bytes = 307200; }},
    {"no container", TESMORA_ERR_NO_CONTAINER, [](tesmora_info*) {}},
    {"header cut", TESMORA_ERR_NO_CONTAINER, [](tesmora_info* i) { i->stored_length = 7; }},
    {"not grp", TESMORA_ERR_NOT_GRP, [](tesmora_info*) {}},
    {"image too short", TESMORA_ERR_IMAGE_TOO_SHORT, [](tesmora_info* i) { i->expanded_length = 500; }},
    {"head cut", TESMORA_ERR_HEAD_CUT, [](tesmora_info* i) { i->head_bytes_produced = 264; }},
    {"depth", TESMORA_ERR_DEPTH, [](tesmora_info* i) { i->depth = -120; }},
    {"dimensions", TESMORA_ERR_DIMENSIONS, [](tesmora_info* i) { i->width = 0x80000000u; }},
    {"size overflow", TESMORA_ERR_SIZE_OVERFLOW, [](tesmora_info* i) { i->width = 65535, i->height = 65537; }},
    {"pixels exceed", TESMORA_ERR_PIXELS_EXCEED, [](tesmora_info* i) { i->pixel_bytes = 307200, i->pixel_bytes_held = 20; }},
    {"limit width", TESMORA_ERR_LIMIT, [](tesmora_info* i) { i->limit = TESMORA_LIMIT_WIDTH, i->limit_value = 600, i->limit_needed = 640; }},
    {"limit height", TESMORA_ERR_LIMIT, [](tesmora_info* i) { i->limit = TESMORA_LIMIT_HEIGHT, i->limit_value = 400, i->limit_needed = 480; }},
    {"limit pixels", TESMORA_ERR_LIMIT, [](tesmora_info* i) { i->limit = TESMORA_LIMIT_PIXELS, i->limit_value = 1000, i->limit_needed = 307200; }},
    {"limit output", TESMORA_ERR_LIMIT, [](tesmora_info* i) { i->limit = TESMORA_LIMIT_OUTPUT_BYTES, i->limit_value = 1000, i->limit_needed = 1228800; }},
    {"limit unreached", TESMORA_ERR_LIMIT, [](tesmora_info* i) { i->limit = TESMORA_LIMIT_UNREACHED, i->pixel_bytes = 307200, i->limit_value = 1000, i->limit_needed = 300000; }},
    {"length never held", TESMORA_ERR_NO_MEMORY, [](tesmora_info* i) { i->expanded_length = UINT32_MAX; }},
    {"colours", TESMORA_ERR_COLOURS, [](tesmora_info* i) { i->colours = 70000; }},
    {"transparent", TESMORA_ERR_TRANSPARENT, [](tesmora_info* i) { i->transparent_pixels = 77; }},
    {"transparent, one pixel", TESMORA_ERR_TRANSPARENT, [](tesmora_info* i) { i->transparent_pixels = 1; }},
};

TEST(Explain, EverySentenceInJapaneseWithTheSameNumbers) {
    for (const Case& c : kSentences) {
        SCOPED_TRACE(c.name);
        // Made afresh for each case, so one case's edit cannot leak into the next.
        tesmora_info info = Info();
        c.edit(&info);
        const std::string english = Explain(c.status, &info, nullptr);
        const std::string japanese = Explain(c.status, &info, "ja");
        // Equal texts would mean that the sentence fell back to English.
        EXPECT_NE(japanese, english);
        EXPECT_TRUE(ValidUtf8WithJapanese(japanese)) << japanese;
        EXPECT_EQ(Numbers(japanese), Numbers(english)) << english << "\n" << japanese;
        // A percent sign left over would point to a format directive that was never filled in.
        EXPECT_EQ(japanese.find('%'), std::string::npos) << japanese;
    }
}

TEST(Explain, EveryStatusHasJapaneseWords) {
    // Up to the first value the library has no name for: a status added
    // without its Japanese words fails here.
    int s = 0;
    // s outlives the loop, so that its end value can be checked below.
    for (; tesmora_status_name(static_cast<tesmora_status>(s)) != nullptr; ++s) {
        const auto status = static_cast<tesmora_status>(s);
        SCOPED_TRACE(tesmora_status_name(status));
        // Without an info there are no numbers to give, and the result is the status's general
        // text, as the English comparison below shows.
        const std::string japanese = Explain(status, nullptr, "ja");
        EXPECT_NE(japanese, tesmora_status_text(status));
        EXPECT_TRUE(ValidUtf8WithJapanese(japanese)) << japanese;
        EXPECT_EQ(Explain(status, nullptr, nullptr), tesmora_status_text(status));
    }
    // Names must run from 0 to TESMORA_ERR_TRANSPARENT without a gap, which would end the loop
    // early. A status added after it needs a new last value here.
    EXPECT_EQ(s, TESMORA_ERR_TRANSPARENT + 1);
}

TEST(Explain, LanguageTags) {
    const tesmora_info info = Info();
    const std::string english = Explain(TESMORA_OK, &info, nullptr);
    const std::string japanese = Explain(TESMORA_OK, &info, "ja");
    EXPECT_EQ(english, "640 x 480, 8 bits per pixel");
    // Case does not matter, and "ja" may be followed by the end or by '-', '_', '.' or '@'. An
    // encoding in the tag changes nothing: eucJP gives the same bytes as UTF-8.
    for (const char* tag : {"ja", "ja-JP", "ja_JP", "ja_JP.UTF-8", "ja_JP.eucJP@x", "JA", "ja.UTF-8", "ja@x"})
        EXPECT_EQ(Explain(TESMORA_OK, &info, tag), japanese) << tag;
    // A tag that merely begins with the letters, like "jam", is not Japanese. Empty and unknown
    // tags fall back to English.
    for (const char* tag : {"", "en", "C", "POSIX", "jam", "j", "fr_FR.UTF-8", "de"})
        EXPECT_EQ(Explain(TESMORA_OK, &info, tag), english) << tag;
}

TEST(Explain, JapaneseCutToTheCapacity) {
    tesmora_info info = Info();
    info.limit = TESMORA_LIMIT_WIDTH;
    info.limit_value = 600;
    info.limit_needed = 640;
    const std::string whole = Explain(TESMORA_ERR_LIMIT, &info, "ja");
    // Runs from room for the terminator alone up to room for the whole text. The cut is made by
    // bytes, so it may fall inside a three-byte character.
    for (size_t capacity = 1; capacity <= whole.size() + 1; ++capacity) {
        // One byte more than the call is told of, to show a write past the capacity.
        std::vector<char> text(capacity + 1, '#');
        EXPECT_EQ(tesmora_explain(TESMORA_ERR_LIMIT, &info, "ja", text.data(), capacity), whole.size());
        EXPECT_EQ(std::string(text.data()), whole.substr(0, capacity - 1));
        EXPECT_EQ(text[capacity], '#');
    }
}

}  // namespace
