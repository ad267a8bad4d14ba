// Loads the real tesmora.spi and (1) runs twelve threads calling all four
// exports at once on files and buffers of their own, in both modes, for a few
// seconds, every answer compared with the single-threaded one; (2) opens a
// file for writing and checks that the module's reads are refused; (3) makes
// thousands of calls of each export, succeeding and failing, and measures the
// process's private bytes and its heaps' busy bytes before and after: both
// must grow by less than 64 KiB. Prints "N passed, N failed".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fixtures/conformance.h"
#include "testing/grp_fixtures.h"
#include "tests/wine_host/loaded_plugin.h"
#include "tests/fixtures/observe.h"

namespace {

using wine_host::ResolvePluginApi;
using wine_host::WindowsPath;

using fixtures::Bytes;

// Loads the module once and puts it through three checks in turn: threads, a file held open, and
// leaks. The first records every case's answers on one thread, then has the workers repeat the
// same observation and compare. The leak probe comes last, when the workers have ended, so that
// the growth it measures comes from its own calls. The groups share only the counters and the work
// folder, where each uses file names of its own.
int passed = 0;
int failed = 0;

// Called from the main thread only, so the counters need no lock; workers leave their results in
// their Worker instead.
void Check(const std::string& name, bool ok, const std::string& detail = "") {
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("FAILED %s%s%s\n", name.c_str(), detail.empty() ? "" : ": ", detail.c_str());
}

bool WriteBytes(const std::string& path, const Bytes& bytes) {
    // CREATE_ALWAYS replaces a file left by an earlier run. Share mode 0 keeps others out while it
    // is written, and the handle is closed before any export reads the file.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    CloseHandle(h);
    // A short write counts as a failure too.
    return ok && done == bytes.size();
}


Bytes HeadOf(const Bytes& file) {
    // IsSupported gets this address without a length, so the block is a full 2048 bytes even for a
    // small file: one of 17 bytes is followed by 2031 zeros. A longer file is cut.
    Bytes head(2048, 0);
    std::copy_n(file.begin(), file.size() < 2048 ? file.size() : 2048, head.begin());
    return head;
}

// ---- threads ----

struct Shared {
    // These three point at locals of CheckThreads, which may return only after every thread has
    // ended. The threads read this struct and never write it, so it needs no lock.
    const fixtures::PluginApi* api;
    const std::vector<fixtures::FileCase>* cases;
    const std::vector<Bytes>* expected;
    std::string dir;
    // In GetTickCount milliseconds, a counter that wraps around; compare it by difference, as
    // RunWorker does.
    DWORD deadline;
};

// One per thread. Only that thread writes the results, and the main thread reads them after the
// wait, so no lock is needed.
struct Worker {
    Shared* shared;
    int index;
    long rounds = 0;
    // The first case whose answer differed; empty means that all agreed.
    std::string firstMismatch;
    bool filesWritten = true;
};

DWORD WINAPI RunWorker(LPVOID arg) {
    auto* w = static_cast<Worker*>(arg);
    const Shared& s = *w->shared;
    const std::vector<fixtures::FileCase>& cases = *s.cases;
    std::vector<std::string> paths;
    // Copies of its own for each worker, so that the threads have only the module in common and no
    // file or input buffer.
    std::vector<Bytes> memory, heads;
    for (size_t i = 0; i < cases.size(); ++i) {
        paths.push_back(s.dir + "\\t" + std::to_string(w->index) + "_" + std::to_string(i) + ".grp");
        // One failed write makes this false for good, and the files after it are then not written.
        w->filesWritten = w->filesWritten && WriteBytes(paths.back(), cases[i].bytes);
        memory.push_back(cases[i].bytes);
        heads.push_back(HeadOf(cases[i].bytes));
    }
    for (long round = 0;; ++round) {
        for (size_t k = 0; k < cases.size(); ++k) {
            // Each worker starts three cases further on, so that different cases run at the same
            // time: worker 2 begins with case 6, if there are that many, and wraps at the end of
            // the table.
            const size_t i = (k + static_cast<size_t>(w->index) * 3) % cases.size();
            // Observe stands first in the condition, so the calls go on under full load even after
            // a mismatch has been noted.
            if (fixtures::Observe(*s.api, paths[i], memory[i], heads[i]) != (*s.expected)[i] &&
                w->firstMismatch.empty())
                w->firstMismatch = cases[i].name;
        }
        ++w->rounds;
        // The signed difference survives the counter's wrap: now 0xFFFFFFF0 and deadline
        // 0x00000100 give -272, not yet due. The clock is read only between rounds, and round > 0
        // makes sure of two full rounds however short the time.
        if (round > 0 && static_cast<LONG>(GetTickCount() - s.deadline) > 0) break;
    }
    return 0;
}

void CheckThreads(const fixtures::PluginApi& api, const std::string& dir, DWORD seconds) {
    const std::vector<fixtures::FileCase> cases = fixtures::StandardCases();
    std::vector<Bytes> expected;
    // The reference answers are complete before the first thread starts; expected[i] belongs to
    // cases[i].
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string path = dir + "\\single_" + std::to_string(i) + ".grp";
        WriteBytes(path, cases[i].bytes);
        expected.push_back(fixtures::Observe(api, path, cases[i].bytes, HeadOf(cases[i].bytes)));
    }
    constexpr int kThreads = 12;
    Shared shared{&api, &cases, &expected, dir, GetTickCount() + seconds * 1000};
    // Sized once and not grown afterwards, because each thread keeps a pointer to its element.
    std::vector<Worker> workers(kThreads);
    std::vector<HANDLE> threads;
    for (int t = 0; t < kThreads; ++t) {
        workers[t].shared = &shared;
        workers[t].index = t;
        threads.push_back(CreateThread(nullptr, 0, &RunWorker, &workers[t], 0, nullptr));
    }
    // Waits for all of them without a limit, since they use locals of this function. One such call
    // takes at most 64 handles, which bounds kThreads.
    WaitForMultipleObjects(kThreads, threads.data(), TRUE, INFINITE);
    long rounds = 0;
    for (int t = 0; t < kThreads; ++t) {
        CloseHandle(threads[t]);
        rounds += workers[t].rounds;
        Check("thread " + std::to_string(t) + " files", workers[t].filesWritten);
        Check("thread " + std::to_string(t) + " answers as single-threaded", workers[t].firstMismatch.empty(),
              "differs on " + workers[t].firstMismatch);
    }
    std::printf("threads: %d threads, %ld rounds of %zu cases in %lu s\n", kThreads, rounds, cases.size(),
                static_cast<unsigned long>(seconds));
}

