// The public C API: the verdict on every standard case, decoding into every
// format, stride and orientation against the byte-at-a-time reference, the
// arguments it refuses, and encoding back.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "encode/grp_write.h"
#include "encode/szdd_write.h"
#include "tesmora/tesmora.h"
#include "testing/reference_lzss.h"
#include "testing/grp_fixtures.h"

namespace {

using fixtures::Bytes;

// Output buffers are filled with this before a call, so a byte that still holds it afterwards
// counts as not written. A write of the same value would go unnoticed.
constexpr uint8_t kUntouched = 0xCD;

// What the reference expander makes of a file: width, height, palette and
// top-down indices, pixels the stream misses left 0.
struct Reference {
    uint32_t width = 0;
    uint32_t height = 0;
    // 768 bytes, three for each of 256 entries.
    Bytes palette;
    Bytes pixels;
};

// Needs four readable bytes. The top one is cast because, as an int, a byte of 0x80 or more
// shifted by 24 would run into the sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Runs the stream twice: first for the head alone, to learn the size, then from its first byte
// again for head and pixels together. The container is not checked here, so the file must hold the
// whole 14-byte header; with fewer bytes file.size() - 14 would wrap round.
Reference Expand(const Bytes& file) {
    Reference r;
    // The head is 781 bytes: 5 before the palette, 768 of palette up to offset 773, then the width
    // at 773 and the height at 777, four bytes each. Pixels start at 781.
    Bytes head(781);
    ReferenceLzssExpand(file.data() + 14, file.size() - 14, head.data(), head.size());
    r.width = Le32(&head[773]);
    r.height = Le32(&head[777]);
    r.palette.assign(head.begin() + 5, head.begin() + 773);
    // The vector starts as zeros, which is what leaves the pixels beyond a cut stream at 0. The
    // cast makes the product a size_t instead of a uint32_t.
    Bytes all(781 + size_t{r.width} * r.height);
    ReferenceLzssExpand(file.data() + 14, file.size() - 14, all.data(), all.size());
    r.pixels.assign(all.begin() + 781, all.end());
    return r;
}

// Gives the English text, as the language is null. 256 bytes is a cap: tesmora_explain cuts a
// longer sentence to fit and still terminates it.
std::string Explain(tesmora_status status, const tesmora_info* info) {
    char text[256];
    tesmora_explain(status, info, nullptr, text, sizeof text);
    return text;
}

// Puts each fixture through probe, read_info and decode, which must agree with the table and with
// each other. The pixels are compared with the fixture's DIB, so top-down output is checked
// against a bottom-up source.
TEST(LibraryVerdict, EveryStandardCase) {
    for (const fixtures::FileCase& c : fixtures::StandardCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tesmora_probe(c.bytes.data(), c.bytes.size()), c.supported);
        tesmora_info info{};
        info.struct_size = sizeof info;
        const tesmora_status status = tesmora_read_info(c.bytes.data(), c.bytes.size(), nullptr, &info);
        EXPECT_EQ(status, c.status) << Explain(status, &info);
        // Decoding reaches the same verdict, and for a picture the same facts.
        const bool picture = c.status == TESMORA_OK;
        // A picture gets its exact size plus one guard byte. A file that is to be refused gets a
        // single byte, so its verdict has to come out ahead of any complaint about the buffer.
        std::vector<uint8_t> out(picture ? size_t{c.width} * c.height + 1 : 1, kUntouched);
        tesmora_info decoded{};
        decoded.struct_size = sizeof decoded;
        // Stride 0 stands for rows packed tight. The length passed counts the guard byte, so the
        // check on it below shows that the decoder stops at the picture's end even where the
        // buffer has room left.
        EXPECT_EQ(tesmora_decode(c.bytes.data(), c.bytes.size(), nullptr, TESMORA_FORMAT_INDEX8, 0, 0, out.data(),
                                 out.size(), &decoded),
                  c.status);
        if (c.status != TESMORA_OK) continue;
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(Bytes(info.palette, info.palette + 768), c.palette);
        EXPECT_EQ(info.complete, c.complete ? 1 : 0);
        EXPECT_EQ(decoded.complete, info.complete);
        // read_info is given no pixel buffer, yet must count the same pixel bytes as the decode
        // that wrote them.
        EXPECT_EQ(decoded.pixel_bytes_produced, info.pixel_bytes_produced);
        // The DIB the exports give, read top row first.
        const size_t dibStride = (size_t{c.width} + 3) & ~size_t{3};
        Bytes topDown;
        for (uint32_t y = 0; y < c.height; ++y) {
            // The top row comes last in the DIB. With 5 rows of stride 8, y = 0 reads from offset
            // 32 and y = 4 from offset 0. Copying only width bytes leaves the padding out.
            const uint8_t* row = &c.dibPixels[(c.height - 1 - y) * dibStride];
            topDown.insert(topDown.end(), row, row + c.width);
        }
        EXPECT_EQ(Bytes(out.begin(), out.end() - 1), topDown);
        EXPECT_EQ(out.back(), kUntouched);
    }
}

