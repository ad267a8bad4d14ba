// The words of every status, in one place: each front-end shows these.
// Every text is one entry with its words in each language; a sentence's
// numbers are its arguments (%1 to %5), formatted once for every language.
#include <cstdio>

#include "tesmora/tesmora.h"

#include "api/options.h"

namespace {

// kLanguages is the number of languages and sizes every row of words, so a new language goes
// before it.
enum Language { kEnglish, kJapanese, kLanguages };

using Words = const char* const[kLanguages];

// The short text of each status, in the order of the enum.
const char* const kTexts[][kLanguages] = {
    {"ok", "正常です"},
    {"no SZDD container", "SZDD コンテナーがありません"},
    {"not a GRP image", "GRP 画像ではありません"},
    {"image shorter than its head", "画像がヘッダーより短くなっています"},
    {"stream ends inside the image head", "画像ヘッダーの途中でストリームが終わっています"},
    {"unsupported depth", "対応していない色深度です"},
    {"width or height too large", "幅か高さが大きすぎます"},
    {"picture sizes overflow", "画像の大きさが計算できる範囲を超えています"},
    {"pixels exceed the expanded length", "画素が展開後の長さに収まりません"},
    {"out of memory", "メモリーが足りません"},
    {"invalid argument", "引数が正しくありません"},
    {"stride smaller than a row", "行の間隔が一行の長さより短くなっています"},
    {"output buffer too small", "出力バッファーが小さすぎます"},
    {"picture too large for a GRP file", "GRP ファイルにするには画像が大きすぎます"},
    {"picture above a limit", "画像が上限を超えています"},
    {"more than 256 colours", "色が 256 色を超えています"},
    {"transparent pixels", "透明な画素があります"},
};

// Indexed by status value, like kTexts, so both must follow the order of the enum.
const char* const kNames[] = {
    "OK",
    "ERR_NO_CONTAINER",
    "ERR_NOT_GRP",
    "ERR_IMAGE_TOO_SHORT",
    "ERR_HEAD_CUT",
    "ERR_DEPTH",
    "ERR_DIMENSIONS",
    "ERR_SIZE_OVERFLOW",
    "ERR_PIXELS_EXCEED",
    "ERR_NO_MEMORY",
    "ERR_ARGUMENT",
    "ERR_STRIDE",
    "ERR_BUFFER_SIZE",
    "ERR_TOO_LARGE",
    "ERR_LIMIT",
    "ERR_COLOURS",
    "ERR_TRANSPARENT",
};
// These two checks compare counts, not order: a new status at the end of the enum needs a name, a
// text and a new last value here.
static_assert(sizeof kNames / sizeof kNames[0] == sizeof kTexts / sizeof kTexts[0], "a name for every text");
static_assert(sizeof kNames / sizeof kNames[0] == TESMORA_ERR_TRANSPARENT + 1, "a text for every status");

// The sentences tesmora_explain gives, each with the same arguments in every
// language. They state what is so; the advice that fits is each door's own.
// The Japanese follows po/STYLE.ja.md.
Words kSummary = {"%1 x %2, %3 bits per pixel", "%1 × %2、画素あたり %3 ビット"};
// The arguments are numbered because word order differs: the Japanese gives the total %5 before
// the held bytes %4.
Words kSummaryCut = {"%1 x %2, %3 bits per pixel, cut: the stream gives %4 of %5 pixel bytes",
                     "%1 × %2、画素あたり %3 ビット、途中で切れています（画素 %5 バイトのうち %4 バイトしかありません）"};
Words kHeaderCut = {"truncated: the SZDD header is cut short (%1 of %2 bytes)",
                    "途中で切れています。SZDD ヘッダー %2 バイトのうち %1 バイトしかありません"};
Words kNoContainer = {"not a GRP image (no SZDD container)", "GRP 画像ではありません（SZDD コンテナーがありません）"};
Words kNotGrp = {"not a GRP image (the container holds something else)",
                 "GRP 画像ではありません（コンテナーの中身は別の種類のデータです）"};
Words kImageTooShort = {"truncated: the image is %1 bytes, less than its %2-byte head",
                        "途中で切れています。画像は %1 バイトで、%2 バイトのヘッダーより短くなっています"};
Words kHeadCut = {"truncated: the stream ends after %1 bytes of the %2-byte head",
                  "途中で切れています。%2 バイトのヘッダーのうち %1 バイトでストリームが終わっています"};
// The readable depth is an argument too, so the number 8 stands in Sentence and not in each
// translation.
Words kDepth = {"unsupported depth: %1 bits per pixel (only %2-bit images are read)",
                "対応していない色深度です。この画像は画素あたり %1 ビットで、読めるのは %2 ビットの画像だけです"};
// One sentence serves both sides, because the status does not tell which of them is too large.
Words kDimensions = {"too large: width %1 or height %2 is above %3",
                     "大きすぎます。幅 %1 か高さ %2 が %3 を超えています"};
Words kSizeOverflow = {"too large: %1 x %2 does not fit in %3 bits",
                       "大きすぎます。%1 × %2 は %3 ビットで表せる大きさを超えています"};
Words kPixelsExceed = {"truncated: %1 x %2 needs %3 bytes, image holds %4",
                       "途中で切れています。%1 × %2 の画像には %3 バイト必要ですが、%4 バイトしかありません"};
// For the width and height limits %1 is the offending side and %2 the limit; the other limits show
// both sides first.
Words kLimitWidth = {"too large: width %1 is above the limit of %2", "大きすぎます。幅 %1 が上限の %2 を超えています"};
Words kLimitHeight = {"too large: height %1 is above the limit of %2", "大きすぎます。高さ %1 が上限の %2 を超えています"};
Words kLimitPixels = {"too large: %1 x %2 is %3 pixels, above the limit of %4",
                      "大きすぎます。%1 × %2 は %3 画素で、上限の %4 画素を超えています"};
Words kLimitOutput = {"too large: %1 x %2 decodes to %3 bytes, above the limit of %4",
                      "大きすぎます。%1 × %2 は展開すると %3 バイトになり、上限の %4 バイトを超えています"};
// Takes five arguments, as many as Arguments can hold.
Words kLimitUnreached = {"cut: %1 x %2 needs %3 pixel bytes and the stream cannot reach %4 of them, above the "
                         "limit of %5 unreached bytes",
                         "途中で切れています。%1 × %2 の画像には画素 %3 バイトが必要ですが、そのうち %4 バイトには"
                         "ストリームが届かず、届かない分の上限 %5 バイトを超えています"};
Words kLengthUnheld = {"out of memory: expanded length %1 cannot be held",
                       "メモリーが足りません。展開後の長さ %1 バイトを確保できません"};
Words kColours = {"too many colours: the picture has %1, a GRP image holds %2",
                  "色が多すぎます。この画像は %1 色ですが、GRP 画像に入るのは %2 色までです"};
Words kTransparent = {"transparent: %1 pixels are not opaque, and a GRP image has no transparency",
                      "透明な画素があります。%1 画素が不透明ではなく、GRP 画像は透明色を扱えません"};
// The singular differs only in English; the Japanese repeats the text so that each entry stays
// complete.
Words kTransparentOne = {"transparent: %1 pixel is not opaque, and a GRP image has no transparency",
                         "透明な画素があります。%1 画素が不透明ではなく、GRP 画像は透明色を扱えません"};

// "ja", "ja-JP", "ja_JP.UTF-8", "JA": Japanese; anything else English.
Language LanguageOf(const char* tag) {
    // Setting bit 0x20 lowers ASCII capitals, so "JA" matches. Each test stops at a short tag's
    // terminating zero: "j" fails on its second character and tag[2] is never read.
    if (tag == nullptr || (tag[0] | 0x20) != 'j' || (tag[1] | 0x20) != 'a') return kEnglish;
    const char next = tag[2];
    // The language code must end here or meet a separator: "ja_JP" is Japanese, "jam" is English.
    return next == 0 || next == '-' || next == '_' || next == '.' || next == '@' ? kJapanese : kEnglish;
}

// A sentence's numbers, formatted the one way every language shows them.
struct Arguments {
    static constexpr int kMost = 5;
    // A 64-bit number takes at most 20 characters, sign included, so 24 bytes hold it with its
    // terminating zero.
    char text[kMost][24] = {};
    int count = 0;
    Arguments& operator<<(unsigned long long v) {
        // An argument beyond the fifth is dropped without notice.
        if (count < kMost) std::snprintf(text[count++], sizeof text[0], "%llu", v);
        return *this;
    }
    // The signed form keeps the minus sign of a negative depth, which the unsigned one would show
    // as a huge number.
    Arguments& operator<<(long long v) {
        if (count < kMost) std::snprintf(text[count++], sizeof text[0], "%lld", v);
        return *this;
    }
};

// Writes `words` with each %N replaced by argument N into text (at most
// capacity bytes with the terminating zero; capacity is at least 1).
// Returns the length of the whole sentence.
size_t Fill(const char* words, const Arguments& args, char* text, size_t capacity) {
    size_t length = 0;
    auto put = [&](char c) {
        // One byte is kept back for the terminating zero. Length still counts every byte, so the
        // result tells how much room the whole sentence takes.
        if (length + 1 < capacity) text[length] = c;
        ++length;
    };
    for (const char* p = words; *p != 0; ++p) {
        // Only % followed by 1 to 9 is a placeholder, and any other % is copied as it stands. One
        // digit is read, so "%12" is argument 1 followed by a 2.
        const int k = p[0] == '%' && p[1] >= '1' && p[1] <= '9' ? p[1] - '1' : -1;
        if (k < 0) {
            put(*p);
            continue;
        }
        // A placeholder without an argument writes nothing but is still consumed.
        if (k < args.count)
            for (const char* a = args.text[k]; *a != 0; ++a) put(*a);
        // Steps over the digit; the loop's own step passes the %.
        ++p;
    }
    // With capacity 4, "ab%1" and argument 123 store "ab1" and a zero, while the return value is
    // 5.
    text[length + 1 < capacity ? length : capacity - 1] = 0;
    return length;
}

using U = unsigned long long;

// The sentence for `status` with its arguments, or null when the info holds
// nothing more to say than the status text.
const char* const* Sentence(tesmora_status status, const tesmora_info& info, Arguments* args) {
    // The order of the << calls below fixes the numbering: the first value becomes %1. It must
    // match the sentence returned.
    Arguments& a = *args;
    const U w = info.width;
    const U h = info.height;
    switch (status) {
    case TESMORA_OK:
        a << w << h << static_cast<long long>(info.depth);
        // Only 0 means cut. A picture that was never counted has -1 here and gets the plain
        // summary, without a claim about its end.
        if (info.complete != 0) return kSummary;
        a << U{info.pixel_bytes_produced} << U{info.pixel_bytes};
        return kSummaryCut;
    case TESMORA_ERR_NO_CONTAINER:
        // Judge sets stored_length once it has placed a container, so a nonzero value means one
        // was located but its header could not be read.
        if (info.stored_length == 0) return kNoContainer;
        a << U{info.stored_length} << U{TESMORA_CONTAINER_HEADER_BYTES};
        return kHeaderCut;
    case TESMORA_ERR_NOT_GRP:
        return kNotGrp;
    case TESMORA_ERR_IMAGE_TOO_SHORT:
        a << U{info.expanded_length} << U{TESMORA_HEAD_BYTES};
        return kImageTooShort;
    case TESMORA_ERR_HEAD_CUT:
        a << U{info.head_bytes_produced} << U{TESMORA_HEAD_BYTES};
        return kHeadCut;
    case TESMORA_ERR_DEPTH:
        a << static_cast<long long>(info.depth) << U{8};
        return kDepth;
    case TESMORA_ERR_DIMENSIONS:
        a << w << h << U{TESMORA_MAX_DIMENSION};
        return kDimensions;
    case TESMORA_ERR_SIZE_OVERFLOW:
        a << w << h << U{32};
        return kSizeOverflow;
    case TESMORA_ERR_PIXELS_EXCEED:
        a << w << h << U{info.pixel_bytes} << U{info.pixel_bytes_held};
        return kPixelsExceed;
    case TESMORA_ERR_LIMIT:
        // CheckLimit stored which limit failed, with the value needed and the value allowed, so
        // the sentence is chosen by info.limit alone.
        switch (info.limit) {
        case TESMORA_LIMIT_WIDTH:
            a << U{info.limit_needed} << U{info.limit_value};
            return kLimitWidth;
        case TESMORA_LIMIT_HEIGHT:
            a << U{info.limit_needed} << U{info.limit_value};
            return kLimitHeight;
        case TESMORA_LIMIT_PIXELS:
            a << w << h << U{info.limit_needed} << U{info.limit_value};
            return kLimitPixels;
        case TESMORA_LIMIT_OUTPUT_BYTES:
            a << w << h << U{info.limit_needed} << U{info.limit_value};
            return kLimitOutput;
        case TESMORA_LIMIT_UNREACHED:
            // The needed value is here the count of unreached bytes, shown beside the total the
            // picture calls for.
            a << w << h << U{info.pixel_bytes} << U{info.limit_needed} << U{info.limit_value};
            return kLimitUnreached;
        default:
            // A limit unknown here falls back to the short status text.
            return nullptr;
        }
    case TESMORA_ERR_NO_MEMORY:
        // The sentence blames the declared length, so it is given only when that is the largest
        // 32-bit value, 4294967295. For other lengths the short text has to do.
        if (info.expanded_length != UINT32_MAX) return nullptr;
        a << U{info.expanded_length};
        return kLengthUnheld;
    case TESMORA_ERR_COLOURS:
        a << U{info.colours} << U{256};
        return kColours;
    case TESMORA_ERR_TRANSPARENT:
        a << U{info.transparent_pixels};
        // Zero takes the plural form, like every count but 1.
        return info.transparent_pixels == 1 ? kTransparentOne : kTransparent;
    // The remaining statuses concern the call and not the picture, or are unknown, and info has no
    // numbers for them.
    default:
        return nullptr;
    }
}

const char* StatusText(tesmora_status status, Language language) {
    // As unsigned, a negative status becomes a large number, so one comparison rejects both ends.
    const auto k = static_cast<unsigned>(status);
    // An entry without words in this language falls back to the English ones.
    if (k < sizeof kTexts / sizeof kTexts[0]) return kTexts[k][language] ? kTexts[k][language] : kTexts[k][kEnglish];
    return language == kJapanese ? "不明な状態です" : "unknown status";
}

}  // namespace

