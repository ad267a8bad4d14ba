// The exports on the standard table of files, in both modes, and the rules
// that a table does not show well.
#include <gtest/gtest.h>

#include <cstring>

#include "testing/grp_fixtures.h"
#include "tests/native_api.h"
#include "platform/seams.h"
#include "tests/temp_files.h"

namespace {

using fixtures::Bytes;

std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// Every call leaves the heaps as it found them, but for blocks handed over.
class Exports : public ::testing::Test {
protected:
    void SetUp() override {
        local_ = seams::LiveLocalBlocks();
        module_ = seams::LiveModuleHeapBlocks();
    }
    void TearDown() override {
        EXPECT_EQ(seams::LiveLocalBlocks(), local_);
        EXPECT_EQ(seams::LiveModuleHeapBlocks(), module_);
    }
    TempDir dir_;
    int local_ = 0;
    int module_ = 0;
};

constexpr fixtures::NameForm kBothForms[] = {fixtures::NameForm::kAnsi, fixtures::NameForm::kWide};

TEST_F(Exports, StandardCasesInBothModes) {
    for (fixtures::NameForm form : kBothForms) {
        for (const fixtures::FileCase& c : fixtures::StandardCases()) {
            std::vector<std::string> failures = fixtures::CheckCase(NativeApi(), c, dir_.Path("case.grp"), form);
            EXPECT_TRUE(failures.empty()) << Join(failures);
        }
    }
}

TEST_F(Exports, CallOptions) {
    for (fixtures::NameForm form : kBothForms) {
        std::vector<std::string> failures = fixtures::CheckCallOptions(NativeApi(), dir_.Path(""), form);
        EXPECT_TRUE(failures.empty()) << Join(failures);
    }
}

TEST_F(Exports, NamesOutsideEveryCodePageOpenOnlyThroughW) {
    std::vector<std::string> failures = fixtures::CheckUnicodeNames(NativeApi(), dir_.Path(""));
    EXPECT_TRUE(failures.empty()) << Join(failures);
}

TEST_F(Exports, IsSupportedLooksOnlyAtTheLettersBehindTheFirstSignature) {
    auto head = [](std::initializer_list<std::pair<size_t, std::string>> parts) {
        Bytes h(2048, 'x');  // no zero byte unless a case puts one
        for (const auto& [at, text] : parts) std::memcpy(h.data() + at, text.data(), text.size());
        return h;
    };
    struct Case {
        const char* name;
        Bytes head;
        int expected;
    } cases[] = {
        {"signature at 100", head({{100, "SZDD"}, {115, "GRP"}}), 1},
        {"lower-case letters", head({{100, "SZDD"}, {115, "grp"}}), 0},
        {"only the second signature has GRP", head({{0, "SZDD"}, {200, "SZDD"}, {215, "GRP"}}), 0},
        {"zero byte first", head({{0, std::string(1, '\0')}, {10, "SZDD"}, {25, "GRP"}}), 0},
        {"letters would lie past the head", head({{2040, "SZDD"}}), 0},
        {"letters end at the head's last byte", head({{2030, "SZDD"}, {2045, "GRP"}}), 1},
    };
    for (const Case& c : cases) {
        // The head is placed against the end of its allocation: an over-read shows.
        Bytes* copy = new Bytes(c.head);
        EXPECT_EQ(IsSupported("", reinterpret_cast<ULONG_PTR>(copy->data())), c.expected) << c.name;
        EXPECT_EQ(IsSupportedW(u"", reinterpret_cast<ULONG_PTR>(copy->data())), c.expected) << c.name;
        EXPECT_EQ(*copy, c.head) << c.name;
        delete copy;
    }
}

TEST_F(Exports, MemoryModeReadsNoFurtherThanLen) {
    // With the container cut at `len`, reading past it would find the rest.
    Bytes file = fixtures::PackAsLiterals(fixtures::MakeGrpImage(4, 3));
    Bytes* cut = new Bytes(file.begin(), file.begin() + 900);
    uint8_t record[32];
    EXPECT_EQ(GetPictureInfo(reinterpret_cast<const char*>(cut->data()), 900, 1,
                             reinterpret_cast<PictureInfo*>(record)), 0);
    HLOCAL info = nullptr, pixels = nullptr;
    // 900 bytes hold the head and none of the pixels... but the count is
    // checked against the expanded length, and the missing pixels are zero.
    EXPECT_EQ(GetPicture(reinterpret_cast<const char*>(cut->data()), 900, 1, &info, &pixels, nullptr, 0), 0);
    if (info) LocalFree(info);
    if (pixels) LocalFree(pixels);
    // A len that ends inside the header.
    EXPECT_EQ(GetPicture(reinterpret_cast<const char*>(cut->data()), 13, 1, &info, &pixels, nullptr, 0), 8);
    EXPECT_EQ(GetPicture(reinterpret_cast<const char*>(cut->data()), 0, 1, &info, &pixels, nullptr, 0), 8);
    EXPECT_EQ(GetPicture(reinterpret_cast<const char*>(cut->data()), -3, 1, &info, &pixels, nullptr, 0), 8);
    delete cut;
}

TEST_F(Exports, ImagesDibReadersCannotTakeAreDeclined) {
    // Sizes beyond what a DIB header can say, or beyond 32 bits.
    struct Case {
        const char* name;
        uint32_t width, height, expandedLength;
        int expected;
    } cases[] = {
        {"width 2^31", 0x80000000u, 1, 2000, 8},
        {"height 2^31", 1, 0x80000000u, 2000, 8},
        {"width x height overflows", 0x10000, 0x10000, 2000, 8},
        {"zero width", 0, 7, 781, 0},
        {"zero height", 7, 0, 781, 0},
    };
    for (const Case& c : cases) {
        Bytes img = fixtures::MakeGrpImage(c.width, c.height, fixtures::TestPalette(), {});
        Bytes file = fixtures::MakeSzdd(c.expandedLength, fixtures::StoreAsLiterals(img.data(), img.size()));
        HLOCAL info = nullptr, pixels = nullptr;
        EXPECT_EQ(GetPicture(reinterpret_cast<const char*>(file.data()), static_cast<LONG_PTR>(file.size()), 1,
                             &info, &pixels, nullptr, 0),
                  c.expected)
            << c.name;
        if (info) LocalFree(info);
        if (pixels) LocalFree(pixels);
    }
}

TEST_F(Exports, ExpandedLengthWithoutRoomForItsTerminatorIsNoMemory) {
    Bytes img = fixtures::MakeGrpImage(4, 3);
    Bytes file = fixtures::MakeSzdd(0xFFFFFFFFu, fixtures::StoreAsLiterals(img.data(), img.size()));
    HLOCAL info = nullptr, pixels = nullptr;
    EXPECT_EQ(GetPicture(reinterpret_cast<const char*>(file.data()), static_cast<LONG_PTR>(file.size()), 1,
                         &info, &pixels, nullptr, 0),
              4);
    EXPECT_EQ(info, nullptr);
}

}  // namespace