// Each sentence is built from the tesmora_info that read_info has just filled, so this also checks
// that a refused file still leaves the numbers behind its refusal in info.
TEST(LibraryVerdict, FactsNamedByTheReason) {
    struct Case {
        const char* name;
        Bytes bytes;
        tesmora_status status;
        std::string text;
    } cases[] = {
        {"cut stream", [] {
             Bytes img = fixtures::MakeGrpImage(7, 5);
             Bytes s = fixtures::StoreAsLiterals(img.data(), img.size());
             // Keeps 801 image bytes. As literals they take a flag byte for each group of eight:
             // 801 / 8 = 100 groups of 9 bytes, then one more flag byte and 1 literal, 902 in all.
             // The header added below still declares all 816 bytes, so this is a cut stream and
             // not a short image.
             s.resize((781 + 20) / 8 * 9 + (781 + 20) % 8 + 1);
             return fixtures::MakeSzdd(static_cast<uint32_t>(img.size()), s);
         }(), TESMORA_OK, "7 x 5, 8 bits per pixel, cut: the stream gives 20 of 35 pixel bytes"},
        {"pixels exceed", [] {
             Bytes img = fixtures::MakeGrpImage(7, 5);
             // Shortened before packing, so the image itself ends after 20 pixel bytes, not just
             // the stream. That makes it an error, where the cut stream above is still a picture.
             img.resize(781 + 20);
             return fixtures::PackAsLiterals(img);
         }(), TESMORA_ERR_PIXELS_EXCEED, "truncated: 7 x 5 needs 35 bytes, image holds 20"},
        {"depth", fixtures::PackAsLiterals(fixtures::MakeGrpImage(4, 3, 24)), TESMORA_ERR_DEPTH,
         "unsupported depth: 24 bits per pixel (only 8-bit images are read)"},
        {"head cut", [] {
             Bytes c = fixtures::PackAsLiterals(fixtures::MakeGrpImage(4, 3));
             // 14 + 297 = 311 bytes are kept, and 33 * 8 = 264 head bytes come out of them.
             c.resize(14 + 9 * 33);  // 33 groups of eight literals
             return c;
         }(), TESMORA_ERR_HEAD_CUT, "truncated: the stream ends after 264 bytes of the 781-byte head"},
        {"header cut", Bytes{'S', 'Z', 'D', 'D', 1, 2, 3}, TESMORA_ERR_NO_CONTAINER,
         "truncated: the SZDD header is cut short (7 of 14 bytes)"},
        {"no container", Bytes{'B', 'M'}, TESMORA_ERR_NO_CONTAINER, "not a GRP image (no SZDD container)"},
    };
    for (const Case& c : cases) {
        tesmora_info info{};
        info.struct_size = sizeof info;
        EXPECT_EQ(tesmora_read_info(c.bytes.data(), c.bytes.size(), nullptr, &info), c.status) << c.name;
        EXPECT_EQ(Explain(c.status, &info), c.text) << c.name;
    }
}

