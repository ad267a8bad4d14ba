/*
 * Works out how many threads and how much memory a run may use by default. Each figure starts from
 * what the system reports and is then narrowed by limits on this process: affinity, and on other
 * systems than Windows the cgroup files. A source that can't be read is passed over, and a
 * fallback keeps the results above zero. DefaultThreads joins the two, dividing a memory budget
 * among the usable processors.
 */
#include "resources.h"

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <fstream>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#include <unistd.h>
#endif

namespace {

#if !defined(_WIN32)

// The cgroup v2 folders of this process, its own first, then each parent.
std::vector<std::string> CgroupFolders() {
    std::vector<std::string> folders;
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        // Only the cgroup v2 entry starts with "0::"; v1 hierarchies have other numbers or name
        // their controllers.
        if (line.rfind("0::", 0) != 0) continue;
        std::string path = line.substr(3);
        for (;;) {
            folders.push_back("/sys/fs/cgroup" + (path == "/" ? std::string() : path));
            if (path.empty() || path == "/") break;
            const size_t slash = path.rfind('/');
            // "/a/b" yields the folders for /a/b, /a and then "/", where the loop ends.
            path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
        }
    }
    return folders;
}

// Gives an empty string when the file is missing or unreadable, which both callers take as no
// limit at this level.
std::string FirstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

#endif

}  // namespace

unsigned UsableProcessors() {
    unsigned n = std::thread::hardware_concurrency();
#if defined(_WIN32)
    const DWORD active = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    if (active) n = active;
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process) {
        unsigned bits = 0;
        // m &= m - 1 clears the lowest set bit, so the loop runs once per processor in the mask:
        // 1011 in binary counts 3.
        for (DWORD_PTR m = process; m; m &= m - 1) ++bits;
        // The mask covers one processor group: it bounds only a machine of one.
        if (n <= sizeof(DWORD_PTR) * 8) n = std::min(n ? n : bits, bits);
    }
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) n = static_cast<unsigned>(count);
    }
    // A parent's quota binds its children too, so the smallest along the whole path counts.
    for (const std::string& folder : CgroupFolders()) {
        // "max 100000" or "QUOTA PERIOD" in microseconds.
        const std::string line = FirstLine(folder + "/cpu.max");
        const size_t space = line.find(' ');
        if (line.empty() || line.rfind("max", 0) == 0 || space == std::string::npos) continue;
        const unsigned long long quota = std::strtoull(line.c_str(), nullptr, 10),
                                 period = std::strtoull(line.c_str() + space + 1, nullptr, 10);
        if (quota == 0 || period == 0) continue;
        // Rounds up: a quota of 150000 in a period of 100000 gives 2 processors. An unknown n of 0
        // is replaced by the largest unsigned, so it can't win the minimum.
        n = std::min<unsigned long long>(n ? n : ~0u, (quota + period - 1) / period);
    }
#endif
    return n ? n : 1;
}

uint64_t DefaultMemoryBudget() {
    uint64_t total = 0;
#if defined(_WIN32)
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) total = status.ullTotalPhys;
    // A 32-bit process cannot hold more than its address space, 2 GiB at most.
    if (sizeof(void*) == 4) total = std::min<uint64_t>(total ? total : UINT64_MAX, uint64_t{3} << 30);
#else
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    if (pages > 0 && size > 0) total = static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
    for (const std::string& folder : CgroupFolders()) {
        const std::string line = FirstLine(folder + "/memory.max");
        if (line.empty() || line == "max") continue;
        const uint64_t limit = std::strtoull(line.c_str(), nullptr, 10);
        // A limit of 0, which is also what unparsable text gives, is ignored.
        if (limit && (!total || limit < total)) total = limit;
    }
#endif
    if (!total) total = uint64_t{2} << 30;
    // Half the memory, and never more than a desktop spares a batch beside its other programs.
    return std::min(total / 2, kMaxDefaultMemoryBudget);
}

unsigned DefaultThreads(uint64_t budget) {
    // 1 GiB at 64 MiB a thread allows 16 threads; a budget below 64 MiB would divide to 0, so it
    // is raised to 1.
    const uint64_t byBudget = std::max<uint64_t>(1, budget / kBudgetPerThread);
    return static_cast<unsigned>(std::min<uint64_t>(UsableProcessors(), byBudget));
}
