// What the machine lets this process use: processors and memory, as the
// default -j and the memory budget of a batch take them.
#pragma once

#include <cstdint>

// Processors this process may run on: its CPU affinity (sched_getaffinity;
// on Windows the process affinity mask within GetActiveProcessorCount) and,
// on Linux, the CPU quota of its cgroup (cpu.max, rounded up). At least 1.
unsigned UsableProcessors();

// The memory a batch may hold across its jobs when --max-memory is not
// given: half of the physical memory, or of the cgroup's memory.max when
// that is less.
// The smaller of half the memory (or of the cgroup's limit) and
// kMaxDefaultMemoryBudget.
uint64_t DefaultMemoryBudget();
constexpr uint64_t kMaxDefaultMemoryBudget = uint64_t{1} << 30;

// Each job of the default -j has at least this much of the budget.
constexpr uint64_t kBudgetPerThread = 64u << 20;

// -j when none is given: the usable processors, fewer when the budget would
// leave a thread less than kBudgetPerThread.
unsigned DefaultThreads(uint64_t budget);
