// Each allocation an export makes, failed in turn: the export's failure
// answer, nothing held afterwards, and the host's variables untouched.
#include <gtest/gtest.h>

#include <cstring>

#include "host/exports.h"
#include "testing/grp_fixtures.h"
#include "platform/seams.h"
#include "tests/temp_files.h"

namespace {

using fixtures::Bytes;

// Each export through its ANSI and its W twin, by name and from memory.
constexpr struct {
    bool wide;
    bool memory;
} kCalls[] = {{false, false}, {false, true}, {true, false}, {true, true}};

class AllocationFailure : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = fixtures::PackAsLiterals(fixtures::MakeGrpImage(5, 3));
        path_ = dir_.Write("five.grp", file_);
        widePath_.assign(path_.begin(), path_.end());  // temporary paths are ASCII
    }
    void TearDown() override { seams::FailAllocationAt(0); }

    // How many allocations one successful call makes.
    template <typename Call>
    long CountAllocations(Call call) {
        long before = seams::AllocationCount();
        call();
        return seams::AllocationCount() - before;
    }

    // The export taking a name or bytes, through the ANSI or the W twin.
    int CallGetPicture(bool wide, bool memory, HLOCAL* info, HLOCAL* pixels) {
        const LONG_PTR len = memory ? static_cast<LONG_PTR>(file_.size()) : 0;
        const void* bytes = file_.data();
        if (wide)
            return GetPictureW(memory ? static_cast<const WCHAR*>(bytes) : widePath_.c_str(), len,
                               memory ? 1 : 0, info, pixels, nullptr, 0);
        return GetPicture(memory ? static_cast<const char*>(bytes) : path_.c_str(), len, memory ? 1 : 0,
                          info, pixels, nullptr, 0);
    }
    int CallGetPictureInfo(bool wide, bool memory, uint8_t* record) {
        const LONG_PTR len = memory ? static_cast<LONG_PTR>(file_.size()) : 0;
        const void* bytes = file_.data();
        auto* info = reinterpret_cast<PictureInfo*>(record);
        if (wide)
            return GetPictureInfoW(memory ? static_cast<const WCHAR*>(bytes) : widePath_.c_str(), len,
                                   memory ? 1 : 0, info);
        return GetPictureInfo(memory ? static_cast<const char*>(bytes) : path_.c_str(), len, memory ? 1 : 0,
                              info);
    }

    TempDir dir_;
    Bytes file_;
    std::string path_;
    std::u16string widePath_;
};

TEST_F(AllocationFailure, GetPictureGivesFourAndHoldsNothing) {
    const HLOCAL sentinel = reinterpret_cast<HLOCAL>(static_cast<uintptr_t>(0x5151));
    for (const auto& [wide, memory] : kCalls) {
        long made = CountAllocations([&] {
            HLOCAL info, pixels;
            ASSERT_EQ(CallGetPicture(wide, memory, &info, &pixels), 0);
            LocalFree(info);
            LocalFree(pixels);
        });
        // The declared block asked for and given back, the host's two blocks and
        // the expander's window; by name also the file's bytes.
        EXPECT_EQ(made, memory ? 4 : 5);
        for (int n = 1; n <= made; ++n) {
            HLOCAL info = sentinel, pixels = sentinel;
            seams::FailAllocationAt(n);
            EXPECT_EQ(CallGetPicture(wide, memory, &info, &pixels), 4)
                << (wide ? "W, " : "ANSI, ") << (memory ? "memory" : "file") << ", allocation " << n;
            seams::FailAllocationAt(0);
            EXPECT_EQ(info, sentinel);
            EXPECT_EQ(pixels, sentinel);
            EXPECT_EQ(seams::LiveLocalBlocks(), 0);
            EXPECT_EQ(seams::LiveModuleHeapBlocks(), 0);
            EXPECT_EQ(seams::OpenFileHandles(), 0);
        }
    }
}

TEST_F(AllocationFailure, GetPictureInfoGivesFourAndLeavesTheRecord) {
    for (const auto& [wide, memory] : kCalls) {
        uint8_t record[sizeof(PictureInfo)];
        long made = CountAllocations([&] { ASSERT_EQ(CallGetPictureInfo(wide, memory, record), 0); });
        EXPECT_EQ(made, 2);
        for (int n = 1; n <= made; ++n) {
            std::memset(record, 0x3C, sizeof record);
            seams::FailAllocationAt(n);
            EXPECT_EQ(CallGetPictureInfo(wide, memory, record), 4);
            seams::FailAllocationAt(0);
            EXPECT_EQ(Bytes(record, record + sizeof record), Bytes(sizeof record, 0x3C));
            EXPECT_EQ(seams::LiveModuleHeapBlocks(), 0);
            EXPECT_EQ(seams::OpenFileHandles(), 0);
        }
    }
}

TEST_F(AllocationFailure, IsSupportedStillAnswersFromTheHostsHead) {
    Bytes head(2048, 0);
    std::memcpy(head.data(), file_.data(), file_.size());
    seams::FailAllocationAt(1);
    EXPECT_EQ(IsSupported("", reinterpret_cast<ULONG_PTR>(head.data())), 1);
    seams::FailAllocationAt(1);
    // Without a buffer to read into, a named file cannot be judged.
    EXPECT_EQ(IsSupported(path_.c_str(), 0), 0);
    seams::FailAllocationAt(1);
    EXPECT_EQ(IsSupportedW(widePath_.c_str(), 0), 0);
    seams::FailAllocationAt(0);
    EXPECT_EQ(IsSupported(path_.c_str(), 0), 1);
    EXPECT_EQ(IsSupportedW(widePath_.c_str(), 0), 1);
    EXPECT_EQ(seams::LiveModuleHeapBlocks(), 0);
    EXPECT_EQ(seams::OpenFileHandles(), 0);
}

}  // namespace
