// File access: the contracts the exports rely on, and the failure handle
// passing through every operation.
#include <gtest/gtest.h>

#include "fileio/fileio.h"
#include "tests/temp_files.h"

namespace {

// Exercises the file calls on real files in a temporary directory. A failed open gives
// INVALID_HANDLE_VALUE, and that value may be passed on to read, seek and size query, which answer
// -1, and to close. The seek test keeps one handle open across many calls, and the position
// carries over from call to call, so its expectations depend on the order of the lines.
TEST(FileIo, MissingFileGivesTheFailureHandleAndCreatesNothing) {
    TempDir dir;
    std::string name = dir.Path("missing.grp");
    HANDLE h = OpenForRead(name.c_str());
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(TempDir::Exists(name));

    // The sevens are a marker: a failed read has to leave the caller's buffer as it was.
    uint8_t buffer[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(ReadBytes(h, buffer, sizeof buffer), -1);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(SeekTo(h, 0, kSeekFromStart), -1);
    EXPECT_EQ(QueryFileSize(h), -1);
    CloseFile(h);        // no effect
    CloseFile(nullptr);  // ignored
}

TEST(FileIo, DirectoryDoesNotOpenAsAFile) {
    TempDir dir;
    EXPECT_EQ(OpenForRead(dir.Path("").c_str()), INVALID_HANDLE_VALUE);
}

TEST(FileIo, ShortReadAtTheEndThenZero) {
    TempDir dir;
    std::string name = dir.Write("100.bin", std::vector<uint8_t>(100, 1));
    HANDLE h = OpenForRead(name.c_str());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<uint8_t> buffer(2048);
    EXPECT_EQ(ReadBytes(h, buffer.data(), 2048), 100);
    // At the end of the file a read gives 0, which keeps it apart from the -1 of a failure.
    EXPECT_EQ(ReadBytes(h, buffer.data(), 2048), 0);
    CloseFile(h);
}

TEST(FileIo, SeekOriginsAndQueryKeepsThePosition) {
    TempDir dir;
    std::string name = dir.Write("300.bin", std::vector<uint8_t>(300, 2));
    HANDLE h = OpenForRead(name.c_str());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(SeekTo(h, 10, kSeekFromStart), 10);
    EXPECT_EQ(SeekTo(h, 3, 3), -1);   // no such origin: no move
    EXPECT_EQ(SeekTo(h, 3, -1), -1);
    // A zero move from the current position reads the position back, here still 10 after two
    // refused seeks.
    EXPECT_EQ(SeekTo(h, 0, kSeekFromCurrent), 10);
    EXPECT_EQ(QueryFileSize(h), 300);
    EXPECT_EQ(SeekTo(h, 0, kSeekFromCurrent), 10);
    EXPECT_EQ(SeekTo(h, -20, kSeekFromCurrent), -1);  // before the start: refused, not moved
    EXPECT_EQ(SeekTo(h, 0, kSeekFromCurrent), 10);
    EXPECT_EQ(SeekTo(h, -1, kSeekFromEnd), 299);
    CloseFile(h);

    std::string empty = dir.Write("empty.bin", {});
    h = OpenForRead(empty.c_str());
    EXPECT_EQ(QueryFileSize(h), 0);
    CloseFile(h);
}

}  // namespace
