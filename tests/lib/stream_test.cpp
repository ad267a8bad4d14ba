// The streaming decoder against the one-shot decode: for every file of the
// table and every cut of small pictures, fed in every chunk size from 1 to
// 17, the same verdict, the same info and the same pixels, at full size in
// each format and scaled; and what it allocates, and when.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tesmora/tesmora.h"
#include "testing/grp_fixtures.h"

namespace {

using fixtures::Bytes;

// Each comparison makes two Outcomes from one file and one Ask: OneShot decodes the file in a
// single call, Streamed feeds it in chunks and gathers the rows through OnHead and OnRow, and
// ExpectSame compares the two. The one-shot decode is the yardstick, so the comparing tests state
// no expected verdict of their own. Both sides fill their pixels with kUntouched before decoding,
// so a byte that one side writes and the other leaves alone shows as a difference. The last two
// tests drive the stream directly, for its memory use and its argument checks.
constexpr uint8_t kUntouched = 0xCD;

struct Outcome {
    tesmora_status status = TESMORA_OK;
    // Starts zeroed on both sides, because ExpectSame compares the whole struct byte by byte and a
    // field no decode sets must still match.
    tesmora_info info{};
    Bytes pixels;  // rows tightly packed, kUntouched where nothing was written
};

size_t Bpp(tesmora_format format) { return format == TESMORA_FORMAT_INDEX8 ? 1 : format == TESMORA_FORMAT_RGB8 ? 3 : 4; }

// What a call asks for: a format and, when not zero, a scaled size.
struct Ask {
    // The options are borrowed and may be null. They must outlive every call made with this Ask.
    tesmora_format format = TESMORA_FORMAT_INDEX8;
    uint32_t width = 0;
    uint32_t height = 0;
    const tesmora_options* options = nullptr;
};

// Decodes in two steps: a call with no buffer reads the info and is expected to answer
// TESMORA_ERR_BUFFER_SIZE, then a second call fills a buffer of the exact size.
Outcome OneShot(const Bytes& file, const Ask& ask) {
    Outcome o;
    o.info.struct_size = sizeof o.info;
    const bool scaled = ask.width != 0 || ask.height != 0;
    // Both calls go through this lambda with the same arguments and the same o.info, so the info
    // returned is that of the last call made.
    auto call = [&](void* out, size_t length) {
        return scaled ? tesmora_decode_scaled(file.data(), file.size(), ask.options, ask.format, ask.width,
                                              ask.height, 0, out, length, &o.info)
                      : tesmora_decode(file.data(), file.size(), ask.options, ask.format, 0, 0, out, length, &o.info);
    };
    o.status = call(nullptr, 0);
    // Any other status is already the final verdict on the file; the pixels then stay empty.
    if (o.status != TESMORA_ERR_BUFFER_SIZE) return o;
    size_t size = 0;
    if (scaled) {
        // Widened to size_t before multiplying. For 5x3 in RGB8 this gives 5 * 3 * 3 = 45 bytes.
        size = size_t{ask.width} * ask.height * Bpp(ask.format);
    } else {
        EXPECT_EQ(tesmora_decoded_size(&o.info, ask.format, 0, &size), TESMORA_OK);
    }
    o.pixels.assign(size, kUntouched);
    o.status = call(o.pixels.data(), size);
    return o;
}

// The context of one stream's callbacks. It borrows the Ask and the Outcome's pixels, and records
// broken rules in flags and counts that Streamed checks once the stream is gone.
struct Collector {
    const Ask* ask;
    uint32_t width = 0;
    size_t rowBytes = 0;
    Bytes* pixels;
    uint32_t nextRow = 0;
    bool outOfOrder = false;
    int heads = 0;
};

int OnHead(void* context, const tesmora_info* info, uint32_t* width, uint32_t* height) {
    auto* c = static_cast<Collector*>(context);
    ++c->heads;
    // At full size the width and height are left as the stream passed them in; a scaled Ask
    // replaces them. The lines below read them afterwards, so the buffer always has the size of
    // the output.
    if (c->ask->width != 0 || c->ask->height != 0) {
        *width = c->ask->width;
        *height = c->ask->height;
    }
    // For 40x2 in RGBA8 a row is 160 bytes and the buffer 320.
    c->rowBytes = size_t{*width} * Bpp(c->ask->format);
    c->pixels->assign(c->rowBytes * *height, kUntouched);
    (void)info;
    return 1;
}

void OnRow(void* context, uint32_t y, const void* pixels, size_t length) {
    auto* c = static_cast<Collector*>(context);
    // Rows must come as 0, 1, 2 and so on, without a gap or a repeat. With rows of 15 bytes and a
    // buffer of 45, row 3 would end at 60 and is refused before the copy. Before OnHead has run
    // rowBytes is 0, so a row with any bytes is refused too.
    if (y != c->nextRow++ || length > c->rowBytes || (y + 1) * c->rowBytes > c->pixels->size()) {
        c->outOfOrder = true;
        return;
    }
    // A row shorter than rowBytes leaves its tail at kUntouched, which the pixel comparison then
    // shows.
    std::memcpy(c->pixels->data() + y * c->rowBytes, pixels, length);
}

// Runs one stream from create to destroy. A chunk larger than the file feeds it in one call; an
// empty file is never fed, so its verdict comes from the finish alone.
Outcome Streamed(const Bytes& file, const Ask& ask, size_t chunk, bool statedLength) {
    Outcome o;
    o.info.struct_size = sizeof o.info;
    // The fourth initializer ties the collector to o.pixels, so both must stay in place until the
    // stream is destroyed.
    Collector c{&ask, 0, 0, &o.pixels};
    tesmora_stream_options so{};
    so.struct_size = sizeof so;
    so.format = ask.format;
    so.total_length = statedLength ? file.size() : 0;
    so.head = OnHead;
    so.row = OnRow;
    so.context = &c;
    tesmora_stream* stream = nullptr;
    EXPECT_EQ(tesmora_stream_create(ask.options, &so, &stream), TESMORA_OK);
    // Every byte is fed, also after a verdict, which every later call repeats.
    tesmora_status fed = TESMORA_OK;
    for (size_t at = 0; at < file.size(); at += chunk) {
        // The last chunk takes what is left: 20 bytes in chunks of 17 are fed as 17 and 3.
        const tesmora_status now = tesmora_stream_feed(stream, file.data() + at, std::min(chunk, file.size() - at));
        if (fed != TESMORA_OK) {
            EXPECT_EQ(now, fed) << "a verdict not kept";
        }
        fed = now;
    }
    o.status = tesmora_stream_finish(stream, &o.info);
    // Only a failure has to agree. Feeds that all returned TESMORA_OK may still end in an error,
    // as the finish is where the stream learns that no more bytes come.
    if (fed != TESMORA_OK) {
        EXPECT_EQ(fed, o.status) << "feed and finish disagree";
    }
    tesmora_stream_destroy(stream);
    EXPECT_FALSE(c.outOfOrder);
    // Zero is allowed, since a file can fail before its head is known.
    EXPECT_LE(c.heads, 1);
    return o;
}

// The stream's outcome is the one-shot's: the verdict, every field of the
// info, and the pixels where the one-shot wrote any.
void ExpectSame(const Outcome& want, const Outcome& got, const std::string& what) {
    // A failed ASSERT leaves only this function; the callers' loops go on with the next chunk
    // size.
    ASSERT_EQ(got.status, want.status) << what;
    // Comparing raw bytes covers every field, struct_size included, and would cover a new one
    // without a change here.
    ASSERT_EQ(std::memcmp(&got.info, &want.info, sizeof want.info), 0)
        << what << ": info differs (width " << got.info.width << "/" << want.info.width << ", produced "
        << got.info.pixel_bytes_produced << "/" << want.info.pixel_bytes_produced << ", complete "
        << got.info.complete << "/" << want.info.complete << ", stored " << got.info.stored_length << "/"
        << want.info.stored_length << ")";
    // After an error the pixels are not compared: the one-shot may have stopped before it had a
    // buffer, while the stream may already have delivered rows.
    if (want.status == TESMORA_OK) {
        ASSERT_EQ(got.pixels, want.pixels) << what << ": pixels differ";
    }
}

Bytes Encoded(uint32_t width, uint32_t height, const Bytes& pixels) {
    size_t bound = 0;
    EXPECT_EQ(tesmora_encode_bound(width, height, &bound), TESMORA_OK);
    Bytes file(bound);
    size_t written = 0;
    EXPECT_EQ(tesmora_encode(pixels.data(), pixels.size(), width, height, 0, fixtures::TestPalette().data(),
                             file.data(), file.size(), &written),
              TESMORA_OK);
    // The bound is only an upper limit. Unused bytes left at the end would become part of the file
    // and shift the meaning of every cut.
    file.resize(written);
    return file;
}

Bytes Encoded(uint32_t width, uint32_t height) { return Encoded(width, height, fixtures::TestPixels(width, height)); }

// A flat run compresses into long matches that cross chunk boundaries mid-token.
Bytes Flat(uint32_t width, uint32_t height) { return Encoded(width, height, Bytes(size_t{width} * height, 7)); }

Bytes WithPrefix(const Bytes& prefix, const Bytes& file) {
    Bytes out = prefix;
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

const tesmora_format kFormats[] = {TESMORA_FORMAT_INDEX8, TESMORA_FORMAT_RGB8, TESMORA_FORMAT_RGBA8};

// Every chunk size, each format at full size and two scaled sizes.
void CompareAllWays(const Bytes& file, const tesmora_options* options, const std::string& what) {
    // Five requests, each decoded once in one call and streamed 18 times: 17 chunk sizes and the
    // whole file.
    std::vector<Ask> asks;
    for (tesmora_format f : kFormats) asks.push_back(Ask{f, 0, 0, options});
    asks.push_back(Ask{TESMORA_FORMAT_RGB8, 5, 3, options});
    asks.push_back(Ask{TESMORA_FORMAT_RGBA8, 40, 2, options});
    for (const Ask& ask : asks) {
        const Outcome want = OneShot(file, ask);
        for (size_t chunk = 1; chunk <= 17; ++chunk)
            ExpectSame(want, Streamed(file, ask, chunk, false),
                       what + ", format " + std::to_string(ask.format) + " " + std::to_string(ask.width) + "x" +
                           std::to_string(ask.height) + ", chunks of " + std::to_string(chunk));
        // The whole file at once, its length stated.
        ExpectSame(want, Streamed(file, ask, file.size() + 1, true), what + ", in one piece");
    }
}

TEST(Stream, EveryFileOfTheTableInEveryChunkSize) {
    for (const fixtures::FileCase& c : fixtures::StandardCases()) {
        SCOPED_TRACE(c.name);
        CompareAllWays(c.bytes, nullptr, c.name);
    }
}

TEST(Stream, EveryCutInEveryChunkSize) {
    const struct {
        const char* what;
        Bytes file;
    } kFiles[] = {
        {"varied 13x7", Encoded(13, 7)},
        {"flat 61x9", Flat(61, 9)},
        {"behind a prefix", WithPrefix(Bytes(23, 'x'), Encoded(6, 5))},
        {"palette entry 0 not black", [] {
             Bytes palette = fixtures::TestPalette();
             // With this entry a zero index and a zero colour are no longer the same thing, so
             // colour output cleared to zero bytes in place of entry 0 would show.
             palette[0] = 0x41;  // index 0 is 0, its red 0x41
             Bytes image = fixtures::MakeGrpImage(11, 6, palette, fixtures::TestPixels(11, 6));
             return fixtures::PackAsLiterals(image);
         }()},
    };
    for (const auto& f : kFiles) {
        // Runs from the empty file to the whole one, both included.
        for (size_t cut = 0; cut <= f.file.size(); ++cut) {
            const Bytes part(f.file.begin(), f.file.begin() + static_cast<ptrdiff_t>(cut));
            // One request per cut keeps the run short. The format changes with every cut and each
            // fifth is scaled to 4x3, so the mix repeats after 15: cut 4 is scaled RGB8, cut 9
            // scaled INDEX8, cut 14 scaled RGBA8.
            const Ask ask{kFormats[cut % 3], cut % 5 == 4 ? 4u : 0u, cut % 5 == 4 ? 3u : 0u, nullptr};
            const Outcome want = OneShot(part, ask);
            for (size_t chunk = 1; chunk <= 17; ++chunk)
                ExpectSame(want, Streamed(part, ask, chunk, false),
                           std::string(f.what) + " cut at " + std::to_string(cut) + ", chunks of " +
                               std::to_string(chunk));
        }
    }
}

// Where the container lies and what is kept: the options act on the stream as on the one-shot decode.
TEST(Stream, OptionsActAsOnTheOneShotDecode) {
    // 9x4 is 36 pixels, one more than the limit of 35 used below.
    const Bytes picture = Encoded(9, 4);
    const Bytes cut(picture.begin(), picture.end() - 5);
    struct Case {
        const char* what;
        Bytes file;
        tesmora_options options;
    };
    auto with = [](uint32_t container, uint64_t offset, uint32_t flags, uint64_t maxPixels) {
        tesmora_options o{};
        o.struct_size = sizeof o;
        o.container = container;
        o.container_offset = offset;
        o.flags = flags;
        o.max_pixels = maxPixels;
        return o;
    };
    Bytes zeroFirst = WithPrefix(Bytes{'a', 0, 'b'}, picture);
    const Case cases[] = {
        {"search past 3000 bytes", WithPrefix(Bytes(3000, 'S'), picture), with(TESMORA_CONTAINER_SEARCH, 0, 0, 0)},
        {"search stops at a zero byte", zeroFirst, with(TESMORA_CONTAINER_SEARCH, 0, 0, 0)},
        {"search, signature cut", Bytes{'x', 'S', 'Z', 'D'}, with(TESMORA_CONTAINER_SEARCH, 0, 0, 0)},
        {"at an offset", WithPrefix(Bytes(100, 0), picture), with(TESMORA_CONTAINER_AT_OFFSET, 100, 0, 0)},
        {"at an offset past the end", picture, with(TESMORA_CONTAINER_AT_OFFSET, picture.size(), 0, 0)},
        {"at the wrong offset", WithPrefix(Bytes(100, 0), picture), with(TESMORA_CONTAINER_AT_OFFSET, 99, 0, 0)},
        {"unreached kept", cut, with(TESMORA_CONTAINER_PROBE, 0, TESMORA_OPTION_KEEP_UNREACHED, 0)},
        {"pixel limit", picture, with(TESMORA_CONTAINER_PROBE, 0, 0, 35)},
        {"unreached limit", cut, [&] {
             tesmora_options o = with(TESMORA_CONTAINER_PROBE, 0, 0, 0);
             // Set apart because the lambda takes no such argument. The limit of 2 goes with a
             // file that lacks its last five bytes.
             o.max_unreached_bytes = 2;
             return o;
         }()},
        {"pixel limit, judged before the end", Encoded(90, 90), with(TESMORA_CONTAINER_PROBE, 0, 0, 35)},
        {"sizes overflow, judged before the end", [] {
             // 65536 * 65537 is 4295032832, which 32 bits would wrap to 65536. Only 5000 pixel
             // bytes are supplied.
             Bytes image = fixtures::MakeGrpImage(65536, 65537, fixtures::TestPalette(), Bytes(5000, 3));
             return fixtures::PackAsLiterals(image);
         }(), with(TESMORA_CONTAINER_PROBE, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The options are passed by address and stay valid because the cases array outlives the
        // call.
        CompareAllWays(c.file, &c.options, c.what);
    }
}

struct Counted {
    size_t blocks = 0;   // live
    size_t largest = 0;
    size_t calls = 0;
    size_t failAt = 0;   // the call that fails, 1-based; 0 none
};

void* CountedAllocate(void* context, size_t size) {
    auto* c = static_cast<Counted*>(context);
    // The call is counted before the comparison, so the first is number 1 and a failAt of 0 never
    // matches. A refused call adds no live block.
    if (++c->calls == c->failAt) return nullptr;
    ++c->blocks;
    if (size > c->largest) c->largest = size;
    return std::malloc(size);
}

void CountedRelease(void* context, void* block) {
    --static_cast<Counted*>(context)->blocks;
    std::free(block);
}

// Memory follows a row and the handle, never the picture; every block goes
// back; a failed allocation is a verdict, not a crash.
TEST(Stream, AllocatesTheHandleAndOneRow) {
    const Bytes file = Encoded(3000, 40);
    // 0 lets every allocation through, 1 fails the create, and 2 fails later and surfaces at the
    // finish. 3 must succeed like 0, so a needed third allocation would be noticed.
    for (size_t failAt = 0; failAt <= 3; ++failAt) {
        SCOPED_TRACE("failing allocation " + std::to_string(failAt));
        Counted counted;
        counted.failAt = failAt;
        tesmora_options options{};
        options.struct_size = sizeof options;
        options.allocate = CountedAllocate;
        options.release = CountedRelease;
        options.allocator_context = &counted;
        tesmora_stream_options so{};
        so.struct_size = sizeof so;
        so.format = TESMORA_FORMAT_RGBA8;
        tesmora_stream* stream = nullptr;
        const tesmora_status created = tesmora_stream_create(&options, &so, &stream);
        if (failAt == 1) {
            EXPECT_EQ(created, TESMORA_ERR_NO_MEMORY);
            EXPECT_EQ(stream, nullptr);
            // The create left no handle, so there is nothing to feed, finish or destroy.
            continue;
        }
        ASSERT_EQ(created, TESMORA_OK);
        tesmora_status s = TESMORA_OK;
        // Stops at the first error, unlike Streamed; the finish must still report it.
        for (size_t at = 0; at < file.size() && s == TESMORA_OK; at += 4096)
            s = tesmora_stream_feed(stream, file.data() + at, std::min<size_t>(4096, file.size() - at));
        tesmora_info info{};
        info.struct_size = sizeof info;
        const tesmora_status finished = tesmora_stream_finish(stream, &info);
        EXPECT_EQ(finished, failAt == 2 ? TESMORA_ERR_NO_MEMORY : TESMORA_OK);
        // A row of 3000 RGBA8 pixels is 12000 bytes and the whole picture 480000, so a block
        // holding the picture would far exceed these 16384.
        EXPECT_LE(counted.largest, 16u * 1024) << "a block beyond the handle and one row of 12000 bytes";
        // Must come before the count, because the handle itself is one of the live blocks.
        tesmora_stream_destroy(stream);
        EXPECT_EQ(counted.blocks, 0u);
    }
}

// Returning 0 stops the stream, where OnHead returns 1 to go on.
int StopAtHead(void*, const tesmora_info*, uint32_t*, uint32_t*) { return 0; }

TEST(Stream, ArgumentsAndStopping) {
    tesmora_stream* stream = nullptr;
    tesmora_stream_options so{};
    EXPECT_EQ(tesmora_stream_create(nullptr, &so, &stream), TESMORA_ERR_ARGUMENT) << "struct_size 0";
    so.struct_size = sizeof so;
    so.format = 9;
    EXPECT_EQ(tesmora_stream_create(nullptr, &so, &stream), TESMORA_ERR_ARGUMENT) << "unknown format";
    // Made valid again, so that the null pointers alone cause the next two refusals.
    so.format = 0;
    EXPECT_EQ(tesmora_stream_create(nullptr, nullptr, &stream), TESMORA_ERR_ARGUMENT);
    EXPECT_EQ(tesmora_stream_create(nullptr, &so, nullptr), TESMORA_ERR_ARGUMENT);
    // A later header's larger struct is taken while its unknown fields are zero.
    struct Larger {
        // Must stay first: its address then is that of the whole struct, and struct_size tells the
        // library that more follows.
        tesmora_stream_options known;
        uint64_t later;
    } larger{};
    larger.known.struct_size = sizeof larger;
    ASSERT_EQ(tesmora_stream_create(nullptr, &larger.known, &stream), TESMORA_OK);
    tesmora_stream_destroy(stream);
    larger.later = 1;
    EXPECT_EQ(tesmora_stream_create(nullptr, &larger.known, &stream), TESMORA_ERR_ARGUMENT);

    // A caller that only wanted the head stops there; the rest is not taken.
    so.head = StopAtHead;
    ASSERT_EQ(tesmora_stream_create(nullptr, &so, &stream), TESMORA_OK);
    const Bytes file = Encoded(20, 20);
    // A refused argument is not kept as a verdict: the next feed, null with length 0, returns
    // TESMORA_OK.
    EXPECT_EQ(tesmora_stream_feed(stream, nullptr, 1), TESMORA_ERR_ARGUMENT);
    EXPECT_EQ(tesmora_stream_feed(stream, nullptr, 0), TESMORA_OK);
    // The bytes are accepted with TESMORA_OK although the head callback ends the decoding, so
    // stopping counts as success and not as an error.
    EXPECT_EQ(tesmora_stream_feed(stream, file.data(), file.size()), TESMORA_OK);
    // The info may be null when the caller needs only the status.
    EXPECT_EQ(tesmora_stream_finish(stream, nullptr), TESMORA_OK);
    // Pointer and length are valid here, so the order of the calls is the only reason to refuse.
    EXPECT_EQ(tesmora_stream_feed(stream, file.data(), 1), TESMORA_ERR_ARGUMENT) << "after the finish";
    tesmora_stream_destroy(stream);
    tesmora_stream_destroy(nullptr);
}

}  // namespace
