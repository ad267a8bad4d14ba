// The two ends of every job of convert and pack: its input read (a file or
// standard input) and its output delivered (renamed into place, or standard
// output), with the words of a skip or a failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch.h"
#include "plan.h"

// Whether the job is skipped because its output exists and --force is not given.
bool SkipsExisting(const Job& job, bool force, JobResult* result_ret);

bool ReadJobInput(const Job& job, std::vector<uint8_t>* bytes_ret, std::string* why_ret);

// `done` is what the job reports when the bytes land.
JobResult DeliverOutput(const Job& job, const std::vector<uint8_t>& file, bool force, JobResult done);
