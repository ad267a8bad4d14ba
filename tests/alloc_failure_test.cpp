// Each allocation an export makes, failed in turn: the export's failure
// answer, nothing held afterwards, and the host's variables untouched.
#include <gtest/gtest.h>

#include <cstring>

#include "exports.h"
#include "grp_fixtures.h"
#include "seams.h"
#include "temp_files.h"

namespace {

using fixtures::Bytes;

class AllocationFailure : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = fixtures::PackAsLiterals(fixtures::MakeGrpImage(5, 3));
        path_ = dir_.Write("five.grp", file_);
    }
    void TearDown() override { seams::FailAllocationAt(0); }

    // How many allocations one successful call makes.
    template <typename Call>
    long CountAllocations(Call call) {
        long before = seams::AllocationCount();
        call();
        return seams::AllocationCount() - before;
    }

    TempDir dir_;
    Bytes file_;
    std::string path_;
};

TEST_F(AllocationFailure, GetPictureGivesFourAndHoldsNothing) {
    const HLOCAL sentinel = reinterpret_cast<HLOCAL>(static_cast<uintptr_t>(0x5151));
    for (bool memory : {false, true}) {
        const char* buf = memory ? reinterpret_cast<const char*>(file_.data()) : path_.c_str();
        const LONG_PTR len = memory ? static_cast<LONG_PTR>(file_.size()) : 0;
        long made = CountAllocations([&] {
            HLOCAL info, pixels;
            ASSERT_EQ(GetPicture(buf, len, memory ? 1 : 0, &info, &pixels, nullptr, 0), 0);
            LocalFree(info);
            LocalFree(pixels);
        });
        EXPECT_EQ(made, memory ? 3 : 4);
        for (int n = 1; n <= made; ++n) {
            HLOCAL info = sentinel, pixels = sentinel;
            seams::FailAllocationAt(n);
            EXPECT_EQ(GetPicture(buf, len, memory ? 1 : 0, &info, &pixels, nullptr, 0), 4)
                << (memory ? "memory" : "file") << ", allocation " << n;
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
    for (bool memory : {false, true}) {
        const char* buf = memory ? reinterpret_cast<const char*>(file_.data()) : path_.c_str();
        const LONG_PTR len = memory ? static_cast<LONG_PTR>(file_.size()) : 0;
        uint8_t record[sizeof(PictureInfo)];
        long made = CountAllocations([&] {
            ASSERT_EQ(GetPictureInfo(buf, len, memory ? 1 : 0, reinterpret_cast<PictureInfo*>(record)), 0);
        });
        EXPECT_EQ(made, 2);
        for (int n = 1; n <= made; ++n) {
            std::memset(record, 0x3C, sizeof record);
            seams::FailAllocationAt(n);
            EXPECT_EQ(GetPictureInfo(buf, len, memory ? 1 : 0, reinterpret_cast<PictureInfo*>(record)), 4);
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
    seams::FailAllocationAt(0);
    EXPECT_EQ(IsSupported(path_.c_str(), 0), 1);
    EXPECT_EQ(seams::LiveModuleHeapBlocks(), 0);
    EXPECT_EQ(seams::OpenFileHandles(), 0);
}

}  // namespace