// ---- a writer holds the file ----

void CheckHeldByWriter(const fixtures::PluginApi& api, const std::string& dir) {
    const Bytes file = fixtures::PackAsLiterals(fixtures::MakeGrpImage(4, 3));
    const std::string path = dir + "\\held.grp";
    WriteBytes(path, file);
    // The writer itself lets others read and write. A reader is refused only if its own share mode
    // does not allow for a writer, and that is what this check is after.
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    Check("writer opens", writer != INVALID_HANDLE_VALUE);
    // Made-up values that a refused call must leave alone. They are only compared, never used as
    // handles.
    HLOCAL info = reinterpret_cast<HLOCAL>(0x1111), pixels = reinterpret_cast<HLOCAL>(0x2222);
    uint8_t record[32];
    const int picture = api.getPicture(path.c_str(), 0, 0, &info, &pixels, nullptr, 0);
    const int pictureInfo = api.getPictureInfo(path.c_str(), 0, 0, record);
    const int supported = api.isSupported(path.c_str(), 0);
    // All three answers are in before the writer closes; the checks come after, so their outcome
    // can't change what is measured.
    CloseHandle(writer);
    Check("held by a writer: GetPicture 8, GetPictureInfo 8, IsSupported 0",
          picture == 8 && pictureInfo == 8 && supported == 0,
          std::to_string(picture) + ", " + std::to_string(pictureInfo) + ", " + std::to_string(supported));
    Check("held by a writer: handles untouched",
          info == reinterpret_cast<HLOCAL>(0x1111) && pixels == reinterpret_cast<HLOCAL>(0x2222));
    // The same call on the same file now succeeds, which shows that the writer was the reason for
    // the 8. Only then do the variables hold real blocks that may be freed.
    const int after = api.getPicture(path.c_str(), 0, 0, &info, &pixels, nullptr, 0);
    Check("writer gone: GetPicture 0", after == 0);
    if (after == 0) {
        LocalFree(info);
        LocalFree(pixels);
    }
}

