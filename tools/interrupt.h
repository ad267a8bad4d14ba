// Ctrl-C and friends (SIGINT, SIGTERM, SIGHUP; Ctrl-C, Ctrl-Break and closing
// the console on Windows): the temporary files of unfinished outputs are
// removed, a line says how far the run got, and the process exits with 128
// plus the signal's number (130 for Ctrl-C, also on Windows).
#pragma once

#include <functional>
#include <string>

// Call first in main, before any other thread starts.
void InstallInterruptHandling();

// What the line on interrupting says ("converted 3 of 10"); empty: nothing more.
void SetProgressLine(std::function<std::string()> line);

// Temporary files are created, renamed into place and removed while holding
// this lock; an interrupt takes it for good, so no file is created or moved
// after it has begun cleaning up.
class TempFileLock {
public:
    TempFileLock();
    ~TempFileLock();
    TempFileLock(const TempFileLock&) = delete;
    TempFileLock& operator=(const TempFileLock&) = delete;
};

// Called with the lock held: the file named `native` is removed on interrupt.
// The string is the system's own form of the name.
#if defined(_WIN32)
void RegisterTempFile(const std::wstring& native);
void ForgetTempFile(const std::wstring& native);
#else
void RegisterTempFile(const std::string& native);
void ForgetTempFile(const std::string& native);
#endif

// The process's file mode mask, read once before threads start.
unsigned ProcessUmask();
