// The two ends of every job of info, convert and pack: its input read (a
// file or standard input) a little at a time, so its first bytes judge it
// before the rest is read, and its output delivered (renamed into place, or
// standard output), with the words of a skip or a failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch.h"
#include "files.h"
#include "plan.h"

// Whether the job is skipped because its output exists and --force is not given.
bool SkipsExisting(const Job& job, bool force, JobResult* result_ret);

// Opens the job's input and reads its first `count` bytes into `bytes_ret`.
// False with the reason (a FIFO, a device, a folder are refused).
bool OpenJobInput(const Job& job, InputFile* in, uint64_t count, std::vector<uint8_t>* bytes_ret,
                  std::string* why_ret);

// Reads on until the end of the input or `limit` bytes in all.
bool ReadJobRest(InputFile* in, uint64_t limit, std::vector<uint8_t>* bytes, std::string* why_ret);

// `done` is what the job reports when the bytes land.
JobResult DeliverOutput(const Job& job, const std::vector<uint8_t>& file, bool force, JobResult done);

// Binary output is not sent to a terminal unless --force says so, as gzip
// does: false with the message printed and exit status 1 in exit_ret.
bool RefuseTerminalOutput(const Options& options, const Plan& plan, const char* command, int* exit_ret);

// "FILE: why" as a failure.
JobResult Failed(const Job& job, const std::string& why, bool tooLarge = false);
