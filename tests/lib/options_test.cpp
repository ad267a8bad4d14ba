// tesmora_options and what may grow: struct sizes old and new, where the
// container starts, how far read_info judges, pixels left unreached, the
// allocator hook, every limit with its numbers and its sentence, the info
// struct's own size, the version number and the status names.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tesmora/tesmora.h"
#include "testing/grp_fixtures.h"
#include "testing/tiny_files.h"

namespace {

using fixtures::Bytes;

// Two unequal odd sides, so that swapped width and height or a wrong row step shows in the
// results. The image built from them is 816 bytes: 781 up to the first pixel, then 7 x 5 = 35
// pixel bytes.
constexpr uint32_t kWidth = 7;
constexpr uint32_t kHeight = 5;

// The valid file most tests start from. Being literals throughout, its stream holds each image
// byte in plain sight behind one flag byte for every eight, which is what lets a test patch a
// single image byte in the finished file.
Bytes Picture() { return fixtures::PackAsLiterals(fixtures::MakeGrpImage(kWidth, kHeight)); }

// The picture's stream cut inside its pixels: 20 of the 35 are given.
Bytes CutPicture() {
    const Bytes img = fixtures::MakeGrpImage(kWidth, kHeight);
    // Pixels start at byte 781 of the image, so this stores the whole head and 20 pixel bytes, 801
    // in all.
    Bytes stream = fixtures::StoreAsLiterals(img.data(), 781 + 20);
    // The declared length stays the full 816 although the stream gives 801. That makes the file
    // one that ends early, which is read with complete 0; declaring 801 as well would give
    // TESMORA_ERR_PIXELS_EXCEED instead.
    return fixtures::MakeSzdd(static_cast<uint32_t>(img.size()), stream);
}

// The fill must not be zero where the search is meant to get through the prefix, since a zero byte
// ends it.
Bytes Prefixed(size_t prefix, const Bytes& file, uint8_t fill = 'x') {
    Bytes b(prefix, fill);
    b.insert(b.end(), file.begin(), file.end());
    return b;
}

// struct_size has to be set before each first use: a size of 0 is refused with
// TESMORA_ERR_ARGUMENT. Zeroing the rest means that a value found later was put there by the call
// under test.
tesmora_info NewInfo() {
    tesmora_info info{};
    info.struct_size = sizeof info;
    return info;
}

// Zeroed fields ask for the defaults, and a limit left at 0 means its default rather than "nothing
// allowed". A test therefore sets just the fields it is about.
tesmora_options NewOptions() {
    tesmora_options o{};
    o.struct_size = sizeof o;
    return o;
}

// The sentence takes its numbers from info, so pass the info that the call returning this status
// filled. It works for TESMORA_OK too, where it describes the picture.
std::string Explain(tesmora_status status, const tesmora_info& info, const char* language = nullptr) {
    char text[512];
    tesmora_explain(status, &info, language, text, sizeof text);
    return text;
}

// Null options stand for the defaults. The status comes back unchecked so that callers can expect
// failures as well as success.
tesmora_status ReadInfo(const Bytes& file, const tesmora_options* options, tesmora_info* info) {
    return tesmora_read_info(file.data(), file.size(), options, info);
}

// One placement of the container, as the options name it.
struct Placement {
    const char* name;
    tesmora_container container;
    // Counts for TESMORA_CONTAINER_AT_OFFSET; the probe and the search find their own place and
    // leave it 0.
    uint64_t offset;
};
constexpr Placement kProbe{"probe", TESMORA_CONTAINER_PROBE, 0};
constexpr Placement kSearch{"search", TESMORA_CONTAINER_SEARCH, 0};
constexpr Placement kAt0{"at 0", TESMORA_CONTAINER_AT_OFFSET, 0};
// 99 is where the picture of the "behind a zero" file begins, 100 where that of the "prefix 100"
// file does.
constexpr Placement kAt99{"at 99", TESMORA_CONTAINER_AT_OFFSET, 99};
constexpr Placement kAt100{"at 100", TESMORA_CONTAINER_AT_OFFSET, 100};
// The first offset outside the 2048 bytes the probe looks at (0 to 2047), so the same file
// separates the probe from the search.
constexpr Placement kAt2048{"at 2048", TESMORA_CONTAINER_AT_OFFSET, 2048};

// Runs each file through each placement that matters for it, first with read_info and then with
// decode, and expects one status from both. The table is the rule: the probe is near-sighted, the
// search goes on until a zero byte, and a named offset is taken at its word, even when something
// else lies there.
TEST(LibraryOptions, PlacementsOnTheSameFiles) {
    const Bytes picture = Picture();
    const Bytes prefixed = Prefixed(100, picture);
    const Bytes at2048 = Prefixed(2048, picture);
    // A zero byte ends a text search: only a named offset finds what follows.
    Bytes behindZero = Prefixed(99, picture);
    // Any position before 99 would do; the zero has to lie between the start of the data and the
    // container.
    behindZero[50] = 0;
    const Bytes cut = CutPicture();
    const Bytes empty;
    // The container is found under all three placements, so TESMORA_ERR_LIMIT here shows that
    // finding it is not enough: 65535 is above the default width limit of 32768.
    const Bytes huge = TinyFileWithLargePicture(65535, 65535, 200);
    struct Case {
        const char* file;
        const Bytes& bytes;
        Placement placement;
        tesmora_status status;
        uint64_t offset;  // where the container was found
        // 1 when the stream gives all pixels, 0 when it ends before them, -1 when the question was
        // not settled, as after the errors in this table.
        int complete;
    } cases[] = {
        {"none", picture, kProbe, TESMORA_OK, 0, 1},
        {"none", picture, kSearch, TESMORA_OK, 0, 1},
        {"none", picture, kAt0, TESMORA_OK, 0, 1},
        {"none", picture, kAt2048, TESMORA_ERR_NO_CONTAINER, 0, -1},  // past the end of the data
        {"prefix 100", prefixed, kProbe, TESMORA_OK, 100, 1},
        {"prefix 100", prefixed, kSearch, TESMORA_OK, 100, 1},
        // Byte 0 taken as the container: the 'x' bytes expand to zeros, depth 0.
        {"prefix 100", prefixed, kAt0, TESMORA_ERR_DEPTH, 0, -1},
        {"prefix 100", prefixed, kAt100, TESMORA_OK, 100, 1},
        // The probe looks at the first 2048 bytes only.
        {"at 2048", at2048, kProbe, TESMORA_ERR_NO_CONTAINER, 0, -1},
        {"at 2048", at2048, kSearch, TESMORA_OK, 2048, 1},
        {"at 2048", at2048, kAt2048, TESMORA_OK, 2048, 1},
        {"behind a zero", behindZero, kProbe, TESMORA_ERR_NO_CONTAINER, 0, -1},
        {"behind a zero", behindZero, kSearch, TESMORA_ERR_NO_CONTAINER, 0, -1},
        {"behind a zero", behindZero, kAt99, TESMORA_OK, 99, 1},
        {"cut", cut, kProbe, TESMORA_OK, 0, 0},
        {"cut", cut, kSearch, TESMORA_OK, 0, 0},
        {"cut", cut, kAt0, TESMORA_OK, 0, 0},
        {"empty", empty, kProbe, TESMORA_ERR_NO_CONTAINER, 0, -1},
        {"empty", empty, kSearch, TESMORA_ERR_NO_CONTAINER, 0, -1},
        {"empty", empty, kAt0, TESMORA_ERR_NO_CONTAINER, 0, -1},
        {"huge", huge, kProbe, TESMORA_ERR_LIMIT, 0, -1},
        {"huge", huge, kSearch, TESMORA_ERR_LIMIT, 0, -1},
        {"huge", huge, kAt0, TESMORA_ERR_LIMIT, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", " + c.placement.name);
        tesmora_options o = NewOptions();
        o.container = c.placement.container;
        o.container_offset = c.placement.offset;
        tesmora_info info = NewInfo();
        const tesmora_status status = ReadInfo(c.bytes, &o, &info);
        EXPECT_EQ(status, c.status) << Explain(status, info);
        EXPECT_EQ(info.complete, c.complete);
        // After a failure the offset, length and width are not compared, so the table's offset of
        // 0 in those rows says nothing.
        if (status == TESMORA_OK) {
            EXPECT_EQ(info.container_offset, c.offset);
            // The length runs from the container to the end of the data, not from byte 0: for
            // "prefix 100" it is the file's size less 100.
            EXPECT_EQ(info.stored_length, c.bytes.size() - c.offset);
            EXPECT_EQ(info.width, kWidth);
        }
        // Decoding takes the container from the same place.
        Bytes out(kWidth * kHeight, 0xCD);
        // The 35-byte buffer fits the small picture exactly. For the 65535 x 65535 file it is far
        // too small, yet the limit error is expected, so decode has to judge the limits before the
        // buffer's size.
        EXPECT_EQ(tesmora_decode(c.bytes.data(), c.bytes.size(), &o, TESMORA_FORMAT_INDEX8, 0, 0, out.data(), out.size(),
                                 nullptr),
                  c.status);
    }
}

// Each judgement adds checks to the one before. CONTAINER already looks at the signature ("not
// grp" fails there), HEAD reads depth and dimensions, PICTURE holds the pixels against the
// declared length and the limits, and ALL also counts what the stream gives, which is what settles
// complete. The table pairs a file that fails at one level with the level below it, where it
// passes.
TEST(LibraryOptions, JudgeLevels) {
    // The head is whole but the declared length holds no pixels.
    const Bytes exceeds = [] {
        Bytes img = fixtures::MakeGrpImage(kWidth, kHeight);
        // Shortened before packing, so that 801 becomes the declared length too. The head asks for
        // 781 + 35 = 816 bytes, which no longer fit.
        img.resize(781 + 20);
        return fixtures::PackAsLiterals(img);
    }();
    // The declared length is shorter than the head the stream gives.
    const Bytes shortImage = [] {
        const Bytes img = fixtures::MakeGrpImage(kWidth, kHeight);
        // The stream is whole and gives all 816 bytes, but 500 is below the 781 that come before
        // the pixels. HEAD goes by what the stream gives and accepts it; PICTURE goes by the
        // declared length and refuses.
        return fixtures::MakeSzdd(500, fixtures::StoreAsLiterals(img.data(), img.size()));
    }();
    const Bytes depth = fixtures::PackAsLiterals(fixtures::MakeGrpImage(kWidth, kHeight, 24));
    const Bytes huge = TinyFileWithLargePicture(65535, 65535, 200);
    const Bytes cut = CutPicture();
    Bytes notGrp = Picture();
    // Byte 16 of the file is the image's second byte: 14 bytes of container header, the flag byte
    // at 14, then the first literal at 15.
    notGrp[16] = 'X';  // "GXP"
    struct Case {
        const char* name;
        const Bytes& bytes;
        tesmora_judge judge;
        tesmora_status status;
        // A failure does not imply 0. "huge" under PICTURE fails by a limit after the head was
        // read and still reports 65535, while "depth" fails before the width is filled in.
        uint32_t width;  // 0 where the judgement did not read the head
        // 0 or 1 needs the count, so every row with a lower judgement than ALL has -1, even where
        // the status is TESMORA_OK.
        int complete;
    } cases[] = {
        {"cut", cut, TESMORA_JUDGE_ALL, TESMORA_OK, kWidth, 0},
        {"cut", cut, TESMORA_JUDGE_PICTURE, TESMORA_OK, kWidth, -1},
        {"cut", cut, TESMORA_JUDGE_HEAD, TESMORA_OK, kWidth, -1},
        {"cut", cut, TESMORA_JUDGE_CONTAINER, TESMORA_OK, 0, -1},
        {"exceeds", exceeds, TESMORA_JUDGE_ALL, TESMORA_ERR_PIXELS_EXCEED, kWidth, -1},
        {"exceeds", exceeds, TESMORA_JUDGE_PICTURE, TESMORA_ERR_PIXELS_EXCEED, kWidth, -1},
        {"exceeds", exceeds, TESMORA_JUDGE_HEAD, TESMORA_OK, kWidth, -1},
        {"short image", shortImage, TESMORA_JUDGE_PICTURE, TESMORA_ERR_IMAGE_TOO_SHORT, 0, -1},
        {"short image", shortImage, TESMORA_JUDGE_HEAD, TESMORA_OK, kWidth, -1},
        {"depth", depth, TESMORA_JUDGE_HEAD, TESMORA_ERR_DEPTH, 0, -1},
        {"depth", depth, TESMORA_JUDGE_CONTAINER, TESMORA_OK, 0, -1},
        {"huge", huge, TESMORA_JUDGE_PICTURE, TESMORA_ERR_LIMIT, 65535, -1},
        {"huge", huge, TESMORA_JUDGE_HEAD, TESMORA_OK, 65535, -1},
        {"not grp", notGrp, TESMORA_JUDGE_CONTAINER, TESMORA_ERR_NOT_GRP, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", judge " + std::to_string(c.judge));
        tesmora_options o = NewOptions();
        o.judge = c.judge;
        tesmora_info info = NewInfo();
        const tesmora_status status = ReadInfo(c.bytes, &o, &info);
        EXPECT_EQ(status, c.status) << Explain(status, info);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.complete, c.complete);
        // The expanded length is known from CONTAINER upwards, so it must be there on every
        // success, also in the rows whose width is 0.
        if (status == TESMORA_OK) {
            EXPECT_NE(info.expanded_length, 0u);
        }
    }
    // tesmora_decode judges in full whatever the options say.
    tesmora_options head = NewOptions();
    head.judge = TESMORA_JUDGE_HEAD;
    Bytes out(64);
    EXPECT_EQ(tesmora_decode(exceeds.data(), exceeds.size(), &head, TESMORA_FORMAT_INDEX8, 0, 0, out.data(), out.size(),
                             nullptr),
              TESMORA_ERR_PIXELS_EXCEED);
}