// ---- leak probe ----

struct Usage {
    SIZE_T privateBytes;
    SIZE_T heapBusyBytes;
};

// PROCESS_MEMORY_COUNTERS_EX as psapi lays it out.
struct MemoryCounters {
    // The system fills this by offset, so the order and types of the fields must stay as they are.
    DWORD cb;
    DWORD PageFaultCount;
    SIZE_T PeakWorkingSetSize, WorkingSetSize, QuotaPeakPagedPoolUsage, QuotaPagedPoolUsage,
        QuotaPeakNonPagedPoolUsage, QuotaNonPagedPoolUsage, PagefileUsage, PeakPagefileUsage, PrivateUsage;
};

Usage MeasureUsage() {
    using GetInfo = BOOL(WINAPI*)(HANDLE, MemoryCounters*, DWORD);
    // Looked up once, on the first call. If the function is missing, privateBytes stays 0 and the
    // "private bytes measured" check fails.
    static const GetInfo getInfo = reinterpret_cast<GetInfo>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "K32GetProcessMemoryInfo")));
    Usage u{0, 0};
    MemoryCounters c{};
    // Set before the call to say how much room there is, and read again after it to tell which
    // record came back.
    c.cb = sizeof c;
    // Windows fills PrivateUsage; Wine hands back the short record, whose
    // PagefileUsage is the same commit charge of private memory.
    if (getInfo && getInfo(GetCurrentProcess(), &c, sizeof c))
        u.privateBytes = c.cb >= sizeof c && c.PrivateUsage ? c.PrivateUsage : c.PagefileUsage;
    // Busy bytes in every heap of the process: the local heap and the C runtime's.
    HANDLE heaps[64];
    DWORD count = GetProcessHeaps(64, heaps);
    for (DWORD i = 0; i < count && i < 64; ++i) {
        // The lock keeps other threads from changing the heap during the walk. A heap that can't
        // be locked is left out of the sum.
        if (!HeapLock(heaps[i])) continue;
        // HeapWalk starts at the first block only when the entry is zeroed, so each heap needs a
        // fresh one.
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) u.heapBusyBytes += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return u;
}

