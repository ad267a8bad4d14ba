/*
 * Parks a watcher thread in sigwait (on Windows, gives the console a handler) and, once an
 * interrupt comes, deletes the registered temporary files, prints how far the run got and ends the
 * process. Code that makes or renames temporary files shares the set of names with it under one
 * lock, and the progress callback has a second lock. InstallInterruptHandling has to run first,
 * because only threads started after it inherit the blocked signals.
 */
#include "interrupt.h"

#include "i18n.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "console.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
using NativeName = std::wstring;
#else
using NativeName = std::string;
#endif

// A static inside the function is built on first use, so the lock exists whatever order the
// program's statics are set up in.
std::mutex& FileMutex() {
    static std::mutex m;
    return m;
}

std::set<NativeName>& TempFiles() {
    static std::set<NativeName> files;
    return files;
}

std::mutex& ProgressMutex() {
    static std::mutex m;
    return m;
}

std::function<std::string()>& Progress() {
    static std::function<std::string()> line;
    return line;
}

unsigned g_umask = 022;

// Runs once, on the thread that saw the interrupt; never returns.
[[noreturn]] void CleanUpAndExit(int signal) {
    FileMutex().lock();  // held until the process is gone
    for (const NativeName& name : TempFiles()) {
#if defined(_WIN32)
        DeleteFileW(name.c_str());
#else
        unlink(name.c_str());
#endif
    }
    std::string line = _("interrupted");
    {
        // SetProgressLine waits here instead of replacing the callback while it runs. The callback
        // must not call SetProgressLine itself, as this mutex is not recursive.
        std::lock_guard<std::mutex> lock(ProgressMutex());
        if (Progress()) {
            const std::string progress = Progress()();
            if (!progress.empty()) line += ": " + progress;
        }
    }
    PrintErr("\n" + line + "\n");
#if defined(_WIN32)
    ExitProcess(static_cast<UINT>(128 + signal));
#else
    // _exit runs no static destructors, whose objects other threads may still be using. SIGTERM
    // (15) gives 143.
    _exit(128 + signal);
#endif
}

#if defined(_WIN32)
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            CleanUpAndExit(2);  // as SIGINT: exit 130
        default: return FALSE;
    }
}
#endif

}  // namespace

void InstallInterruptHandling() {
#if defined(_WIN32)
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    // The call returns the old mask only while setting a new one, so the mask is zeroed for a
    // moment and put straight back.
    g_umask = umask(0);
    umask(g_umask);
    // Every thread started later inherits the blocked set; only the watcher takes them.
    static sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([] {
        int signal = 0;
        while (sigwait(&set, &signal) != 0) {
        }
        CleanUpAndExit(signal);
    }).detach();
#endif
}

void SetProgressLine(std::function<std::string()> line) {
    std::lock_guard<std::mutex> lock(ProgressMutex());
    Progress() = std::move(line);
}

TempFileLock::TempFileLock() { FileMutex().lock(); }
TempFileLock::~TempFileLock() { FileMutex().unlock(); }

void RegisterTempFile(const NativeName& native) { TempFiles().insert(native); }
void ForgetTempFile(const NativeName& native) { TempFiles().erase(native); }

unsigned ProcessUmask() { return g_umask; }
