/*
 * Parks one thread at a named point so that a test can act at that moment. The setting is parsed
 * on first use and shared by all threads; the file's appearance tells the test that the point is
 * reached, and its removal lets the thread go on.
 */
#include "test_hold.h"

#include <atomic>
#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

struct Hold {
    std::string point;
    long count = 0;
    std::string file;
    std::atomic<long> seen{0};
};

// Read once; null when the hook is unset or not of the form POINT:N:FILE.
Hold* TheHold() {
    static Hold* const hold = []() -> Hold* {
        const char* value = std::getenv("TESMORA_TEST_HOLD");
        if (!value) return nullptr;
        const std::string text = value;
        const size_t first = text.find(':');
        const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
        if (second == std::string::npos || second + 1 >= text.size()) return nullptr;
        Hold* h = new Hold;
        // "file-done:2:out:x" gives point file-done, count 2 and file out:x, since only the first
        // two colons separate.
        h->point = text.substr(0, first);
        h->count = std::strtol(text.c_str() + first + 1, nullptr, 10);
        h->file = text.substr(second + 1);
        return h->count > 0 ? h : nullptr;
    }();
    return hold;
}

}  // namespace

void TestHoldPoint(const char* point) {
    Hold* hold = TheHold();
    // Other points don't advance the counter. The atomic increment gives each pass its own number,
    // so just one thread stops and later passes go through.
    if (!hold || hold->point != point || ++hold->seen != hold->count) return;
#if defined(_WIN32)
    const HANDLE h = CreateFileA(hold->file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    // Opened without sharing, the file could not be deleted by the test while this handle stayed
    // open.
    CloseHandle(h);
    while (GetFileAttributesA(hold->file.c_str()) != INVALID_FILE_ATTRIBUTES) Sleep(10);
#else
    // Taken before the file appears, so a parent that dies once it sees the file is noticed by the
    // changed id.
    const pid_t parent = getppid();
    const int fd = open(hold->file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    close(fd);
    while (access(hold->file.c_str(), F_OK) == 0 && getppid() == parent) usleep(10000);
#endif
}
