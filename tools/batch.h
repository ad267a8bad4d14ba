// Many files at once: a pool of threads, a progress bar on a terminal, one
// line for every file that was skipped, warned about or failed, in the order
// the files were given whatever finishes first, and a summary at the end.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

enum class JobStatus { kDone, kWarned, kSkipped, kFailed };

struct JobResult {
    JobStatus status = JobStatus::kDone;
    std::string message;  // "FILE: why" for all but a plain success
    std::string done;     // for --verbose: "IN -> OUT"
    bool tooLarge = false;  // failed for a limit (--max-pixels, --max-memory): counted in the summary
};

// The memory a batch may hold across its jobs. A job reserves its peak,
// estimated before it decodes, and waits while the others hold too much.
class MemoryBudget {
public:
    explicit MemoryBudget(uint64_t total) : total_(total) {}
    uint64_t Total() const { return total_; }
    // Waits until `bytes` fit beside what the other jobs hold; false at once
    // when they are more than the whole budget.
    bool Reserve(uint64_t bytes);
    void Release(uint64_t bytes);

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    uint64_t total_;
    uint64_t held_ = 0;
};

// One job's share of the budget, given back when the job ends.
class Reservation {
public:
    explicit Reservation(MemoryBudget* budget) : budget_(budget) {}
    ~Reservation() { if (bytes_) budget_->Release(bytes_); }
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    bool Take(uint64_t bytes) {
        if (!budget_->Reserve(bytes)) return false;
        bytes_ = bytes;
        return true;
    }

private:
    MemoryBudget* budget_;
    uint64_t bytes_ = 0;
};

enum class Verbosity { kQuiet, kNormal, kVerbose };

struct BatchOptions {
    unsigned threads = 1;
    Verbosity verbosity = Verbosity::kNormal;
    const char* doneWord = "converted";  // first word of the summary line
    size_t skippedBefore = 0;             // entries of walked folders already reported as skipped
    std::string limitHint;                // the summary's words for the count (%s) of failures counted as tooLarge
};

// Runs job(0) to job(names.size() - 1) and prints to stderr; names[i] is how
// file i is shown when its job fails unexpectedly. Returns the exit status:
// 1 when any job failed, else 0.
int RunBatch(const std::vector<std::string>& names, const BatchOptions& options,
             const std::function<JobResult(size_t)>& job);