// Decodes the cut picture in each format, in both row orders, with and without the option, and
// works out each pixel by hand. The cut falls inside a row: pixel 20 is x 6, y 2, so row 2 has six
// pixels from the stream and one without. An implementation that keeps or fills whole rows would
// fail here.
TEST(LibraryOptions, KeepUnreachedLeavesTheCallersBytes) {
    const Bytes cut = CutPicture();
    const Bytes img = fixtures::MakeGrpImage(kWidth, kHeight);
    const Bytes pixels(img.begin() + 781, img.end());
    // 256 colours of three bytes: 768 bytes from 5 up to 773. The eight bytes between there and
    // 781 belong to the head, not to the palette or the pixels.
    const Bytes palette(img.begin() + 5, img.begin() + 773);
    constexpr uint8_t kSentinel = 0xAB;
    for (tesmora_format format : {TESMORA_FORMAT_INDEX8, TESMORA_FORMAT_RGB8, TESMORA_FORMAT_RGBA8}) {
        for (uint32_t flags : {0u, TESMORA_DECODE_BOTTOM_UP}) {
            for (bool keep : {false, true}) {
                SCOPED_TRACE("format " + std::to_string(format) + " flags " + std::to_string(flags) +
                             (keep ? " keep" : " write"));
                const size_t bpp = format == TESMORA_FORMAT_INDEX8 ? 1 : format == TESMORA_FORMAT_RGB8 ? 3 : 4;
                tesmora_options o = NewOptions();
                o.flags = keep ? TESMORA_OPTION_KEEP_UNREACHED : 0;
                // The whole buffer is filled beforehand so that bytes left alone can be told from
                // bytes written.
                Bytes out(kWidth * kHeight * bpp, kSentinel);
                tesmora_info info = NewInfo();
                // The options' flags and the decode flags are separate arguments: keeping
                // unreached pixels is an option, the row order belongs to the call. Stride 0 gives
                // rows with no gap, which the index arithmetic below depends on.
                ASSERT_EQ(tesmora_decode(cut.data(), cut.size(), &o, format, flags, 0, out.data(), out.size(), &info),
                          TESMORA_OK);
                EXPECT_EQ(info.pixel_bytes_produced, 20u);
                EXPECT_EQ(info.complete, 0);
                for (size_t i = 0; i < pixels.size(); ++i) {
                    const size_t y = i / kWidth, x = i % kWidth;
                    // Bottom-up turns the row number round and leaves x alone. Pixel 0 then sits
                    // in memory row 4, at (4 * 7 + 0) * bpp, and the last picture row comes first.
                    const uint8_t* px = &out[((flags ? kHeight - 1 - y : y) * kWidth + x) * bpp];
                    Bytes want(bpp);
                    // With the option, an unreached pixel keeps all its bytes, the alpha byte of
                    // RGBA included.
                    if (i >= 20 && keep) {
                        want.assign(bpp, kSentinel);
                    } else {
                        // Without the option an unreached pixel counts as index 0. In RGB and RGBA
                        // that is the palette's first colour, whatever it is, and not necessarily
                        // black.
                        const uint8_t index = i < 20 ? pixels[i] : 0;
                        if (bpp == 1) want[0] = index;
                        else std::memcpy(want.data(), &palette[3 * index], 3);
                        // Alpha is opaque for every written pixel, also for one the stream did not
                        // reach.
                        if (bpp == 4) want[3] = 0xFF;
                    }
                    EXPECT_EQ(Bytes(px, px + bpp), want) << "pixel " << i;
                }
            }
        }
    }
}