TEST(LibraryVerdict, EveryStatusHasItsOwnText) {
    // A set drops repeats, so two statuses sharing a text would leave it short of the count below.
    std::set<std::string> texts;
    for (int s = TESMORA_OK; s <= TESMORA_ERR_TOO_LARGE; ++s)
        texts.insert(tesmora_status_text(static_cast<tesmora_status>(s)));
    EXPECT_EQ(texts.size(), static_cast<size_t>(TESMORA_ERR_TOO_LARGE) + 1);
    EXPECT_STREQ(tesmora_status_text(static_cast<tesmora_status>(99)), "unknown status");
    // Cut to the capacity and terminated; the whole length returned.
    char small[8];
    // Eight bytes hold seven characters and the terminator, while the return value is the uncut
    // length without the terminator. A null buffer of capacity 0 asks for that length alone.
    const size_t whole = tesmora_explain(TESMORA_ERR_NOT_GRP, nullptr, nullptr, small, sizeof small);
    EXPECT_EQ(whole, std::strlen(tesmora_status_text(TESMORA_ERR_NOT_GRP)));
    EXPECT_STREQ(small, "not a G");
    EXPECT_EQ(tesmora_explain(TESMORA_ERR_NOT_GRP, nullptr, nullptr, nullptr, 0), whole);
    EXPECT_STREQ(tesmora_version(), TESMORA_VERSION_STRING);
}

// A picture compressed by our own compressor (real matches, far and near),
// optionally cut after `keep` stream bytes.
Bytes Compressed(uint32_t width, uint32_t height, size_t keep = SIZE_MAX) {
    Bytes pixels(size_t{width} * height);
    // A fixed seed, so each run builds the same pixels and the same file.
    uint32_t x = 12345;
    for (size_t i = 0; i < pixels.size(); ++i) {
        x = x * 1103515245u + 12345u;
        // In each 97 pixels the first 60 follow a pattern of 7-long runs with values 0 to 12,
        // which repeats every 91 pixels and gives the compressor its matches. The other 37 are the
        // generator's high byte, which gives it little to match.
        pixels[i] = static_cast<uint8_t>(i % 97 < 60 ? (i / 7) % 13 : x >> 24);
    }
    std::vector<uint8_t> img, file;
    const Bytes palette = fixtures::TestPalette();
    // EXPECT and not ASSERT, because a fatal gtest assertion returns from the function with no
    // value and so cannot stand in one that returns Bytes.
    EXPECT_TRUE(WriteGrpImage(palette.data(), width, height, pixels.data(), pixels.size(), &img));
    EXPECT_TRUE(WriteSzddContainer(img.data(), img.size(), &file));
    // keep is measured on the file, so the 14 header bytes count towards it. The default,
    // SIZE_MAX, leaves the file whole.
    if (keep < file.size()) file.resize(keep);
    return file;
}