// The text is a constant of the library and must not be freed.
extern "C" const char* tesmora_status_text(tesmora_status status) { return StatusText(status, kEnglish); }

extern "C" const char* tesmora_status_name(tesmora_status status) {
    const auto k = static_cast<unsigned>(status);
    // An unknown status gives null here, unlike tesmora_status_text, so callers must check before
    // printing.
    return k < sizeof kNames / sizeof kNames[0] ? kNames[k] : nullptr;
}

// Gives the detailed sentence where info supports one, else the short status text. The result
// excludes the terminating zero: a caller can pass a null text to learn the length, then call
// again with one byte more than that.
extern "C" size_t tesmora_explain(tesmora_status status, const tesmora_info* info, const char* language,
                                  char* text, size_t capacity) {
    // Gives Fill the one byte it needs for the terminating zero when the caller only wants the
    // length.
    char scratch[1];
    if (text == nullptr || capacity == 0) {
        text = scratch;
        capacity = sizeof scratch;
    }
    const Language l = LanguageOf(language);
    Arguments args;
    const char* const* words = nullptr;
    tesmora_info known;
    // Without info, or with one whose size is refused, words stays null and the short text is
    // used. The fields of known are read only after ReadInfo has filled them.
    if (info != nullptr && ReadInfo(info, &known)) words = Sentence(status, known, &args);
    // Words missing in a language fall back to English (a test fails on them).
    if (words != nullptr) return Fill(words[l] != nullptr ? words[l] : words[kEnglish], args, text, capacity);
    // The short texts hold no placeholders, so args has no effect here.
    return Fill(StatusText(status, l), args, text, capacity);
}
