// Hostile headers, sizes and lengths through the exports, in both modes, each
// with its result pinned. Memory-mode bytes sit in a block of exactly `len`
// bytes, so any over-read shows under ASan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "host/exports.h"
#include "testing/grp_fixtures.h"
#include "platform/seams.h"
#include "tests/temp_files.h"
#include "testing/reference_lzss.h"
#include "testing/tiny_files.h"

namespace {

using fixtures::Bytes;

// A container whose expansion is a whole head (no pixels) with these sizes.
Bytes HeadOnly(uint32_t width, uint32_t height, uint32_t expandedLength) {
    Bytes img = fixtures::MakeGrpImage(width, height, fixtures::TestPalette(), {});
    return fixtures::MakeSzdd(expandedLength, fixtures::StoreAsLiterals(img.data(), img.size()));
}

Bytes WithLength(Bytes file, uint32_t expandedLength) {
    for (int i = 0; i < 4; ++i) file[10 + i] = static_cast<uint8_t>(expandedLength >> (8 * i));
    return file;
}

// Literals up to and including the first pixel, then one match repeating it
// three times: the match's two bytes are the last two of the file.
Bytes FourSamePixelsWithAMatch() {
    Bytes img = fixtures::MakeGrpImage(4, 1, fixtures::TestPalette(), {5});
    Bytes stream = fixtures::StoreAsLiterals(img.data(), img.size());  // 782 literals, 98 groups
    // Token 783 is bit 6 of the last flag byte, left clear: a match.
    const unsigned source = (0xFF0 + 781) & 0xFFF;  // the cell that holds the first pixel
    stream.push_back(static_cast<uint8_t>(source & 0xFF));
    stream.push_back(static_cast<uint8_t>(((source >> 4) & 0xF0) | 0));  // length 3
    const size_t lastFlag = (782 - 1) / 8 * 9;
    stream[lastFlag] = 0x3F;  // six literals, then the match
    return fixtures::MakeSzdd(785, stream);
}

Bytes TinyFileWithTallPicture(uint32_t height) { return TinyFileWithLargePicture(1, height); }

struct Outcome {
    int picture;
    int info;
    int supported;
};

struct Case {
    const char* name;
    Bytes bytes;
    LONG_PTR len;  // memory mode; -1 for all of `bytes`
    Outcome memory;
    Outcome file;  // the whole of `bytes` as a file
};

class HostileInput : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(seams::LiveLocalBlocks(), 0);
        EXPECT_EQ(seams::LiveModuleHeapBlocks(), 0);
        EXPECT_EQ(seams::OpenFileHandles(), 0);
    }

    // The three answers, with the host's bytes in an exact-size block.
    static Outcome InMemory(const Bytes& bytes, LONG_PTR len, Bytes* pixels_ret = nullptr) {
        const size_t held = len > 0 ? static_cast<size_t>(len) : 0;
        std::unique_ptr<uint8_t[]> exact(new uint8_t[held ? held : 1]);
        std::copy_n(bytes.begin(), held, exact.get());
        const char* buf = reinterpret_cast<const char*>(exact.get());
        Outcome o;
        o.picture = Picture(buf, len, 1, pixels_ret);
        uint8_t record[64];
        o.info = GetPictureInfo(buf, len, 1, reinterpret_cast<PictureInfo*>(record));
        // A host hands IsSupported the file's first 2048 bytes, whatever `len` is.
        Bytes head(2048, 0);
        std::copy_n(bytes.begin(), bytes.size() < 2048 ? bytes.size() : 2048, head.begin());
        std::unique_ptr<uint8_t[]> exactHead(new uint8_t[2048]);
        std::memcpy(exactHead.get(), head.data(), 2048);
        o.supported = IsSupported("", reinterpret_cast<ULONG_PTR>(exactHead.get()));
        return o;
    }

    Outcome InFile(const Bytes& bytes) {
        const std::string path = dir_.Write("hostile.grp", bytes);
        Outcome o;
        o.picture = Picture(path.c_str(), 0, 0, nullptr);
        uint8_t record[64];
        o.info = GetPictureInfo(path.c_str(), 0, 0, reinterpret_cast<PictureInfo*>(record));
        o.supported = IsSupported(path.c_str(), 0);
        return o;
    }

    static int Picture(const char* buf, LONG_PTR len, unsigned flag, Bytes* pixels_ret) {
        HLOCAL info = nullptr, pixels = nullptr;
        int r = GetPicture(buf, len, flag, &info, &pixels, nullptr, 0);
        if (r == 0) {
            if (pixels_ret) {
                const auto* p = static_cast<const uint8_t*>(pixels);
                pixels_ret->assign(p, p + LocalSize(pixels));
            }
            LocalFree(info);
            LocalFree(pixels);
        }
        return r;
    }

    TempDir dir_;
};