// The reference is expanded once for each file; then each mix of format, row gap and orientation
// is decoded and compared with it pixel by pixel.
TEST(LibraryDecode, EveryFormatStrideAndOrientation) {
    // The 333 x 257 picture has 85581 pixels, some 32600 of them generator noise, so its file is
    // longer than 20000 bytes and the fourth entry really is cut.
    const Bytes files[] = {Compressed(7, 5), Compressed(1, 1), Compressed(333, 257), Compressed(333, 257, 20000),
                           Compressed(4096, 20)};
    const tesmora_format formats[] = {TESMORA_FORMAT_INDEX8, TESMORA_FORMAT_RGB8, TESMORA_FORMAT_RGBA8};
    for (const Bytes& file : files) {
        const Reference ref = Expand(file);
        tesmora_info info{};
        info.struct_size = sizeof info;
        ASSERT_EQ(tesmora_read_info(file.data(), file.size(), nullptr, &info), TESMORA_OK);
        for (tesmora_format format : formats) {
            const size_t bpp = format == TESMORA_FORMAT_INDEX8 ? 1 : format == TESMORA_FORMAT_RGB8 ? 3 : 4;
            for (size_t extra : {size_t{0}, size_t{5}}) {
                for (uint32_t flags : {0u, TESMORA_DECODE_BOTTOM_UP}) {
                    SCOPED_TRACE(std::to_string(ref.width) + "x" + std::to_string(ref.height) + " format " +
                                 std::to_string(format) + " extra " + std::to_string(extra) + " flags " +
                                 std::to_string(flags) + " stored " + std::to_string(file.size()));
                    const size_t stride = ref.width * bpp + extra;
                    size_t size = 0;
                    ASSERT_EQ(tesmora_decoded_size(&info, format, stride, &size), TESMORA_OK);
                    // The last row carries no gap. For 7 x 5 in RGB with 5 extra bytes the stride
                    // is 26 and the size 26 * 4 + 21 = 125.
                    ASSERT_EQ(size, stride * (ref.height - 1) + ref.width * bpp);
                    // Here the guard byte lies outside the length given to the decoder, unlike in
                    // the verdict test.
                    Bytes out(size + 1, kUntouched);
                    tesmora_info got{};
                    got.struct_size = sizeof got;
                    ASSERT_EQ(tesmora_decode(file.data(), file.size(), nullptr, format, flags, stride, out.data(), size, &got),
                              TESMORA_OK);
                    EXPECT_EQ(got.pixel_bytes_produced, info.pixel_bytes_produced);
                    // Turns false at the first mismatch and so ends both loops: a bad combination
                    // reports one pixel and not thousands. A damaged gap clears it without naming
                    // a pixel and is caught by the EXPECT_TRUE after the loops.
                    bool same = true;
                    for (uint32_t y = 0; y < ref.height && same; ++y) {
                        const uint32_t line = flags ? ref.height - 1 - y : y;
                        const uint8_t* row = &out[line * stride];
                        for (uint32_t x = 0; x < ref.width && same; ++x) {
                            const uint8_t index = ref.pixels[size_t{y} * ref.width + x];
                            const uint8_t* px = row + x * bpp;
                            if (bpp == 1) {
                                same = px[0] == index;
                            } else {
                                // Colours must keep the palette's byte order, and RGBA adds an
                                // opaque alpha. A pixel missing from a cut stream is index 0 in
                                // the reference, so it must show palette entry 0.
                                same = std::memcmp(px, &ref.palette[3 * index], 3) == 0 && (bpp == 3 || px[3] == 0xFF);
                            }
                            if (!same) ADD_FAILURE() << "pixel " << x << "," << y;
                        }
                        // The gap between rows is the caller's.
                        if (line + 1 < ref.height)
                            for (size_t k = ref.width * bpp; k < stride; ++k) same = same && row[k] == kUntouched;
                    }
                    EXPECT_TRUE(same);
                    EXPECT_EQ(out.back(), kUntouched);
                }
            }
        }
    }
}