// Counts the allocator hook's calls; fails on demand.
struct CountingAllocator {
    int allocations = 0;
    int releases = 0;
    bool fail = false;
    // The block handed out last, or null after a refused request. Release compares against it,
    // which works for one live block at a time: a second request before the release would
    // overwrite it.
    void* last = nullptr;
    // Static because the hook is a plain function pointer; the counters are reached through the
    // context pointer, which must therefore be the address of the allocator object and stay valid
    // during the call.
    static void* Allocate(void* context, size_t size) {
        auto* self = static_cast<CountingAllocator*>(context);
        ++self->allocations;
        // Failure is told by returning null. The request is counted either way, so allocations may
        // run ahead of releases.
        self->last = self->fail ? nullptr : ::operator new(size);
        return self->last;
    }
    static void Release(void* context, void* block) {
        auto* self = static_cast<CountingAllocator*>(context);
        ++self->releases;
        EXPECT_EQ(block, self->last);
        ::operator delete(block);
    }
};

// Follows the counts over a good decode, a read_info, a decode whose allocation fails and a hook
// with half its functions. The counters are never reset, so each expectation builds on the one
// before it.
TEST(LibraryOptions, AllocatorHookIsUsedAndItsFailureIsNoMemory) {
    const Bytes file = Picture();
    CountingAllocator hook;
    tesmora_options o = NewOptions();
    o.allocate = &CountingAllocator::Allocate;
    o.release = &CountingAllocator::Release;
    o.allocator_context = &hook;
    Bytes out(kWidth * kHeight, 0xCD);
    ASSERT_EQ(tesmora_decode(file.data(), file.size(), &o, TESMORA_FORMAT_INDEX8, 0, 0, out.data(), out.size(), nullptr),
              TESMORA_OK);
    // An INDEX8 decode takes one block and gives it back before it returns.
    EXPECT_EQ(hook.allocations, 1);
    EXPECT_EQ(hook.releases, 1);
    // read_info needs no working memory.
    tesmora_info info = NewInfo();
    ASSERT_EQ(ReadInfo(file, &o, &info), TESMORA_OK);
    EXPECT_EQ(hook.allocations, 1);

    // From here the hook answers null. The request raises allocations to 2, releases stays at 1
    // because there is no block to hand back, and the caller's buffer must come through untouched.
    hook.fail = true;
    const Bytes before(out.size(), 0xEE);
    // A fill other than the decoded picture, so that even a partly written buffer differs from the
    // copy.
    out = before;
    info = NewInfo();
    EXPECT_EQ(tesmora_decode(file.data(), file.size(), &o, TESMORA_FORMAT_INDEX8, 0, 0, out.data(), out.size(), &info),
              TESMORA_ERR_NO_MEMORY);
    EXPECT_EQ(hook.allocations, 2);
    EXPECT_EQ(hook.releases, 1);
    EXPECT_EQ(out, before);
    EXPECT_EQ(Explain(TESMORA_ERR_NO_MEMORY, info), "out of memory");

    // One without the other is refused.
    o.release = nullptr;
    EXPECT_EQ(tesmora_decode(file.data(), file.size(), &o, TESMORA_FORMAT_INDEX8, 0, 0, out.data(), out.size(), nullptr),
              TESMORA_ERR_ARGUMENT);
}

// Counts every block a call takes and fails the one numbered `failAt` (from
// 1; 0 fails none); every block taken must come back.
struct FailingAllocator {
    int calls = 0;
    int failAt = 0;
    // Blocks handed out and not yet given back; 0 after a call means it leaked nothing, whichever
    // way it ended.
    int live = 0;
    static void* Allocate(void* context, size_t size) {
        auto* self = static_cast<FailingAllocator*>(context);
        // The count goes up before the comparison, so the first block is number 1 and a failAt of
        // 0 matches none. A refused block is counted in calls but not in live.
        if (++self->calls == self->failAt) return nullptr;
        ++self->live;
        return std::malloc(size);
    }
    static void Release(void* context, void* block) {
        --static_cast<FailingAllocator*>(context)->live;
        std::free(block);
    }
};

