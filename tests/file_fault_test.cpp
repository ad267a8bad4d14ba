// File-mode calls when the file lets them down: a read that fails or comes
// up short, a file that goes away between the open and the read, a file that
// another handle holds for writing. Each gives the export's failure answer,
// creates nothing and leaves nothing held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>

#include "host/exports.h"
#include "testing/grp_fixtures.h"
#include "platform/seams.h"
#include "tests/temp_files.h"

namespace {

using fixtures::Bytes;

struct Answers {
    int picture;
    int info;
    int supported;
    bool operator==(const Answers& o) const {
        return picture == o.picture && info == o.info && supported == o.supported;
    }
};

std::ostream& operator<<(std::ostream& os, const Answers& a) {
    return os << "{" << a.picture << ", " << a.info << ", " << a.supported << "}";
}

class FileFaults : public ::testing::Test {
public:
    void SetUp() override {
        path_ = dir_.Write("picture.grp", fixtures::PackAsLiterals(fixtures::MakeGrpImage(640, 480)));
    }
    void TearDown() override {
        seams::FailReadAt(0);
        seams::SetOpenHook(nullptr);
    }

    // Each export on its own, with the variables and records of a host;
    // failures must leave them alone.
    int PictureOnce() {
        const HLOCAL sentinel = reinterpret_cast<HLOCAL>(uintptr_t{0x4242});
        HLOCAL info = sentinel, pixels = sentinel;
        const int r = GetPicture(path_.c_str(), 0, 0, &info, &pixels, nullptr, 0);
        if (r == 0) {
            LocalFree(info);
            LocalFree(pixels);
        } else {
            EXPECT_EQ(info, sentinel);
            EXPECT_EQ(pixels, sentinel);
        }
        return r;
    }
    int InfoOnce() {
        uint8_t record[64];
        std::memset(record, 0x5A, sizeof record);
        const int r = GetPictureInfo(path_.c_str(), 0, 0, reinterpret_cast<PictureInfo*>(record));
        if (r != 0) {
            EXPECT_EQ(Bytes(record, record + sizeof record), Bytes(sizeof record, 0x5A));
        }
        return r;
    }
    int SupportedOnce() { return IsSupported(path_.c_str(), 0); }

    // The three in turn; nothing may be held afterwards but what was before.
    Answers Call() {
        const int handles = seams::OpenFileHandles();
        Answers a;
        a.picture = PictureOnce();
        a.info = InfoOnce();
        a.supported = SupportedOnce();
        EXPECT_EQ(seams::LiveLocalBlocks(), 0);
        EXPECT_EQ(seams::LiveModuleHeapBlocks(), 0);
        EXPECT_EQ(seams::OpenFileHandles(), handles);
        return a;
    }

    std::vector<std::string> DirEntries() const {
        std::vector<std::string> names;
        DIR* d = opendir(dir_.Path("").c_str());
        while (dirent* e = d ? readdir(d) : nullptr) names.push_back(e->d_name);
        if (d) closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string removed;
    static void RemoveOnOpen(const char* name) {
        std::remove(name);
        removed = name;
    }

    TempDir dir_;
    std::string path_;
};

std::string FileFaults::removed;

TEST_F(FileFaults, ReadsThatFailOrComeUpShort) {
    ASSERT_EQ(Call(), (Answers{0, 0, 1}));
    // GetPicture reads twice (the length field, then the whole file); the
    // other two read the head once.
    struct Case {
        const char* name;
        int failingRead;      // counted from the call's first read
        uint32_t missing;     // 0: the read fails
        Answers expected;
    } cases[] = {
        {"length field read fails", 1, 0, {8, 0, 1}},
        {"length field read one byte short", 1, 1, {8, 0, 1}},
        {"whole-file read fails", 2, 0, {8, 0, 1}},
        {"whole-file read one byte short", 2, 1, {8, 0, 1}},
        // GetPictureInfo and IsSupported are the second and third call.
        {"head read fails", 3, 0, {0, 8, 1}},
        {"head read short of the image head", 3, 2048 - 500, {0, 8, 1}},
        {"head read short of the last bytes", 3, 100, {0, 0, 1}},
        {"detection read fails", 4, 0, {0, 0, 0}},
        {"detection read short of the letters", 4, 2048 - 16, {0, 0, 0}},
        {"detection read short after the letters", 4, 2048 - 18, {0, 0, 1}},
    };
    const std::vector<std::string> before = DirEntries();
    for (const Case& c : cases) {
        seams::FailReadAt(c.failingRead, c.missing);
        EXPECT_EQ(Call(), c.expected) << c.name;
        seams::FailReadAt(0);
    }
    EXPECT_EQ(DirEntries(), before);
}

TEST_F(FileFaults, FileRemovedBetweenOpenAndRead) {
    const Bytes file = fixtures::PackAsLiterals(fixtures::MakeGrpImage(640, 480));
    const std::vector<std::string> before = DirEntries();
    struct Case {
        const char* name;
        int (FileFaults::*call)();
        int expected;
    } cases[] = {
        {"GetPicture", &FileFaults::PictureOnce, 8},
        {"GetPictureInfo", &FileFaults::InfoOnce, 8},
        {"IsSupported", &FileFaults::SupportedOnce, 0},
    };
    for (const Case& c : cases) {
        dir_.Write("picture.grp", file);
        removed.clear();
        seams::SetOpenHook(&FileFaults::RemoveOnOpen);
        EXPECT_EQ((this->*c.call)(), c.expected) << c.name;
        seams::SetOpenHook(nullptr);
        EXPECT_EQ(removed, path_) << c.name;
        // Gone, and nothing made in its place.
        EXPECT_FALSE(TempDir::Exists(path_)) << c.name;
        EXPECT_EQ(seams::OpenFileHandles(), 0) << c.name;
        EXPECT_EQ(seams::LiveLocalBlocks(), 0) << c.name;
        EXPECT_EQ(seams::LiveModuleHeapBlocks(), 0) << c.name;
    }
    std::vector<std::string> after = DirEntries();
    after.push_back("picture.grp");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

TEST_F(FileFaults, FileHeldByAWriter) {
    // Our FILE_SHARE_READ open is refused while another handle may write.
    struct Case {
        const char* name;
        DWORD access;
        DWORD share;
        Answers expected;
    } cases[] = {
        {"writer sharing everything", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, {8, 8, 0}},
        {"reader and writer sharing reads", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, {8, 8, 0}},
        {"reader sharing nothing", GENERIC_READ, 0, {8, 8, 0}},
        {"reader sharing reads", GENERIC_READ, FILE_SHARE_READ, {0, 0, 1}},
    };
    const std::vector<std::string> before = DirEntries();
    for (const Case& c : cases) {
        HANDLE other = CreateFileA(path_.c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE) << c.name;
        const Answers got = Call();
        CloseHandle(other);
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(Call(), (Answers{0, 0, 1})) << c.name << ", once the other handle is closed";
    }
    EXPECT_EQ(DirEntries(), before);
}

}  // namespace