TEST(LibraryDecode, RefusesWhatItCannotDoWithoutWriting) {
    const Bytes file = Compressed(7, 5);
    tesmora_info info{};
    info.struct_size = sizeof info;
    ASSERT_EQ(tesmora_read_info(file.data(), file.size(), nullptr, &info), TESMORA_OK);
    Bytes out(64, kUntouched);
    // Sizes follow from the 7 x 5 picture. Packed indices take 35 bytes, so 34 is short; an RGB
    // row takes 21, so a stride of 20 is short; bottom-up at stride 8 needs 8 * 4 + 7 = 39, so 38
    // is short. Null data of length 0 is judged as an empty file, not as a bad argument.
    struct Case {
        const char* name;
        const void* data;
        size_t length;
        // An int, so that the table can hold 7, which is no tesmora_format.
        int format;
        uint32_t flags;
        size_t stride;
        void* out;
        size_t outLength;
        tesmora_status status;
    } cases[] = {
        {"null data with a length", nullptr, 10, TESMORA_FORMAT_INDEX8, 0, 0, out.data(), 35, TESMORA_ERR_ARGUMENT},
        {"null data, no length", nullptr, 0, TESMORA_FORMAT_INDEX8, 0, 0, out.data(), 35, TESMORA_ERR_NO_CONTAINER},
        {"zero length", file.data(), 0, TESMORA_FORMAT_INDEX8, 0, 0, out.data(), 35, TESMORA_ERR_NO_CONTAINER},
        {"unknown format", file.data(), file.size(), 7, 0, 0, out.data(), 64, TESMORA_ERR_ARGUMENT},
        {"unknown flag", file.data(), file.size(), TESMORA_FORMAT_INDEX8, 2, 0, out.data(), 64, TESMORA_ERR_ARGUMENT},
        {"stride below a row", file.data(), file.size(), TESMORA_FORMAT_INDEX8, 0, 6, out.data(), 64, TESMORA_ERR_STRIDE},
        {"RGB stride below a row", file.data(), file.size(), TESMORA_FORMAT_RGB8, 0, 20, out.data(), 64, TESMORA_ERR_STRIDE},
        {"one byte short", file.data(), file.size(), TESMORA_FORMAT_INDEX8, 0, 0, out.data(), 34, TESMORA_ERR_BUFFER_SIZE},
        {"bottom-up one byte short", file.data(), file.size(), TESMORA_FORMAT_INDEX8, 1, 8, out.data(), 38,
         TESMORA_ERR_BUFFER_SIZE},
        {"null output", file.data(), file.size(), TESMORA_FORMAT_INDEX8, 0, 0, nullptr, 35, TESMORA_ERR_ARGUMENT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tesmora_decode(c.data, c.length, nullptr, static_cast<tesmora_format>(c.format), c.flags, c.stride, c.out,
                                 c.outLength, nullptr),
                  c.status)
            << c.name;
        // Compares all 64 bytes, also those past the length the call was given.
        EXPECT_EQ(out, Bytes(64, kUntouched)) << c.name;
    }
    // Asked with no buffer, the call still tells the size to allocate.
    tesmora_info sized{};
    sized.struct_size = sizeof sized;
    // Null with length 0 gives BUFFER_SIZE and a filled info, while null with a length of 35, as
    // in the table, is an argument error.
    EXPECT_EQ(tesmora_decode(file.data(), file.size(), nullptr, TESMORA_FORMAT_RGB8, 0, 0, nullptr, 0, &sized),
              TESMORA_ERR_BUFFER_SIZE);
    EXPECT_EQ(sized.width, 7u);
    EXPECT_EQ(sized.height, 5u);
    EXPECT_EQ(Bytes(sized.palette, sized.palette + 768), Bytes(info.palette, info.palette + 768));
    EXPECT_EQ(tesmora_read_info(file.data(), file.size(), nullptr, nullptr), TESMORA_ERR_ARGUMENT);
    EXPECT_EQ(tesmora_probe(nullptr, 100), 0);
    size_t size;
    EXPECT_EQ(tesmora_decoded_size(&info, TESMORA_FORMAT_INDEX8, 6, &size), TESMORA_ERR_STRIDE);
    EXPECT_EQ(tesmora_decoded_size(nullptr, TESMORA_FORMAT_INDEX8, 0, &size), TESMORA_ERR_ARGUMENT);
    EXPECT_EQ(tesmora_min_stride(7, static_cast<tesmora_format>(0), &size), TESMORA_ERR_ARGUMENT);
    ASSERT_EQ(tesmora_min_stride(7, TESMORA_FORMAT_RGBA8, &size), TESMORA_OK);
    EXPECT_EQ(size, 28u);
}

// Zero width gives no pixel bytes whatever the height, so a null buffer of length 0 is enough,
// where the 7 x 5 picture above gets BUFFER_SIZE for the same arguments. With no pixel to miss,
// the picture counts as complete.
TEST(LibraryDecode, EmptyPictureNeedsNoBuffer) {
    const Bytes file = fixtures::PackAsLiterals(fixtures::MakeGrpImage(0, 9, fixtures::TestPalette(), {}));
    tesmora_info info{};
    info.struct_size = sizeof info;
    EXPECT_EQ(tesmora_decode(file.data(), file.size(), nullptr, TESMORA_FORMAT_RGB8, 0, 0, nullptr, 0, &info), TESMORA_OK);
    EXPECT_EQ(info.height, 9u);
    EXPECT_EQ(info.complete, 1);
}

