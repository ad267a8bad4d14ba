// Twelve threads calling all four exports at once, each on files and buffers
// of its own, in both modes, for a few seconds (TESMORA_STRESS_SECONDS, 2 by
// default). Every answer must be byte-identical to the single-threaded one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "testing/grp_fixtures.h"
#include "tests/native_api.h"
#include "tests/fixtures/observe.h"
#include "platform/seams.h"
#include "tests/temp_files.h"

namespace {

using fixtures::Bytes;

// Packs everything observed for one case into a byte string, so a single comparison covers it all.
Bytes See(const std::string& path, const Bytes& memory, const Bytes& head) {
    return fixtures::Observe(NativeApi(), path, memory, head);
}

// An unset or empty variable means 2 seconds. Text that is no number gives 0, which still leaves
// the minimum number of rounds below.
double StressSeconds() {
    const char* s = std::getenv("TESMORA_STRESS_SECONDS");
    return s && *s ? std::atof(s) : 2.0;
}

TEST(Concurrency, AllExportsAtOnceGiveTheSingleThreadedAnswers) {
    const std::vector<fixtures::FileCase> cases = fixtures::StandardCases();
    TempDir dir;
    std::vector<Bytes> heads;
    std::vector<Bytes> expected;
    for (size_t i = 0; i < cases.size(); ++i) {
        // The head is always 2048 bytes: longer files are cut and shorter ones padded with zeros,
        // so a 30-byte case is followed by 2018 zeros.
        Bytes head(2048, 0);
        std::copy_n(cases[i].bytes.begin(), std::min<size_t>(cases[i].bytes.size(), 2048), head.begin());
        heads.push_back(head);
        const std::string path = dir.Write("single " + std::to_string(i) + ".grp", cases[i].bytes);
        // The reference answers are taken before any thread starts.
        expected.push_back(See(path, cases[i].bytes, head));
    }

    constexpr int kThreads = 12;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(StressSeconds()));
    std::atomic<long> calls{0};
    // Sized before the threads start and never resized while they run. Each thread writes only its
    // own element, so no lock is needed.
    std::vector<std::vector<std::string>> mismatches(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes it; the rest is shared
        // by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            // Files and buffers of this thread alone.
            std::vector<std::string> paths;
            std::vector<Bytes> memory, head;
            for (size_t i = 0; i < cases.size(); ++i) {
                paths.push_back(dir.Write("thread " + std::to_string(t) + " " + std::to_string(i) + ".grp",
                                          cases[i].bytes));
                memory.push_back(cases[i].bytes);
                head.push_back(heads[i]);
            }
            // Each thread walks the cases from its own starting point, at least once round.
            for (size_t round = 0;; ++round) {
                for (size_t k = 0; k < cases.size(); ++k) {
                    // Starting points lie three cases apart, so different cases overlap in time.
                    // With 20 cases thread 7 would start at 21 % 20 = 1.
                    const size_t i = (k + static_cast<size_t>(t) * 3) % cases.size();
                    if (See(paths[i], memory[i], head[i]) != expected[i])
                        mismatches[t].push_back(cases[i].name);
                    calls.fetch_add(1);
                }
                // The time is looked at only after a full walk and not after the first, so each
                // thread does at least two walks, however short the time.
                if (round > 0 && std::chrono::steady_clock::now() > deadline) break;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(mismatches[t].empty()) << "thread " << t << " differs on " << mismatches[t].front();
    // These counts mean something only after the joins, since a running call may rightly hold
    // blocks or files.
    EXPECT_EQ(seams::LiveLocalBlocks(), 0);
    EXPECT_EQ(seams::LiveModuleHeapBlocks(), 0);
    EXPECT_EQ(seams::OpenFileHandles(), 0);
    std::printf("%ld case rounds on %d threads\n", calls.load(), kThreads);
}

}  // namespace
