#include "tools/batch.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

constexpr int kBarWidth = 30;

class Reporter {
public:
    Reporter(size_t total, bool showBar) : total_(total), showBar_(showBar) {}

    void Finish(const JobResult& r) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++finished_;
        if (r.status == JobStatus::kDone) ++done_;
        if (r.status == JobStatus::kSkipped) ++skipped_;
        if (r.status == JobStatus::kFailed) ++failed_;
        if (!r.message.empty()) {
            ClearBar();
            std::fprintf(stderr, "%s\n", r.message.c_str());
        }
        DrawBar();
    }

    int Summarise(const char* doneWord) {
        std::lock_guard<std::mutex> lock(mutex_);
        ClearBar();
        std::fprintf(stderr, "%s %zu, skipped %zu, failed %zu\n", doneWord, done_, skipped_, failed_);
        return failed_ ? 1 : 0;
    }

private:
    void DrawBar() {
        if (!showBar_) return;
        const int filled = static_cast<int>(kBarWidth * finished_ / total_);
        std::fprintf(stderr, "\r[%.*s%*s] %zu/%zu", filled, "##############################", kBarWidth - filled, "",
                     finished_, total_);
        std::fflush(stderr);
    }
    void ClearBar() {
        if (showBar_) std::fprintf(stderr, "\r%*s\r", kBarWidth + 32, "");
    }

    std::mutex mutex_;
    size_t total_;
    bool showBar_;
    size_t finished_ = 0, done_ = 0, skipped_ = 0, failed_ = 0;
};

}  // namespace

unsigned DefaultThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

int RunBatch(size_t count, const BatchOptions& options, const std::function<JobResult(size_t)>& job) {
    // A bar is for a person watching a batch, never for a pipe or a log.
    Reporter reporter(count, count > 1 && isatty(fileno(stderr)));
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i; (i = next++) < count;) {
            JobResult r;
            try {
                r = job(i);
            } catch (const std::exception& e) {
                r = {JobStatus::kFailed, std::string("internal error: ") + e.what()};
            }
            reporter.Finish(r);
        }
    };
    unsigned threads = options.threads ? options.threads : 1;
    if (threads > count) threads = count ? static_cast<unsigned>(count) : 1;
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    return reporter.Summarise(options.doneWord);
}