TEST(LibraryDecode, StreamBoundIsAllADecodeReads) {
    // Every byte a literal, the most stream a picture can take, behind 100
    // bytes the search steps over; and bytes after the stream nothing needs.
    const uint32_t width = 13, height = 11;  // 781 + 143 = 924 bytes: 116 flag bytes, the last for 4 literals
    const Bytes image = fixtures::MakeGrpImage(width, height);
    Bytes file(100, 'x');
    const Bytes container = fixtures::PackAsLiterals(image);
    file.insert(file.end(), container.begin(), container.end());
    file.insert(file.end(), 50, 0xAA);
    tesmora_options o{};
    o.struct_size = sizeof o;
    o.container = TESMORA_CONTAINER_SEARCH;
    // Counted from the start of the file, filler included: 100 + 14 + 924 + 116 = 1154. The 50
    // bytes of 0xAA lie beyond it.
    const uint64_t whole = 100 + TESMORA_CONTAINER_HEADER_BYTES + 924 + 116;
    struct Case {
        tesmora_judge judge;
        uint64_t bound;
    } cases[] = {
        {TESMORA_JUDGE_ALL, whole},
        {TESMORA_JUDGE_PICTURE, whole},
        // The sizes unjudged: the declared length, here the same image.
        {TESMORA_JUDGE_HEAD, whole},
        {TESMORA_JUDGE_CONTAINER, whole},
    };
    for (const Case& c : cases) {
        o.judge = c.judge;
        tesmora_info info{};
        info.struct_size = sizeof info;
        ASSERT_EQ(tesmora_read_info(file.data(), file.size(), &o, &info), TESMORA_OK);
        uint64_t bound = 0;
        ASSERT_EQ(tesmora_stream_bound(&info, &bound), TESMORA_OK);
        EXPECT_EQ(bound, c.bound) << c.judge;
    }
    // Cut at the bound the decode is the whole one; a byte less and it is not.
    auto decode = [&](size_t length, tesmora_info* info) {
        Bytes out(size_t{width} * height, 0);
        // The loop above left judge at its last value, TESMORA_JUDGE_CONTAINER. As o is captured
        // by reference, this also sets the judging for the read_info call that follows the
        // decodes.
        o.judge = TESMORA_JUDGE_ALL;
        info->struct_size = sizeof *info;
        EXPECT_EQ(tesmora_decode(file.data(), length, &o, TESMORA_FORMAT_INDEX8, 0, 0, out.data(), out.size(), info),
                  TESMORA_OK);
        return out;
    };
    tesmora_info info{};
    const Bytes full = decode(file.size(), &info);
    EXPECT_EQ(decode(static_cast<size_t>(whole), &info), full);
    EXPECT_EQ(info.complete, 1);
    // One pixel short is a cut picture, in the decode and in the count.
    decode(static_cast<size_t>(whole) - 1, &info);
    EXPECT_EQ(info.complete, 0);
    // The last stream byte is the literal of the last pixel, so 142 of 143 come out.
    EXPECT_EQ(info.pixel_bytes_produced, width * height - 1);
    ASSERT_EQ(tesmora_read_info(file.data(), static_cast<size_t>(whole) - 1, &o, &info), TESMORA_OK);
    EXPECT_EQ(info.complete, 0);
    EXPECT_EQ(info.pixel_bytes_produced, width * height - 1);
    uint64_t bound = 0;
    EXPECT_EQ(tesmora_stream_bound(nullptr, &bound), TESMORA_ERR_ARGUMENT);
    EXPECT_EQ(tesmora_stream_bound(&info, nullptr), TESMORA_ERR_ARGUMENT);
}