TEST_F(HostileInput, ResultsArePinned) {
    const Bytes picture = fixtures::PackAsLiterals(fixtures::MakeGrpImage(8, 4));
    const Bytes match = FourSamePixelsWithAMatch();
    const LONG_PTR all = -1;
    // {GetPicture, GetPictureInfo, IsSupported}
    const Case cases[] = {
        // The head is within the first 2048 bytes, whatever the length field says.
        {"expanded length 0", WithLength(picture, 0), all, {8, 0, 1}, {8, 0, 1}},
        {"expanded length 780", WithLength(picture, 780), all, {8, 0, 1}, {8, 0, 1}},
        {"expanded length 781, no pixels", HeadOnly(0, 0, 781), all, {0, 0, 1}, {0, 0, 1}},
        // No 32-bit process gets a block of 4 GiB.
        {"expanded length 0xFFFFFFFE", WithLength(picture, 0xFFFFFFFEu), all, {4, 0, 1}, {4, 0, 1}},
        {"expanded length 0xFFFFFFFF", WithLength(picture, 0xFFFFFFFFu), all, {4, 0, 1}, {4, 0, 1}},
        {"width x height overflows", HeadOnly(0x10000, 0x10000, 2000), all, {8, 0, 1}, {8, 0, 1}},
        {"stride x height overflows", HeadOnly(0x3FFFFFFF, 4, 0x10000), all, {8, 0, 1}, {8, 0, 1}},
        {"width rounds up past 32 bits", HeadOnly(0xFFFFFFFDu, 1, 2000), all, {8, 0, 1}, {8, 0, 1}},
        {"width 2^31", HeadOnly(0x80000000u, 1, 2000), all, {8, 0, 1}, {8, 0, 1}},
        {"height 2^31", HeadOnly(1, 0x80000000u, 2000), all, {8, 0, 1}, {8, 0, 1}},
        {"width 2^31 - 1 fits no file", HeadOnly(0x7FFFFFFF, 1, 2000), all, {8, 0, 1}, {8, 0, 1}},
        {"zero width", HeadOnly(0, 7, 781), all, {0, 0, 1}, {0, 0, 1}},
        {"zero height", HeadOnly(7, 0, 781), all, {0, 0, 1}, {0, 0, 1}},
        // Once looped two billion times over empty rows.
        {"zero width, 2^31 - 1 rows", HeadOnly(0, 0x7FFFFFFF, 781), all, {0, 0, 1}, {0, 0, 1}},
        {"0-byte file", {}, all, {8, 8, 0}, {8, 8, 0}},
        {"1-byte file", {'S'}, all, {8, 8, 0}, {8, 8, 0}},
        {"13-byte file", Bytes(picture.begin(), picture.begin() + 13), all, {8, 8, 0}, {8, 8, 0}},
        {"14-byte file", Bytes(picture.begin(), picture.begin() + 14), all, {8, 8, 0}, {8, 8, 0}},
        {"len ends inside the header", picture, 10, {8, 8, 1}, {0, 0, 1}},
        {"len ends inside the head's stream", picture, 14 + 500, {8, 8, 1}, {0, 0, 1}},
        {"len ends inside the pixels", picture, static_cast<LONG_PTR>(picture.size()) - 5, {0, 0, 1}, {0, 0, 1}},
        {"len ends between the two bytes of a match", match, static_cast<LONG_PTR>(match.size()) - 1,
         {0, 0, 1}, {0, 0, 1}},
        {"negative len", picture, -5, {8, 8, 1}, {0, 0, 1}},
        // Granted natively and in 64-bit processes; only the reached rows are written.
        {"903 bytes declaring a 2 GiB picture", HugePictureIn903Bytes(), all, {0, 0, 1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        const LONG_PTR len = c.len == all ? static_cast<LONG_PTR>(c.bytes.size()) : c.len;
        const Outcome m = InMemory(c.bytes, len);
        EXPECT_EQ(m.picture, c.memory.picture) << c.name << " [memory] GetPicture";
        EXPECT_EQ(m.info, c.memory.info) << c.name << " [memory] GetPictureInfo";
        EXPECT_EQ(m.supported, c.memory.supported) << c.name << " [memory] IsSupported";
        const Outcome f = InFile(c.bytes);
        EXPECT_EQ(f.picture, c.file.picture) << c.name << " [file] GetPicture";
        EXPECT_EQ(f.info, c.file.info) << c.name << " [file] GetPictureInfo";
        EXPECT_EQ(f.supported, c.file.supported) << c.name << " [file] IsSupported";
    }
}

TEST_F(HostileInput, MatchCutBetweenItsBytesProducesNothingOfIt) {
    const Bytes match = FourSamePixelsWithAMatch();
    Bytes whole, cut;
    ASSERT_EQ(InMemory(match, static_cast<LONG_PTR>(match.size()), &whole).picture, 0);
    ASSERT_EQ(InMemory(match, static_cast<LONG_PTR>(match.size()) - 1, &cut).picture, 0);
    EXPECT_EQ(whole, (Bytes{5, 5, 5, 5}));
    EXPECT_EQ(cut, (Bytes{5, 0, 0, 0}));
}

TEST_F(HostileInput, AFileOf119BytesReachesAPixelBlockFourTimesItsPixels) {
    const uint32_t height = 100000;
    const Bytes file = TinyFileWithTallPicture(height);
    EXPECT_EQ(file.size(), 119u);
    HLOCAL info = nullptr, pixels = nullptr;
    ASSERT_EQ(GetPicture(reinterpret_cast<const char*>(file.data()), static_cast<LONG_PTR>(file.size()), 1,
                         &info, &pixels, nullptr, 0),
              0);
    EXPECT_EQ(LocalSize(pixels), 4u * height);  // rows of one pixel padded to 4 bytes
    LocalFree(info);
    LocalFree(pixels);
}

TEST_F(HostileInput, AHugePictureFromAFewBytesCostsOnlyTheRowsItsStreamReaches) {
    const Bytes file = HugePictureIn903Bytes();
    ASSERT_EQ(file.size(), 903u);
    // What the stream reaches: the head, then a little under 144 pixels per 17 bytes.
    Bytes expanded(781 + 8192, 0);
    const size_t reached = ReferenceLzssExpand(file.data() + 14, file.size() - 14, expanded.data(),
                                               expanded.size()) - 781;
    ASSERT_GT(reached, 6000u);
    ASSERT_LT(reached, 8000u);
    const std::string path = dir_.Write("huge.grp", file);
    for (bool memory : {true, false}) {
        HLOCAL info = nullptr, pixels = nullptr;
        ASSERT_EQ(GetPicture(memory ? reinterpret_cast<const char*>(file.data()) : path.c_str(),
                             memory ? static_cast<LONG_PTR>(file.size()) : 0, memory ? 1 : 0, &info, &pixels,
                             nullptr, 0),
                  0);
        ASSERT_EQ(LocalSize(pixels), size_t{kHugeWidth} * kHugeHeight);
        // The two pages of the first picture row's reached pixels, and room for
        // the block's start; not the 2 GiB of zeros a whole-image copy writes.
        EXPECT_LE(seams::TouchedBytes(pixels), 4u * 4096) << (memory ? "memory" : "file");
        // The picture's first row is the block's last.
        const auto* row = static_cast<const uint8_t*>(pixels) + size_t{kHugeWidth} * (kHugeHeight - 1);
        EXPECT_EQ(Bytes(row, row + reached), Bytes(expanded.begin() + 781, expanded.begin() + 781 + reached));
        EXPECT_EQ(Bytes(row + reached, row + reached + 64), Bytes(64, 0));
        LocalFree(info);
        LocalFree(pixels);
    }
}

TEST_F(HostileInput, LocalAllocRefusesWhatA32BitProcessNeverGets) {
    EXPECT_EQ(LocalAlloc(LPTR, seams::kDefaultLocalAllocLimit + 1), nullptr);
    const size_t before = seams::SetLocalAllocLimit(4096);
    EXPECT_EQ(before, seams::kDefaultLocalAllocLimit);
    EXPECT_EQ(LocalAlloc(LPTR, 4097), nullptr);
    HLOCAL block = LocalAlloc(LPTR, 4096);
    EXPECT_NE(block, nullptr);
    LocalFree(block);
    // A picture whose blocks exceed the limit is a memory failure, not a crash.
    const Bytes picture = fixtures::PackAsLiterals(fixtures::MakeGrpImage(64, 64));
    EXPECT_EQ(InMemory(picture, static_cast<LONG_PTR>(picture.size())).picture, 4);
    seams::SetLocalAllocLimit(before);
    EXPECT_EQ(InMemory(picture, static_cast<LONG_PTR>(picture.size())).picture, 0);
}

}  // namespace