// One round of every export on succeeding and failing paths; returns the calls made.
int LeakRound(const fixtures::PluginApi& api, const std::string& good, const Bytes& goodBytes,
              const std::string& bad, const Bytes& badBytes, const std::string& missing) {
    const Bytes goodHead = HeadOf(goodBytes), badHead = HeadOf(badBytes);
    int calls = 0;
    // Frees the two blocks after a success; otherwise the probe would count its own leftovers as a
    // leak of the module. After a failure there is nothing to free.
    auto picture = [&](const char* buf, LONG_PTR len, unsigned flag) {
        HLOCAL info = nullptr, pixels = nullptr;
        if (api.getPicture(buf, len, flag, &info, &pixels, nullptr, 0) == 0) {
            LocalFree(info);
            LocalFree(pixels);
        }
        ++calls;
    };
    const char* goodMem = reinterpret_cast<const char*>(goodBytes.data());
    const char* badMem = reinterpret_cast<const char*>(badBytes.data());
    const LONG_PTR goodLen = static_cast<LONG_PTR>(goodBytes.size()), badLen = static_cast<LONG_PTR>(badBytes.size());
    picture(good.c_str(), 0, 0);
    picture(goodMem, goodLen, 1);
    picture(bad.c_str(), 0, 0);
    picture(badMem, badLen, 1);
    picture(missing.c_str(), 0, 0);
    picture(goodMem, 10, 1);  // header cut by len
    uint8_t record[32];
    struct InfoCall {
        const char* buf;
        LONG_PTR len;
        unsigned flag;
    } infoCalls[] = {{good.c_str(), 0, 0}, {goodMem, goodLen, 1}, {bad.c_str(), 0, 0},
                     {badMem, badLen, 1}, {missing.c_str(), 0, 0}, {"no container here", 17, 1}};
    // The same mix as for the pictures, ending with 17 bytes of plain text, the exact length of
    // that string without its terminator.
    for (const InfoCall& c : infoCalls) {
        api.getPictureInfo(c.buf, c.len, c.flag, record);
        ++calls;
    }
    api.isSupported(good.c_str(), 0);
    api.isSupported(missing.c_str(), 0);
    api.isSupported("", reinterpret_cast<ULONG_PTR>(goodHead.data()));
    api.isSupported("", reinterpret_cast<ULONG_PTR>(badHead.data()));
    calls += 4;
    char text[256];
    // Numbers 0 to 3 are the texts the plugin has; -1 and 4 lie just outside. These six make 22
    // calls a round, so the default 2000 rounds make 44000.
    for (int n = -1; n <= 4; ++n) {
        api.getPluginInfo(n, text, sizeof text);
        ++calls;
    }
    return calls;
}

