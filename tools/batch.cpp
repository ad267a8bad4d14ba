/*
 * Runs a batch of jobs on several threads and turns their results into ordered messages, a
 * progress bar and an exit status. Each worker in RunBatch takes the next index from a shared
 * counter, runs the job and hands the result to one Reporter, whose mutex guards the tallies and
 * the held-back results. MemoryBudget is separate: a blocking counter with which jobs limit the
 * memory they hold together.
 */
#include "batch.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "console.h"
#include "i18n.h"
#include "interrupt.h"
#include "test_hold.h"

namespace {

// Must match the number of # marks in DrawBar's string, which is cut to the filled part.
constexpr int kBarWidth = 30;

class Reporter {
public:
    Reporter(size_t total, const BatchOptions& options)
        : total_(total),
          options_(options),
          showBar_(total > 1 && options.verbosity != Verbosity::kQuiet && StderrIsTerminal()),
          results_(total),
          ready_(total, false) {}

    // Lines are printed once every earlier file has been reported, so a run
    // with -j 8 says the same as one with -j 1.
    void Finish(size_t index, JobResult r) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++finished_;
        ++counts_[static_cast<int>(r.status)];
        tooLarge_ += r.tooLarge;
        results_[index] = std::move(r);
        ready_[index] = true;
        std::string text;
        // If file 2 finishes first, its result waits here; when file 0 arrives only file 0 is
        // printed, and file 1 then releases both 1 and 2.
        for (; printed_ < total_ && ready_[printed_]; ++printed_) {
            const JobResult& done = results_[printed_];
            const bool show = done.status == JobStatus::kFailed ||
                              (options_.verbosity != Verbosity::kQuiet && !done.message.empty());
            if (show) text += done.message + "\n";
            if (options_.verbosity == Verbosity::kVerbose && !done.done.empty()) text += done.done + "\n";
            results_[printed_] = JobResult();
        }
        if (!text.empty()) {
            ClearBar();
            PrintErr(text);
        }
        DrawBar();
    }

    std::string Counts() {
        // Callers hold mutex_, as this takes no lock. The indices follow the order of JobStatus,
        // and a warned file counts as done too: 5 plain and 2 warned give 7 and warnings 2.
        std::string line = Format(_("%s %s, warnings %s, skipped %s, failed %s"),
                                  {_(options_.doneWord), std::to_string(counts_[0] + counts_[1]), std::to_string(counts_[1]),
                                   std::to_string(counts_[2] + options_.skippedBefore), std::to_string(counts_[3])});
        if (tooLarge_) line += Format(options_.limitHint.c_str(), {std::to_string(tooLarge_)});
        return line;
    }

    std::string Progress() {
        std::lock_guard<std::mutex> lock(mutex_);
        return Counts() + Format(_(" (%s of %s files done)"), {std::to_string(finished_), std::to_string(total_)});
    }

    int Summarise() {
        std::lock_guard<std::mutex> lock(mutex_);
        ClearBar();
        if (options_.verbosity != Verbosity::kQuiet) PrintErr(Counts() + "\n");
        return counts_[3] ? 1 : 0;
    }

private:
    void DrawBar() {
        if (!showBar_) return;
        // showBar_ implies total_ > 1, so this never divides by zero. With 3 of 8 finished, 30 * 3
        // / 8 gives 11 marks and 19 blanks.
        const int filled = static_cast<int>(kBarWidth * finished_ / total_);
        char line[96];
        std::snprintf(line, sizeof line, "\r[%.*s%*s] %zu/%zu", filled, "##############################",
                      kBarWidth - filled, "", finished_, total_);
        PrintErr(line);
    }
    void ClearBar() {
        if (showBar_) PrintErr("\r" + std::string(kBarWidth + 32, ' ') + "\r");
    }

    std::mutex mutex_;
    size_t total_;
    BatchOptions options_;
    bool showBar_;
    std::vector<JobResult> results_;
    std::vector<bool> ready_;
    size_t printed_ = 0, finished_ = 0;
    size_t counts_[4] = {};
    size_t tooLarge_ = 0;
};

}  // namespace

bool MemoryBudget::Reserve(uint64_t bytes) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Without this test an oversized request would wait forever.
    if (bytes > total_) return false;
    // held_ never exceeds total_ here, so the subtraction cannot wrap, while held_ + bytes could.
    freed_.wait(lock, [&] { return bytes <= total_ - held_; });
    held_ += bytes;
    return true;
}

void MemoryBudget::Release(uint64_t bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ -= bytes;
    }
    // Waiters want different amounts, so waking just one might pick a job that still does not fit.
    freed_.notify_all();
}

int RunBatch(const std::vector<std::string>& names, const BatchOptions& options,
             const std::function<JobResult(size_t)>& job) {
    const size_t count = names.size();
    Reporter reporter(count, options);
    SetProgressLine([&reporter] { return reporter.Progress(); });
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i; (i = next++) < count;) {
            JobResult r;
            // An exception leaving a pool thread would end the whole program, so these become
            // failed results.
            try {
                r = job(i);
            } catch (const std::bad_alloc&) {
                r = {JobStatus::kFailed, names[i] + ": " + _("out of memory"), ""};
            } catch (const std::exception& e) {
                r = {JobStatus::kFailed, names[i] + ": " + _("internal error: ") + e.what(), ""};
            }
            reporter.Finish(i, std::move(r));
            TestHoldPoint("file-done");
        }
    };
    unsigned threads = options.threads ? options.threads : 1;
    if (threads > count) threads = count ? static_cast<unsigned>(count) : 1;
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too.
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    // The callback refers to the local reporter, so it must be removed before returning.
    SetProgressLine(nullptr);
    return reporter.Summarise();
}