// First runs each call with a hook that never fails to learn how many blocks it takes, then
// repeats it once per block with that block refused. With three blocks, for example, it runs four
// times; when the third fails, the two already taken must be released and the call must report no
// memory.
TEST(LibraryOptions, EveryAllocationGoesThroughTheHookAndEachMayFail) {
    const Bytes file = Picture();
    const Bytes indices = fixtures::TestPixels(kWidth, kHeight);
    const Bytes palette = fixtures::TestPalette();
    size_t bound = 0;
    ASSERT_EQ(tesmora_encode_bound(kWidth, kHeight, &bound), TESMORA_OK);
    struct Call {
        const char* name;
        // Plain function pointers, so the lambdas capture nothing: all they need comes in as
        // arguments, and each leaves unnamed what it does not use.
        tesmora_status (*run)(const tesmora_options*, const Bytes& file, const Bytes& indices, const Bytes& palette,
                              size_t bound);
    } calls[] = {
        {"decode",
         [](const tesmora_options* o, const Bytes& f, const Bytes&, const Bytes&, size_t) {
             Bytes out(kWidth * kHeight * 4);
             return tesmora_decode(f.data(), f.size(), o, TESMORA_FORMAT_RGBA8, 0, 0, out.data(), out.size(), nullptr);
         }},
        {"decode scaled",
         [](const tesmora_options* o, const Bytes& f, const Bytes&, const Bytes&, size_t) {
             // 3 x 2 pixels of three bytes, 18 in all.
             Bytes out(3 * 2 * 3);
             return tesmora_decode_scaled(f.data(), f.size(), o, TESMORA_FORMAT_RGB8, 3, 2, 0, out.data(), out.size(),
                                          nullptr);
         }},
        {"encode",
         [](const tesmora_options* o, const Bytes&, const Bytes& in, const Bytes& pal, size_t b) {
             Bytes out(b);
             size_t written = 0;
             return tesmora_encode_with(in.data(), in.size(), o, kWidth, kHeight, 0, pal.data(), out.data(),
                                        out.size(), &written);
         }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        FailingAllocator hook;
        tesmora_options o = NewOptions();
        o.allocate = &FailingAllocator::Allocate;
        o.release = &FailingAllocator::Release;
        o.allocator_context = &hook;
        ASSERT_EQ(c.run(&o, file, indices, palette, bound), TESMORA_OK);
        const int taken = hook.calls;
        // Without this the loop below would run zero times for a call that bypasses the hook, and
        // the test would pass having tried nothing.
        EXPECT_GE(taken, 1);
        EXPECT_EQ(hook.live, 0);
        for (int k = 1; k <= taken; ++k) {
            // Numbering starts afresh for each run; otherwise failAt would be compared with a
            // count that includes earlier runs. live is not reset, so a leak stays visible.
            hook.calls = 0;
            hook.failAt = k;
            EXPECT_EQ(c.run(&o, file, indices, palette, bound), TESMORA_ERR_NO_MEMORY) << "block " << k;
            EXPECT_EQ(hook.live, 0) << "block " << k;
        }
    }
}

// Goes through three kinds of caller: a newer one with a larger struct, an older one with a
// smaller struct, and one with a size or field that makes no sense. The huge picture serves as a
// probe for the first two, since it is refused unless the limits in the struct are really read.
TEST(LibraryOptions, StructSizesOldNewAndWrong) {
    const Bytes huge = TinyFileWithLargePicture(65535, 65535, 200);
    // A caller of a later header: its struct is larger, the bytes this version
    // does not know are zero.
    struct Later {
        tesmora_options known;
        uint8_t more[32];
    };
    Later later{};
    later.known.struct_size = sizeof later;
    // The huge picture breaks four default limits, so all four have to be lifted before read_info
    // can return TESMORA_OK.
    later.known.max_width = later.known.max_height = later.known.max_pixels = TESMORA_NO_LIMIT;
    later.known.max_unreached_bytes = TESMORA_NO_LIMIT;
    tesmora_info info = NewInfo();
    EXPECT_EQ(ReadInfo(huge, &later.known, &info), TESMORA_OK);
    // A field this version does not know, set: refused rather than ignored.
    later.more[5] = 1;
    EXPECT_EQ(ReadInfo(huge, &later.known, &info), TESMORA_ERR_ARGUMENT);

    // A caller of 1.0's header, its struct in a block of 1.0's size alone (a
    // read past it is the sanitizers' to catch): the limits it names hold, the
    // later ones take their defaults.
    std::vector<uint8_t> block(TESMORA_OPTIONS_SIZE_1_0, 0);
    {
        tesmora_options named{};
        named.struct_size = TESMORA_OPTIONS_SIZE_1_0;
        named.judge = TESMORA_JUDGE_PICTURE;
        named.max_width = named.max_height = named.max_pixels = TESMORA_NO_LIMIT;
        // Filled in as a full struct, then just the first TESMORA_OPTIONS_SIZE_1_0 bytes are
        // copied. max_unreached_bytes lies beyond them, so no value for it reaches the library and
        // its default has to apply.
        std::memcpy(block.data(), &named, block.size());
    }
    const auto* older = reinterpret_cast<const tesmora_options*>(block.data());
    info = NewInfo();
    // Width, height and pixels are lifted by the old struct, which leaves the unreached limit as
    // the first one to refuse.
    EXPECT_EQ(ReadInfo(huge, older, &info), TESMORA_ERR_LIMIT);
    EXPECT_EQ(info.limit, static_cast<uint32_t>(TESMORA_LIMIT_UNREACHED));
    EXPECT_EQ(info.limit_value, TESMORA_DEFAULT_MAX_UNREACHED_BYTES);
    EXPECT_EQ(info.complete, -1);  // the judge it named
    // The old struct also works for decode: this picture misses 15 pixel bytes, far below the
    // default of 67108864, so the default lets it through.
    Bytes cut = CutPicture();
    Bytes pixels(kWidth * kHeight, 0xAB);
    EXPECT_EQ(tesmora_decode(cut.data(), cut.size(), older, TESMORA_FORMAT_INDEX8, 0, 0, pixels.data(), pixels.size(),
                             nullptr),
              TESMORA_OK);

    const Bytes file = Picture();
    struct Case {
        const char* name;
        // Changes one thing in options that are otherwise valid, so a refusal can come from
        // nothing else.
        void (*edit)(tesmora_options*);
    } refused[] = {
        {"struct_size 0", [](tesmora_options* o) { o->struct_size = 0; }},
        {"below 1.0's", [](tesmora_options* o) { o->struct_size = TESMORA_OPTIONS_SIZE_1_0 - 1; }},
        // Never read behind the struct: its bytes past sizeof are not there.
        {"above the cap", [](tesmora_options* o) { o->struct_size = TESMORA_STRUCT_SIZE_MAX + 1; }},
        {"wild", [](tesmora_options* o) { o->struct_size = 0xFFFFFFFFu; }},
        {"unknown flag", [](tesmora_options* o) { o->flags = 2; }},
        {"unknown placement", [](tesmora_options* o) { o->container = 3; }},
        {"unknown judgement", [](tesmora_options* o) { o->judge = 4; }},
        {"allocate without release", [](tesmora_options* o) { o->allocate = &CountingAllocator::Allocate; }},
    };
    for (const Case& c : refused) {
        // On the heap, its own size: ASan sees any byte read past it.
        std::vector<tesmora_options> one(1, NewOptions());
        tesmora_options& o = one[0];
        c.edit(&o);
        info = NewInfo();
        EXPECT_EQ(ReadInfo(file, &o, &info), TESMORA_ERR_ARGUMENT) << c.name;
        Bytes out(kWidth * kHeight);
        // decode has to refuse the same structs as read_info. The buffer has the right size, which
        // rules it out as the cause.
        EXPECT_EQ(tesmora_decode(file.data(), file.size(), &o, TESMORA_FORMAT_INDEX8, 0, 0, out.data(), out.size(), nullptr),
                  TESMORA_ERR_ARGUMENT)
            << c.name;
    }
}

// Each row breaks one limit, either a default or one set a single unit below what the picture
// needs. It then checks the status, which limit is named, both numbers and the finished sentence.
// The last row sets all four limits to exactly what the picture needs and expects success: a limit
// is the largest value allowed.
TEST(LibraryLimits, EachLimitWithItsNumbersAndSentence) {
    struct Case {
        const char* name;
        Bytes file;
        uint64_t maxWidth, maxHeight, maxPixels, maxOutput;  // 0: the default
        tesmora_format format;
        // 0 means rows with no gap. With a stride, the last row counts only its own pixels:
        // 1100000 * 999 + 1000 * 4 = 1098904000 bytes for the "output bytes" row.
        size_t stride;
        tesmora_limit limit;
        // value is the limit that applied, needed is what the picture asks for. Both are 0 when
        // nothing was refused.
        uint64_t value, needed;
        std::string text;
    } cases[] = {
        {"width", TinyFileWithLargePicture(40000, 1), 0, 0, 0, 0, TESMORA_FORMAT_INDEX8, 0, TESMORA_LIMIT_WIDTH,
         32768, 40000, "too large: width 40000 is above the limit of 32768"},
        {"height", TinyFileWithLargePicture(1, 40000), 0, 0, 0, 0, TESMORA_FORMAT_INDEX8, 0, TESMORA_LIMIT_HEIGHT,
         32768, 40000, "too large: height 40000 is above the limit of 32768"},
        {"pixels", TinyFileWithLargePicture(20000, 10000), 0, 0, 0, 0, TESMORA_FORMAT_INDEX8, 0, TESMORA_LIMIT_PIXELS,
         178956970, 200000000, "too large: 20000 x 10000 is 200000000 pixels, above the limit of 178956970"},
        // Only a stride takes a picture within the pixel limit past 1 GiB.
        {"output bytes", TinyFileWithLargePicture(1000, 1000), 0, 0, 0, 0, TESMORA_FORMAT_RGBA8, 1100000,
         TESMORA_LIMIT_OUTPUT_BYTES, 1073741824, 1100000ull * 999 + 4000,
         "too large: 1000 x 1000 decodes to 1098904000 bytes, above the limit of 1073741824"},
        {"width, one below", Picture(), 6, 0, 0, 0, TESMORA_FORMAT_INDEX8, 0, TESMORA_LIMIT_WIDTH, 6, 7,
         "too large: width 7 is above the limit of 6"},
        {"height, one below", Picture(), 0, 4, 0, 0, TESMORA_FORMAT_INDEX8, 0, TESMORA_LIMIT_HEIGHT, 4, 5,
         "too large: height 5 is above the limit of 4"},
        {"pixels, one below", Picture(), 0, 0, 34, 0, TESMORA_FORMAT_INDEX8, 0, TESMORA_LIMIT_PIXELS, 34, 35,
         "too large: 7 x 5 is 35 pixels, above the limit of 34"},
        {"output, one below", Picture(), 0, 0, 0, 139, TESMORA_FORMAT_RGBA8, 0, TESMORA_LIMIT_OUTPUT_BYTES, 139, 140,
         "too large: 7 x 5 decodes to 140 bytes, above the limit of 139"},
        {"all at the picture's own", Picture(), 7, 5, 35, 140, TESMORA_FORMAT_RGBA8, 0, TESMORA_LIMIT_NONE, 0, 0,
         "7 x 5, 8 bits per pixel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tesmora_options o = NewOptions();
        o.max_width = c.maxWidth;
        o.max_height = c.maxHeight;
        o.max_pixels = c.maxPixels;
        o.max_output_bytes = c.maxOutput;
        const tesmora_status want = c.limit == TESMORA_LIMIT_NONE ? TESMORA_OK : TESMORA_ERR_LIMIT;
        // read_info knows no format: the output limit is decode's alone.
        tesmora_info info = NewInfo();
        // The output row has to pass here: its 1000 x 1000 picture is within width, height and
        // pixels, and the bytes it decodes to depend on a format and stride that this call is not
        // given.
        EXPECT_EQ(ReadInfo(c.file, &o, &info), c.limit == TESMORA_LIMIT_OUTPUT_BYTES ? TESMORA_OK : want);
        // Asked with no buffer, decode refuses by the limit before the buffer's size.
        Bytes out(140);
        info = NewInfo();
        const tesmora_status status =
            tesmora_decode(c.file.data(), c.file.size(), &o, c.format, 0, c.stride,
                           want == TESMORA_OK ? out.data() : nullptr, want == TESMORA_OK ? out.size() : 0, &info);
        EXPECT_EQ(status, want);
        EXPECT_EQ(info.limit, static_cast<uint32_t>(c.limit));
        EXPECT_EQ(info.limit_value, c.value);
        EXPECT_EQ(info.limit_needed, c.needed);
        EXPECT_EQ(Explain(status, info), c.text);
    }
}

// Lifts the limits one by one and sees the next one refuse, which pins down the order they are
// judged in: width, height, pixels, unreached, and in decode the output bytes. info is used again
// without being reset, so each call has to rewrite its limit fields and leave struct_size usable.
TEST(LibraryLimits, NoLimitLiftsEachOne) {
    // 65535 x 65535 from 200 bytes: over every default but the output bytes.
    const Bytes huge = TinyFileWithLargePicture(65535, 65535, 200);
    tesmora_info info = NewInfo();
    EXPECT_EQ(ReadInfo(huge, nullptr, &info), TESMORA_ERR_LIMIT);
    EXPECT_EQ(info.limit, static_cast<uint32_t>(TESMORA_LIMIT_WIDTH));
    tesmora_options o = NewOptions();
    o.max_width = TESMORA_NO_LIMIT;
    EXPECT_EQ(ReadInfo(huge, &o, &info), TESMORA_ERR_LIMIT);
    EXPECT_EQ(info.limit, static_cast<uint32_t>(TESMORA_LIMIT_HEIGHT));
    o.max_height = TESMORA_NO_LIMIT;
    EXPECT_EQ(ReadInfo(huge, &o, &info), TESMORA_ERR_LIMIT);
    EXPECT_EQ(info.limit, static_cast<uint32_t>(TESMORA_LIMIT_PIXELS));
    EXPECT_EQ(info.limit_needed, 65535ull * 65535);
    o.max_pixels = TESMORA_NO_LIMIT;
    EXPECT_EQ(ReadInfo(huge, &o, &info), TESMORA_ERR_LIMIT);
    EXPECT_EQ(info.limit, static_cast<uint32_t>(TESMORA_LIMIT_UNREACHED));
    o.max_unreached_bytes = TESMORA_NO_LIMIT;
    ASSERT_EQ(ReadInfo(huge, &o, &info), TESMORA_OK);
    // The earlier refusals must leave no trace: success puts the limit back to none.
    EXPECT_EQ(info.limit, static_cast<uint32_t>(TESMORA_LIMIT_NONE));
    EXPECT_EQ(info.complete, 0);
    // 65535 * 65535 = 4294836225, just under 2^32, so the unsigned product does not wrap.
    EXPECT_EQ(info.pixel_bytes, 65535u * 65535u);
    // The 4 GiB it would decode to is over the output limit until that goes too.
    EXPECT_EQ(tesmora_decode(huge.data(), huge.size(), &o, TESMORA_FORMAT_INDEX8, 0, 0, nullptr, 0, &info),
              TESMORA_ERR_LIMIT);
    EXPECT_EQ(info.limit, static_cast<uint32_t>(TESMORA_LIMIT_OUTPUT_BYTES));
    o.max_output_bytes = TESMORA_NO_LIMIT;
    // With every limit lifted the empty buffer is the next obstacle. The test gets this far
    // without ever providing 4 GiB.
    EXPECT_EQ(tesmora_decode(huge.data(), huge.size(), &o, TESMORA_FORMAT_INDEX8, 0, 0, nullptr, 0, &info),
              TESMORA_ERR_BUFFER_SIZE);
}

// Checks the limit on missing pixel bytes under two judgements. ALL counts what the stream gives;
// PICTURE has only an upper bound worked out from the stream's length, so it may accept a picture
// that ALL refuses. Refusals are checked with read_info, then with decode where it is comparable,
// and last in the sentence.
TEST(LibraryLimits, UnreachedPixelBytes) {
    // 7 x 5 whose stream gives 20 of its 35 pixels, 15 unreached.
    const Bytes cut = CutPicture();
    // 9000 x 8000 (72,000,000 pixels, over 64 MiB) from 200 bytes, and 8192 x
    // 8192 (64 MiB exactly) likewise.
    const Bytes bomb = TinyFileWithLargePicture(9000, 8000, 200);
    // 8192 x 8192 is 67108864, the default limit itself. Even if no pixel were reached, the
    // missing bytes could not exceed it, so this size passes under either judgement.
    const Bytes atLimit = TinyFileWithLargePicture(8192, 8192, 200);
    // What each stream really gives, counted with the limit lifted.
    auto reached = [](const Bytes& file) {
        tesmora_options o = NewOptions();
        o.max_unreached_bytes = TESMORA_NO_LIMIT;
        tesmora_info info = NewInfo();
        EXPECT_EQ(ReadInfo(file, &o, &info), TESMORA_OK);
        return uint64_t{info.pixel_bytes_produced};
    };
    // 200 bytes: 186 of stream, ten groups of 144 and 7 matches and a literal
    // at most, 1567 bytes, of which 781 are the head.
    const uint64_t mostOf200 = 1567 - 781;
    struct Case {
        const char* name;
        // A pointer, because the loop compares it with the address of cut to tell the small
        // picture from the large ones.
        const Bytes* file;
        uint64_t limit;  // 0: the default
        tesmora_judge judge;
        uint64_t needed;  // 0: within the limit
    } cases[] = {
        {"count, one below", &cut, 14, TESMORA_JUDGE_ALL, 15},
        {"count, at the limit", &cut, 15, TESMORA_JUDGE_ALL, 0},
        // The stream's 901 bytes could give far more than the picture: only the count sees the cut.
        {"bound, one below", &cut, 14, TESMORA_JUDGE_PICTURE, 0},
        {"default, count", &bomb, 0, TESMORA_JUDGE_ALL, 72000000 - reached(bomb)},
        {"default, bound", &bomb, 0, TESMORA_JUDGE_PICTURE, 72000000 - mostOf200},
        {"default, at the limit, count", &atLimit, 0, TESMORA_JUDGE_ALL, 0},
        {"default, at the limit, bound", &atLimit, 0, TESMORA_JUDGE_PICTURE, 0},
        {"none", &bomb, TESMORA_NO_LIMIT, TESMORA_JUDGE_ALL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tesmora_options o = NewOptions();
        o.max_unreached_bytes = c.limit;
        o.judge = c.judge;
        // Leaves the unreached limit as the one that can refuse in decode.
        o.max_output_bytes = TESMORA_NO_LIMIT;
        const tesmora_status want = c.needed != 0 ? TESMORA_ERR_LIMIT : TESMORA_OK;
        tesmora_info info = NewInfo();
        ASSERT_EQ(ReadInfo(*c.file, &o, &info), want);
        if (want == TESMORA_OK) {
            EXPECT_EQ(info.limit, static_cast<uint32_t>(TESMORA_LIMIT_NONE));
        } else {
            EXPECT_EQ(info.limit, static_cast<uint32_t>(TESMORA_LIMIT_UNREACHED));
            EXPECT_EQ(info.limit_value, c.limit != 0 ? c.limit : TESMORA_DEFAULT_MAX_UNREACHED_BYTES);
            EXPECT_EQ(info.limit_needed, c.needed);
        }
        // decode counts: it refuses with read_info's numbers before a byte is
        // written, whatever buffer it is given.
        if (c.judge != TESMORA_JUDGE_ALL) continue;
        // The large pictures get an empty buffer: once past the limit they must stop at
        // TESMORA_ERR_BUFFER_SIZE, which shows the limit let them through without allocating 64
        // MiB or more.
        Bytes out(c.file == &cut ? kWidth * kHeight : 0, 0xCD);
        const Bytes before = out;
        tesmora_info decoded = NewInfo();
        const tesmora_status s = tesmora_decode(c.file->data(), c.file->size(), &o, TESMORA_FORMAT_INDEX8, 0, 0,
                                                out.data(), out.size(), &decoded);
        if (want == TESMORA_OK) {
            EXPECT_EQ(s, c.file == &cut ? TESMORA_OK : TESMORA_ERR_BUFFER_SIZE);
            if (c.file == &cut) {
                EXPECT_EQ(decoded.complete, 0);
            }
            continue;
        }
        EXPECT_EQ(s, TESMORA_ERR_LIMIT);
        // This carries weight in the row with limit 14, where the buffer is big enough to be
        // written to; for the large pictures both sides are empty.
        EXPECT_EQ(out, before);
        EXPECT_EQ(decoded.limit, static_cast<uint32_t>(TESMORA_LIMIT_UNREACHED));
        EXPECT_EQ(decoded.limit_needed, info.limit_needed);
    }
    // The sentence names the numbers.
    tesmora_info info = NewInfo();
    // Without options the default judgement counts the stream, so the sentence has to carry the
    // counted number and not the bound.
    ASSERT_EQ(ReadInfo(bomb, nullptr, &info), TESMORA_ERR_LIMIT);
    EXPECT_EQ(Explain(TESMORA_ERR_LIMIT, info),
              "cut: 9000 x 8000 needs 72000000 pixel bytes and the stream cannot reach " +
                  std::to_string(72000000 - reached(bomb)) + " of them, above the limit of 67108864 unreached bytes");
    // A thumbnail costs what its stream holds: the limit is not the scaled decode's.
    Bytes thumb(16 * 16 * 3);
    EXPECT_EQ(tesmora_decode_scaled(bomb.data(), bomb.size(), nullptr, TESMORA_FORMAT_RGB8, 16, 16, 0, thumb.data(),
                                    thumb.size(), &info),
              TESMORA_OK);
}

// The caller's struct_size governs how much of info may be written. Sizes below that of 1.0 or
// above the cap are refused by read_info and by decode; a size between the library's own and the
// cap is accepted and the surplus cleared.
TEST(LibraryInfo, StructSizeTooSmallAndLarger) {
    const Bytes file = Picture();
    for (uint32_t size : {0u, 4u, TESMORA_INFO_SIZE_1_0 - 1, TESMORA_STRUCT_SIZE_MAX + 1, 0xFFFFFFFFu}) {
        // A heap block of exactly one struct, so that a write trusting the larger sizes would run
        // out of it and be seen by ASan.
        std::vector<tesmora_info> one(1);
        tesmora_info& info = one[0];
        info.struct_size = size;
        EXPECT_EQ(ReadInfo(file, nullptr, &info), TESMORA_ERR_ARGUMENT) << size;
        Bytes out(kWidth * kHeight);
        EXPECT_EQ(tesmora_decode(file.data(), file.size(), nullptr, TESMORA_FORMAT_INDEX8, 0, 0, out.data(), out.size(),
                                 &info),
                  TESMORA_ERR_ARGUMENT)
            << size;
    }
    // A later header's larger info: what this version does not know reads 0.
    struct Later {
        tesmora_info known;
        uint8_t more[40];
    };
    Later later;
    // Filled with a pattern and not with zeros; otherwise a tail that was never written would pass
    // for one that was cleared.
    std::memset(&later, 0xEE, sizeof later);
    later.known.struct_size = sizeof later;
    ASSERT_EQ(ReadInfo(file, nullptr, &later.known), TESMORA_OK);
    // The caller's size is kept, not replaced by the library's own, so the same struct can go into
    // the next call.
    EXPECT_EQ(later.known.struct_size, sizeof later);
    EXPECT_EQ(later.known.width, kWidth);
    EXPECT_EQ(Bytes(later.more, later.more + sizeof later.more), Bytes(sizeof later.more, 0));
    // The pattern goes back in so that decode has to clear the tail itself.
    std::memset(later.more, 0xEE, sizeof later.more);
    Bytes out(kWidth * kHeight);
    ASSERT_EQ(tesmora_decode(file.data(), file.size(), nullptr, TESMORA_FORMAT_INDEX8, 0, 0, out.data(), out.size(),
                             &later.known),
              TESMORA_OK);
    EXPECT_EQ(Bytes(later.more, later.more + sizeof later.more), Bytes(sizeof later.more, 0));
}

// A picture with a side of 0 is valid, not an error: it is flagged, decodes to 0 bytes and counts
// as complete, because no pixel is missing from it.
TEST(LibraryInfo, EmptyPictureIsFlagged) {
    struct Case {
        uint32_t width, height;
        bool empty;
    } cases[] = {{0, 0, true}, {0, 9, true}, {9, 0, true}, {1, 1, false}, {kWidth, kHeight, false}};
    for (const Case& c : cases) {
        const Bytes file = fixtures::PackAsLiterals(
            fixtures::MakeGrpImage(c.width, c.height, fixtures::TestPalette(), fixtures::TestPixels(c.width, c.height)));
        tesmora_info info = NewInfo();
        ASSERT_EQ(ReadInfo(file, nullptr, &info), TESMORA_OK);
        EXPECT_EQ((info.flags & TESMORA_INFO_EMPTY) != 0, c.empty) << c.width << "x" << c.height;
        EXPECT_EQ(info.complete, 1);
        // A value neither kind of picture gives, so a size that was never written fails for the
        // empty ones.
        size_t size = 99;
        EXPECT_EQ(tesmora_decoded_size(&info, TESMORA_FORMAT_RGBA8, 0, &size), TESMORA_OK);
        EXPECT_EQ(size == 0, c.empty);
    }
}

TEST(LibraryInfo, VersionNumberAndStatusNames) {
    EXPECT_EQ(tesmora_version_number(), static_cast<uint32_t>(TESMORA_VERSION_NUMBER));
    // Two decimal digits each for minor and patch: 1.2.3 would be 10203. Comparing the numbers
    // orders the versions as long as both stay below 100.
    EXPECT_EQ(TESMORA_VERSION_NUMBER,
              TESMORA_VERSION_MAJOR * 10000 + TESMORA_VERSION_MINOR * 100 + TESMORA_VERSION_PATCH);
    EXPECT_EQ(std::to_string(TESMORA_VERSION_MAJOR) + "." + std::to_string(TESMORA_VERSION_MINOR) + "." +
                  std::to_string(TESMORA_VERSION_PATCH),
              tesmora_version());
    // Bindings mirror the enum by these names: each spelled as the header does.
    const struct {
        tesmora_status status;
        const char* name;
    } names[] = {
        {TESMORA_OK, "OK"},
        {TESMORA_ERR_NO_CONTAINER, "ERR_NO_CONTAINER"},
        {TESMORA_ERR_NOT_GRP, "ERR_NOT_GRP"},
        {TESMORA_ERR_IMAGE_TOO_SHORT, "ERR_IMAGE_TOO_SHORT"},
        {TESMORA_ERR_HEAD_CUT, "ERR_HEAD_CUT"},
        {TESMORA_ERR_DEPTH, "ERR_DEPTH"},
        {TESMORA_ERR_DIMENSIONS, "ERR_DIMENSIONS"},
        {TESMORA_ERR_SIZE_OVERFLOW, "ERR_SIZE_OVERFLOW"},
        {TESMORA_ERR_PIXELS_EXCEED, "ERR_PIXELS_EXCEED"},
        {TESMORA_ERR_NO_MEMORY, "ERR_NO_MEMORY"},
        {TESMORA_ERR_ARGUMENT, "ERR_ARGUMENT"},
        {TESMORA_ERR_STRIDE, "ERR_STRIDE"},
        {TESMORA_ERR_BUFFER_SIZE, "ERR_BUFFER_SIZE"},
        {TESMORA_ERR_TOO_LARGE, "ERR_TOO_LARGE"},
        {TESMORA_ERR_LIMIT, "ERR_LIMIT"},
        {TESMORA_ERR_COLOURS, "ERR_COLOURS"},
        {TESMORA_ERR_TRANSPARENT, "ERR_TRANSPARENT"},
    };
    // Ends at 17, one for each row, which is the value after the last one listed.
    int known = 0;
    for (const auto& n : names) {
        ASSERT_NE(tesmora_status_name(n.status), nullptr) << n.name;
        EXPECT_STREQ(tesmora_status_name(n.status), n.name);
        ++known;
    }
    // The first value past the table is one this version does not know.
    EXPECT_EQ(tesmora_status_name(static_cast<tesmora_status>(known)), nullptr);
    EXPECT_EQ(tesmora_status_name(static_cast<tesmora_status>(-1)), nullptr);
}

// Three behaviours that once had no test of their own.
TEST(LibraryInfo, DepthByteIsSigned) {
    // 136 does not fit a signed byte and reads as 136 - 256 = -120. The number must reach info
    // although the depth is refused, since the sentence quotes it.
    const Bytes file = fixtures::PackAsLiterals(fixtures::MakeGrpImage(4, 3, 136));
    tesmora_info info = NewInfo();
    ASSERT_EQ(ReadInfo(file, nullptr, &info), TESMORA_ERR_DEPTH);
    EXPECT_EQ(info.depth, -120);
    EXPECT_EQ(Explain(TESMORA_ERR_DEPTH, info), "unsupported depth: -120 bits per pixel (only 8-bit images are read)");
}

// Sizes that cannot be worked with must still be reported as the head gives them, while the byte
// counts derived from them stay 0, so no caller takes a wrapped product for a size. A side of
// 0x80000000 already fails as a dimension; the others fail when multiplied: 65535 x 65537 is
// 4294967295, and a single byte of padding in each row makes it 4295032832, past 2^32.
TEST(LibraryInfo, NoPixelCountAfterASizeError) {
    struct Case {
        uint32_t width, height;
        tesmora_status status;
    } cases[] = {
        {0x80000000u, 1, TESMORA_ERR_DIMENSIONS},
        {1, 0x80000000u, TESMORA_ERR_DIMENSIONS},
        // width x height fits 32 bits (2^32 - 1), the padded rows do not.
        {65535, 65537, TESMORA_ERR_SIZE_OVERFLOW},
        {0x7FFFFFFFu, 3, TESMORA_ERR_SIZE_OVERFLOW},
    };
    for (const Case& c : cases) {
        // No pixels are supplied: the head alone has to bring the error about, before a missing
        // pixel could matter.
        const Bytes file = fixtures::PackAsLiterals(fixtures::MakeGrpImage(c.width, c.height, fixtures::TestPalette(), {}));
        tesmora_info info = NewInfo();
        EXPECT_EQ(ReadInfo(file, nullptr, &info), c.status) << c.width << "x" << c.height;
        EXPECT_EQ(info.pixel_bytes, 0u);
        EXPECT_EQ(info.pixel_bytes_held, 0u);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
    }
}

TEST(LibraryInfo, CountStopsAtThePictureMidMatch) {
    // The last token is a match of 18 of which the picture takes 5: the
    // stream gives more than the picture needs, and the count says exactly all.
    const Bytes img = fixtures::MakeGrpImage(kWidth, kHeight);
    Bytes stream = fixtures::StoreAsLiterals(img.data(), img.size() - 5);  // 816 - 5 = 811 bytes: 101 groups + 3
    // The final group is a flag byte and three literals. The next line finds that flag byte by
    // counting four back from the end, so the test stops here if the layout differs.
    ASSERT_EQ(stream.size() % 9, 4u);
    // Bits are used from the lowest up: 0 to 2 set are the three literals, and bit 3 clear makes
    // the next two bytes a match.
    stream[stream.size() - 4] = 0x07;  // three literals, then a match
    stream.push_back(0x00);            // the match copies from cell 0
    // The low four bits hold the length less 3, so 15 gives 18; the high four bits extend the
    // position, which stays 0.
    stream.push_back(0x0F);            // length 18
    // The flag bits left over are clear as well, so these four bytes would be read as two more
    // matches by a count that did not stop.
    stream.insert(stream.end(), {0xFF, 1, 2, 3});  // and more that nothing needs
    const Bytes file = fixtures::MakeSzdd(static_cast<uint32_t>(img.size()), stream);
    tesmora_info info = NewInfo();
    ASSERT_EQ(ReadInfo(file, nullptr, &info), TESMORA_OK);
    // The stream reaches 811 + 18 = 829 bytes, 48 of them past the head. The count must be held to
    // the 35 pixels and not report 48.
    EXPECT_EQ(info.pixel_bytes_produced, kWidth * kHeight);
    EXPECT_EQ(info.complete, 1);
}

}  // namespace

// A size learnt from another format's header, judged by the same limits and in the same order as a file's head.
TEST(LibraryOptions, CheckLimitsOfASizeFromElsewhere) {
    struct Case {
        // 64-bit, since another format may state sizes that 32 bits cannot hold; a limit of 0
        // means the default here too.
        uint64_t width, height, maxWidth, maxHeight, maxPixels;
        tesmora_status status;
        uint32_t limit;
        uint64_t needed;
    };
    // The default pixel limit of 178956970 lies between 13377 x 13377 = 178944129 and 13378 x
    // 13378 = 178970884. In the last row 2^33 x 2^33 is 2^66, which 64 bits cannot hold: the
    // needed number must stop at UINT64_MAX, where a wrapped product would be 0 and pass.
    const Case cases[] = {
        {317, 203, 0, 0, 0, TESMORA_OK, TESMORA_LIMIT_NONE, 0},
        {32768, 5461, 0, 0, 0, TESMORA_OK, TESMORA_LIMIT_NONE, 0},
        {13378, 13378, 0, 0, 0, TESMORA_ERR_LIMIT, TESMORA_LIMIT_PIXELS, 13378ull * 13378},
        {32769, 1, 0, 0, 0, TESMORA_ERR_LIMIT, TESMORA_LIMIT_WIDTH, 32769},
        {40000, 40000, 0, 0, 0, TESMORA_ERR_LIMIT, TESMORA_LIMIT_WIDTH, 40000},  // width first
        {1, 32769, 0, 0, 0, TESMORA_ERR_LIMIT, TESMORA_LIMIT_HEIGHT, 32769},
        {100, 100, 0, 0, 10000, TESMORA_OK, TESMORA_LIMIT_NONE, 0},  // at the limit is within it
        {100, 101, 0, 0, 10000, TESMORA_ERR_LIMIT, TESMORA_LIMIT_PIXELS, 10100},
        {1ull << 40, 1ull << 40, TESMORA_NO_LIMIT, TESMORA_NO_LIMIT, TESMORA_NO_LIMIT, TESMORA_OK, 0, 0},
        {1ull << 33, 1ull << 33, TESMORA_NO_LIMIT, TESMORA_NO_LIMIT, 0, TESMORA_ERR_LIMIT, TESMORA_LIMIT_PIXELS,
         UINT64_MAX},
    };
    for (const Case& c : cases) {
        tesmora_options o{};
        o.struct_size = sizeof o;
        o.max_width = c.maxWidth;
        o.max_height = c.maxHeight;
        o.max_pixels = c.maxPixels;
        tesmora_info info{};
        info.struct_size = sizeof info;
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(tesmora_check_limits(c.width, c.height, &o, &info), c.status) << name;
        EXPECT_EQ(info.limit, c.limit) << name;
        if (c.status == TESMORA_ERR_LIMIT) {
            EXPECT_EQ(info.limit_needed, c.needed) << name;
        }
        // info holds the width in 32 bits, so a larger one is reported as the largest value and
        // not cut to its low bits: 2^40 reads as 4294967295, not 0.
        EXPECT_EQ(info.width, c.width > UINT32_MAX ? UINT32_MAX : c.width) << name;
    }
    tesmora_info info{};
    info.struct_size = sizeof info;
    EXPECT_EQ(tesmora_check_limits(1, 1, nullptr, &info), TESMORA_OK);
    // Options may be left out, info may not.
    EXPECT_EQ(tesmora_check_limits(1, 1, nullptr, nullptr), TESMORA_ERR_ARGUMENT);
}
