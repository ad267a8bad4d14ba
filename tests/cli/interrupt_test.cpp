// Ctrl-C, SIGTERM and SIGHUP sent at known moments of a batch (the tool held
// there by its test hook, tools/test_hold.h): while an output's temporary
// file is half made, between files, near the end; and once at start-up. No
// temporary file is left, every output there is whole, and the exit status
// and last line say the run was interrupted and how far it got.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "tests/cli/cli_support.h"
#include "bmp.h"
#include "testing/synth.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 16;

struct Outputs {
    int whole = 0, temporary = 0;
};

// What out/ holds: whole pictures and temporary files; anything else fails.
Outputs Look(const std::string& out, const cli::Bytes& bmp) {
    Outputs seen;
    if (!fs::exists(out)) return seen;
    for (const auto& e : fs::directory_iterator(out)) {
        const std::string name = e.path().filename().string();
        if (name.find(".tmp-") != std::string::npos) {
            ++seen.temporary;
        } else {
            EXPECT_EQ(e.path().extension(), ".bmp") << "left behind: " << name;
            EXPECT_EQ(cli::ReadBytes(e.path().string()), bmp) << name << " is not whole";
            ++seen.whole;
        }
    }
    return seen;
}

TEST(Interrupt, LeavesNoTemporaryFileAndOnlyWholeOutputs) {
    cli::ScratchDir dir;
    const IndexedPicture picture = Drawn(SynthKind::kPhoto, 1600, 1200, 4);
    const cli::Bytes grp = cli::PackedPicture(picture);
    cli::Bytes bmp;
    ASSERT_TRUE(EncodeBmp(picture, &bmp));
    fs::create_directory(dir / "in");
    for (int k = 0; k < kFiles; ++k) cli::WriteBytes(dir / ("in/p" + std::to_string(k) + ".grp"), grp);

    struct Shot {
        int signal;
        const char* point;  // where the tool is held when the signal is sent
        int nth;
    };
    const Shot shots[] = {{SIGINT, "temp-written", 1}, {SIGTERM, "temp-written", 2}, {SIGINT, "file-done", 1},
                          {SIGHUP, "temp-written", 7}, {SIGINT, "file-done", 9},     {SIGTERM, "temp-written", 16},
                          {SIGINT, "file-done", 15}};
    const std::string held = dir / "held";
    for (const Shot& s : shots) {
        const std::string hold = std::string(s.point) + ":" + std::to_string(s.nth) + ":" + held;
        SCOPED_TRACE("signal " + std::to_string(s.signal) + " held at " + hold);
        fs::remove_all(dir / "out");
        const std::string errors = dir / "errors.txt";
        const pid_t pid =
            cli::StartTesmora(dir.path(), {"convert", "in", "-o", "out/", "--format", "bmp", "-j", "3"}, errors, hold);
        const std::string why = cli::WaitForHold(pid, held);
        if (!why.empty()) {
            ADD_FAILURE() << why;
            kill(pid, SIGKILL);
            cli::WaitFor(pid);
            continue;
        }
        // At a temporary file the case is really there: one half made.
        if (std::string(s.point) == "temp-written") {
            EXPECT_GE(Look(dir / "out", bmp).temporary, 1);
        }
        kill(pid, s.signal);
        const int status = cli::WaitFor(pid);
        fs::remove(held);
        const cli::Bytes said = cli::ReadBytes(errors);
        const std::string err(said.begin(), said.end());
        EXPECT_EQ(status, 128 + s.signal) << err;
        EXPECT_TRUE(cli::Contains(err, "\ninterrupted: converted ")) << err;
        EXPECT_TRUE(cli::Contains(err, " of 16 files done)\n")) << err;
        const Outputs left = Look(dir / "out", bmp);
        EXPECT_EQ(left.temporary, 0);
        // A file reported done is there to stay.
        if (std::string(s.point) == "file-done") {
            EXPECT_GE(left.whole, s.nth);
        }
    }
}

// A signal at once, perhaps before the handler is in place: either way the
// exit status is the signal's and nothing half made is left.
TEST(Interrupt, AtStartUp) {
    cli::ScratchDir dir;
    const IndexedPicture picture = Drawn(SynthKind::kPhoto, 400, 300, 2);
    cli::Bytes bmp;
    ASSERT_TRUE(EncodeBmp(picture, &bmp));
    fs::create_directory(dir / "in");
    for (int k = 0; k < 4; ++k) cli::WriteBytes(dir / ("in/p" + std::to_string(k) + ".grp"), cli::PackedPicture(picture));
    for (const int signal : {SIGINT, SIGTERM}) {
        fs::remove_all(dir / "out");
        const pid_t pid = cli::StartTesmora(dir.path(), {"convert", "in", "-o", "out/", "--format", "bmp"}, dir / "e.txt");
        kill(pid, signal);
        const int status = cli::WaitFor(pid);
        // A run that ended before the signal came is whole too.
        if (status != 0) {
            EXPECT_EQ(status, 128 + signal);
        }
        EXPECT_EQ(Look(dir / "out", bmp).temporary, 0);
    }
}

}  // namespace