void CheckLeaks(const fixtures::PluginApi& api, const std::string& dir, int rounds) {
    const Bytes good = fixtures::PackAsLiterals(fixtures::MakeGrpImage(37, 29));
    Bytes badImage = fixtures::MakeGrpImage(37, 29);
    badImage.pop_back();  // one pixel short: declined after both expansions
    const Bytes bad = fixtures::PackAsLiterals(badImage);
    const std::string goodPath = dir + "\\leak_good.grp", badPath = dir + "\\leak_bad.grp";
    const std::string missing = dir + "\\leak_missing.grp";
    WriteBytes(goodPath, good);
    WriteBytes(badPath, bad);
    // Warm up, so heaps and caches have grown to what the calls need.
    for (int i = 0; i < 200; ++i) LeakRound(api, goodPath, good, badPath, bad, missing);
    // Taken after 200 warm-up rounds, so that memory set up once and then kept is not mistaken for
    // a leak.
    const Usage before = MeasureUsage();
    long calls = 0;
    for (int i = 0; i < rounds; ++i) calls += LeakRound(api, goodPath, good, badPath, bad, missing);
    const Usage after = MeasureUsage();
    // Signed and 64 bits wide because usage may also shrink: from 1000000 to 990000 is -10000,
    // where SIZE_T would wrap to a huge growth.
    const long long privateGrowth = static_cast<long long>(after.privateBytes) - static_cast<long long>(before.privateBytes);
    const long long heapGrowth = static_cast<long long>(after.heapBusyBytes) - static_cast<long long>(before.heapBusyBytes);
    std::printf("leak probe: %ld calls (%d rounds); private bytes %lu -> %lu (%+lld); heap busy bytes %lu -> %lu (%+lld)\n",
                calls, rounds, static_cast<unsigned long>(before.privateBytes),
                static_cast<unsigned long>(after.privateBytes), privateGrowth,
                static_cast<unsigned long>(before.heapBusyBytes), static_cast<unsigned long>(after.heapBusyBytes),
                heapGrowth);
    // If measuring failed, both figures would be 0 and the growth check below would pass without
    // proving anything.
    Check("private bytes measured", before.privateBytes > 0);
    Check("private bytes grow by less than 64 KiB", privateGrowth < 64 * 1024, std::to_string(privateGrowth));
    // The limit is fixed while the rounds add up: at the default 2000, a leak of 33 bytes a round
    // makes 66000 and is over 65536.
    Check("heap busy bytes grow by less than 64 KiB", heapGrowth < 64 * 1024, std::to_string(heapGrowth));
    // The measures themselves must see a leak: heap busy bytes one of 128 KiB (2048 blocks
    // of 64 bytes kept); private bytes one the heap must commit pages for, 4 MiB (Wine 10's
    // heap holds 128 KiB in pages it has committed already, Wine 8's does not).
    std::vector<HLOCAL> kept;
    for (int i = 0; i < 2048; ++i) kept.push_back(LocalAlloc(LPTR, 64));
    const Usage leaked = MeasureUsage();
    // Goes on from 2048, so 65536 blocks are held in the end, 64 bytes each: 4 MiB in all, still
    // counted from `after`.
    for (int i = 2048; i < 65536; ++i) kept.push_back(LocalAlloc(LPTR, 64));
    const Usage leakedMore = MeasureUsage();
    // Freed only now, since both control measurements need the blocks still held.
    for (HLOCAL b : kept) LocalFree(b);
    std::printf("control: 128 KiB kept in 64-byte blocks shows as private %+lld, heap busy %+lld; 4 MiB as private %+lld\n",
                static_cast<long long>(leaked.privateBytes) - static_cast<long long>(after.privateBytes),
                static_cast<long long>(leaked.heapBusyBytes) - static_cast<long long>(after.heapBusyBytes),
                static_cast<long long>(leakedMore.privateBytes) - static_cast<long long>(after.privateBytes));
    Check("the heap probe sees a 128 KiB leak",
          static_cast<long long>(leaked.heapBusyBytes) - static_cast<long long>(after.heapBusyBytes) >= 128 * 1024);
    Check("the private bytes probe sees a 4 MiB leak",
          static_cast<long long>(leakedMore.privateBytes) - static_cast<long long>(after.privateBytes) >= 4 * 1024 * 1024);
    // Every round asked for this path by name, so a module that opened files in a creating mode
    // would have left one behind.
    Check("a missing file is not created", GetFileAttributesA(missing.c_str()) == INVALID_FILE_ATTRIBUTES);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::printf("usage: %s tesmora.spi WORKDIR [SECONDS] [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string modulePath = WindowsPath(argv[1]);
    const std::string dir = WindowsPath(argv[2]);
    // Text that is not a number counts as 0: the workers then still do their two rounds, while 0
    // for ROUNDS leaves the leak probe nothing to measure.
    const DWORD seconds = argc > 3 ? static_cast<DWORD>(std::atoi(argv[3])) : 3;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 2000;
    CreateDirectoryA(dir.c_str(), nullptr);

    HMODULE module = LoadLibraryA(modulePath.c_str());
    if (module == nullptr) {
        std::printf("cannot load %s (error %lu)\n0 passed, 1 failed\n", modulePath.c_str(), GetLastError());
        return 1;
    }
    const fixtures::PluginApi api = ResolvePluginApi(module);
    // Only the four classic exports are required, since the checks here call no W twin themselves.
    // They call through these pointers untested, so a null one ends the run.
    if (!api.getPluginInfo || !api.isSupported || !api.getPictureInfo || !api.getPicture) {
        std::printf("exports missing\n0 passed, 1 failed\n");
        return 1;
    }
    CheckThreads(api, dir, seconds);
    CheckHeldByWriter(api, dir);
    CheckLeaks(api, dir, rounds);
    // By now the workers have ended and no check follows; the addresses in `api` are invalid from
    // here on.
    FreeLibrary(module);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
