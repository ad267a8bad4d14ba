// Many files at once: a pool of threads, a progress bar on a terminal, one
// line for every file that was skipped, warned about or failed, in the order
// the files were given whatever finishes first, and a summary at the end.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

enum class JobStatus { kDone, kWarned, kSkipped, kFailed };

struct JobResult {
    JobStatus status = JobStatus::kDone;
    std::string message;  // "FILE: why" for all but a plain success
    std::string done;     // for --verbose: "IN -> OUT"
};

enum class Verbosity { kQuiet, kNormal, kVerbose };

struct BatchOptions {
    unsigned threads = 1;
    Verbosity verbosity = Verbosity::kNormal;
    const char* doneWord = "converted";  // first word of the summary line
};

// Runs job(0) to job(names.size() - 1) and prints to stderr; names[i] is how
// file i is shown when its job fails unexpectedly. Returns the exit status:
// 1 when any job failed, else 0.
int RunBatch(const std::vector<std::string>& names, const BatchOptions& options,
             const std::function<JobResult(size_t)>& job);

// The number of threads to use when none is asked for.
unsigned DefaultThreads();