// Checks the encoder's file in two ways, with the reference expander and with the library's own
// decoder, so a mistake that encoder and decoder share would still show.
TEST(LibraryEncode, RoundTripsWithAndWithoutStride) {
    const Bytes palette = fixtures::TestPalette();
    for (uint32_t width : {0u, 1u, 7u, 300u}) {
        const uint32_t height = 5;
        // Each row ends in three bytes of 0xEE that are not pixels; an encoder that took them in
        // would fail the comparisons below. Width 0 leaves rows of nothing but gap.
        const size_t stride = width + 3;
        Bytes rows(stride * height, 0xEE);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) rows[y * stride + x] = static_cast<uint8_t>(x * 3 + y);
        size_t bound;
        ASSERT_EQ(tesmora_encode_bound(width, height, &bound), TESMORA_OK);
        Bytes file(bound);
        size_t written;
        ASSERT_EQ(tesmora_encode(rows.data(), rows.size(), width, height, stride, palette.data(), file.data(),
                                 file.size(), &written),
                  TESMORA_OK);
        // The bound is only room to write in; the file ends at written, and the steps below rely
        // on its true size.
        file.resize(written);
        // Expanded by the reference, it is the GRP image itself.
        std::vector<uint8_t> packed;
        for (uint32_t y = 0; y < height; ++y) packed.insert(packed.end(), &rows[y * stride], &rows[y * stride] + width);
        std::vector<uint8_t> image;
        ASSERT_TRUE(WriteGrpImage(palette.data(), width, height, packed.data(), packed.size(), &image));
        // Header bytes 10 to 13 hold the expanded length, and the stream starts at 14.
        EXPECT_EQ(Le32(&file[10]), image.size());
        Bytes expanded(image.size());
        EXPECT_EQ(ReferenceLzssExpand(file.data() + 14, file.size() - 14, expanded.data(), expanded.size()),
                  image.size());
        EXPECT_EQ(expanded, image);
        Bytes out(packed.size() + 1, kUntouched);
        tesmora_info info{};
        info.struct_size = sizeof info;
        ASSERT_EQ(tesmora_decode(file.data(), file.size(), nullptr, TESMORA_FORMAT_INDEX8, 0, 0, out.data(), out.size(), &info),
                  TESMORA_OK);
        EXPECT_EQ(Bytes(out.begin(), out.end() - 1), packed);
        // Too small an output is refused, the whole length known.
        if (written > 0) {
            // The picture that has just been encoded must fail with one byte less, so written is
            // the least room that will do.
            Bytes tight(written - 1);
            EXPECT_EQ(tesmora_encode(rows.data(), rows.size(), width, height, stride, palette.data(), tight.data(),
                                     tight.size(), &written),
                      TESMORA_ERR_BUFFER_SIZE);
        }
    }
}

TEST(LibraryEncode, RefusesWhatCannotBeAGrpFile) {
    const Bytes palette = fixtures::TestPalette();
    size_t bound;
    EXPECT_EQ(tesmora_encode_bound(0x80000000u, 1, &bound), TESMORA_ERR_TOO_LARGE);
    // 2^32 pixels, a product that is 0 in 32-bit arithmetic.
    EXPECT_EQ(tesmora_encode_bound(0x10000, 0x10000, &bound), TESMORA_ERR_TOO_LARGE);
    // The expanded image would be 2^32 - 1 bytes: a length no reader can hold.
    EXPECT_EQ(tesmora_encode_bound(0xFFFFFFFFu - 781, 1, &bound), TESMORA_ERR_TOO_LARGE);
    EXPECT_EQ(tesmora_encode_bound(1, 1, nullptr), TESMORA_ERR_ARGUMENT);
    // Room enough for a 3 x 2 file: 787 image bytes as literals take 99 flag bytes and a 14-byte
    // header, 900 in all. The refusals below thus come from the other arguments.
    Bytes out(2000);
    size_t written;
    const uint8_t px[6] = {};
    EXPECT_EQ(tesmora_encode(px, 6, 3, 2, 2, palette.data(), out.data(), out.size(), &written), TESMORA_ERR_STRIDE);
    // An input shorter than its rows, 5 bytes for 6 pixels, gets the same status as an output that
    // is too small.
    EXPECT_EQ(tesmora_encode(px, 5, 3, 2, 0, palette.data(), out.data(), out.size(), &written),
              TESMORA_ERR_BUFFER_SIZE);
    EXPECT_EQ(tesmora_encode(px, 6, 3, 2, 0, nullptr, out.data(), out.size(), &written), TESMORA_ERR_ARGUMENT);
    EXPECT_EQ(tesmora_encode(nullptr, 6, 3, 2, 0, palette.data(), out.data(), out.size(), &written),
              TESMORA_ERR_ARGUMENT);
}

}  // namespace
