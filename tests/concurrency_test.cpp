// Twelve threads calling all four exports at once, each on files and buffers
// of its own, in both modes, for a few seconds (TESMORA_STRESS_SECONDS, 2 by
// default). Every answer must be byte-identical to the single-threaded one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "exports.h"
#include "grp_fixtures.h"
#include "seams.h"
#include "temp_files.h"

namespace {

using fixtures::Bytes;

// Everything a host can see of one case: results, blocks, record, answers.
struct Seen {
    Bytes bytes;
    bool operator==(const Seen& o) const { return bytes == o.bytes; }
};

void Append(Bytes& out, int value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<unsigned>(value) >> (8 * i)));
}

void AppendBlock(Bytes& out, HLOCAL block) {
    const auto* p = static_cast<const uint8_t*>(block);
    Append(out, static_cast<int>(LocalSize(block)));
    out.insert(out.end(), p, p + LocalSize(block));
}

Seen See(const std::string& path, const Bytes& memory, const Bytes& head) {
    Seen s;
    const char* mem = reinterpret_cast<const char*>(memory.data());
    const LONG_PTR len = static_cast<LONG_PTR>(memory.size());
    for (int fileMode = 0; fileMode < 2; ++fileMode) {
        const char* buf = fileMode ? path.c_str() : mem;
        const unsigned flag = fileMode ? 0 : 1;
        HLOCAL info = nullptr, pixels = nullptr;
        const int r = GetPicture(buf, len, flag, &info, &pixels, nullptr, 0);
        Append(s.bytes, r);
        if (r == 0) {
            AppendBlock(s.bytes, info);
            AppendBlock(s.bytes, pixels);
            LocalFree(info);
            LocalFree(pixels);
        }
        uint8_t record[sizeof(PictureInfo)] = {};
        Append(s.bytes, GetPictureInfo(buf, len, flag, reinterpret_cast<PictureInfo*>(record)));
        s.bytes.insert(s.bytes.end(), record, record + sizeof record);
    }
    Append(s.bytes, IsSupported(path.c_str(), 0));
    Append(s.bytes, IsSupported("", reinterpret_cast<ULONG_PTR>(head.data())));
    for (int n = 0; n < 4; ++n) {
        char text[128];
        Append(s.bytes, GetPluginInfo(n, text, sizeof text));
        s.bytes.insert(s.bytes.end(), text, text + sizeof text);
    }
    return s;
}

double StressSeconds() {
    const char* s = std::getenv("TESMORA_STRESS_SECONDS");
    return s && *s ? std::atof(s) : 2.0;
}

TEST(Concurrency, AllExportsAtOnceGiveTheSingleThreadedAnswers) {
    const std::vector<fixtures::FileCase> cases = fixtures::StandardCases();
    TempDir dir;
    std::vector<Bytes> heads;
    std::vector<Seen> expected;
    for (size_t i = 0; i < cases.size(); ++i) {
        Bytes head(2048, 0);
        std::memcpy(head.data(), cases[i].bytes.data(), std::min<size_t>(cases[i].bytes.size(), 2048));
        heads.push_back(head);
        const std::string path = dir.Write("single " + std::to_string(i) + ".grp", cases[i].bytes);
        expected.push_back(See(path, cases[i].bytes, head));
    }

    constexpr int kThreads = 12;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(StressSeconds()));
    std::atomic<long> calls{0};
    std::vector<std::vector<std::string>> mismatches(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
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
                    const size_t i = (k + static_cast<size_t>(t) * 3) % cases.size();
                    if (!(See(paths[i], memory[i], head[i]) == expected[i]))
                        mismatches[t].push_back(cases[i].name);
                    calls.fetch_add(1);
                }
                if (round > 0 && std::chrono::steady_clock::now() > deadline) break;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(mismatches[t].empty()) << "thread " << t << " differs on " << mismatches[t].front();
    EXPECT_EQ(seams::LiveLocalBlocks(), 0);
    EXPECT_EQ(seams::LiveModuleHeapBlocks(), 0);
    EXPECT_EQ(seams::OpenFileHandles(), 0);
    std::printf("%ld case rounds on %d threads\n", calls.load(), kThreads);
}

}  // namespace
