// Ctrl-C and SIGTERM sent at many moments of a batch: whenever it lands, no
// temporary file is left, every output there is whole, and the exit status
// and last line say the run was interrupted and how far it got.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/cli/cli_support.h"
#include "bmp.h"
#include "testing/synth.h"

namespace {

namespace fs = std::filesystem;

TEST(Interrupt, LeavesNoTemporaryFileAndOnlyWholeOutputs) {
    cli::ScratchDir dir;
    // Big enough that a signal finds files half written.
    const IndexedPicture picture = Drawn(SynthKind::kPhoto, 1600, 1200, 4);
    const cli::Bytes grp = cli::PackedPicture(picture);
    cli::Bytes bmp;
    ASSERT_TRUE(EncodeBmp(picture, &bmp));
    fs::create_directory(dir / "in");
    // Enough files that most shots land while the batch runs, however fast the conversion.
    constexpr int kFiles = 64;
    for (int k = 0; k < kFiles; ++k) cli::WriteBytes(dir / ("in/p" + std::to_string(k) + ".grp"), grp);

    struct Shot {
        int signal;
        int afterMs;
    };
    const Shot shots[] = {{SIGINT, 0},   {SIGINT, 5},   {SIGINT, 15},  {SIGTERM, 30}, {SIGINT, 50},
                          {SIGINT, 80},  {SIGTERM, 120}, {SIGINT, 170}, {SIGINT, 250}, {SIGHUP, 350}};
    int interrupted = 0;
    for (const Shot& s : shots) {
        SCOPED_TRACE("signal " + std::to_string(s.signal) + " after " + std::to_string(s.afterMs) + " ms");
        fs::remove_all(dir / "out");
        const std::string errors = dir / "errors.txt";
        const pid_t pid = cli::StartTesmora(dir.path(), {"convert", "in", "-o", "out/", "--format", "bmp", "-j", "3"}, errors);
        std::this_thread::sleep_for(std::chrono::milliseconds(s.afterMs));
        kill(pid, s.signal);
        const int status = cli::WaitFor(pid);
        const cli::Bytes said = cli::ReadBytes(errors);
        const std::string err(said.begin(), said.end());
        if (status == 0) {
            EXPECT_TRUE(cli::Contains(err, "converted " + std::to_string(kFiles) + ",")) << err;
        } else {
            ++interrupted;
            EXPECT_EQ(status, 128 + s.signal) << err;
            // Once the handler is in place it says how far the run got.
            if (cli::Contains(err, "interrupted")) {
                EXPECT_TRUE(cli::Contains(err, "of " + std::to_string(kFiles) + " files done)\n") ||
                            err == "\ninterrupted\n")
                    << err;
            }
        }
        if (!fs::exists(dir / "out")) continue;
        for (const auto& e : fs::directory_iterator(dir / "out")) {
            const std::string name = e.path().filename().string();
            EXPECT_EQ(e.path().extension(), ".bmp") << "left behind: " << name;
            if (e.path().extension() == ".bmp") {
                EXPECT_EQ(cli::ReadBytes(e.path().string()), bmp) << name << " is not whole";
            }
        }
    }
    // Most shots land while the batch runs; otherwise this test proves little.
    EXPECT_GE(interrupted, 5);
}

}  // namespace
