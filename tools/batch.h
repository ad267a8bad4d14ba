// Many files at once: a pool of threads, a progress bar on a terminal, one
// line for every file that was skipped or failed, and a summary at the end.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

enum class JobStatus { kDone, kSkipped, kFailed };

struct JobResult {
    JobStatus status = JobStatus::kDone;
    std::string message;  // for a skip or a failure "FILE: why"; for a success a warning or nothing
};

struct BatchOptions {
    unsigned threads = 1;
    const char* doneWord = "converted";  // first word of the summary line
};

// Runs job(0) to job(count - 1) and prints to stderr. Returns the exit
// status: 1 when any job failed, else 0.
int RunBatch(size_t count, const BatchOptions& options, const std::function<JobResult(size_t)>& job);

// The number of threads to use when none is asked for.
unsigned DefaultThreads();
