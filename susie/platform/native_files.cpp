// Windows file functions over POSIX descriptors, with the contracts the module
// relies on: a handle or INVALID_HANDLE_VALUE, counts of bytes done, and
// INVALID_SET_FILE_POINTER for a move that fails or leaves 32 bits.
//
// Windows share modes are modelled among the handles this process opened
// through CreateFileA: an open is refused when it wants access that an open
// handle does not share, or refuses to share access that an open handle has.
// A file whose last name is removed while open reads and seeks as failed, as
// a file on a volume that went away does on Windows.
#include "platform/seams.h"
#include "platform/win_stand_in.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Handles are descriptor + 1 so that descriptor 0 never reads as null.
HANDLE HandleFromFd(int fd) { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(fd) + 1); }

int FdFromHandle(HANDLE h) {
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return -1;
    return static_cast<int>(reinterpret_cast<LONG_PTR>(h) - 1);
}

struct OpenFile {
    int fd;
    // A free slot has access 0.
    dev_t device;
    ino_t inode;
    DWORD access;
    DWORD shareMode;
};

// More handles than this at once are refused, as Windows refuses when out of handles.
constexpr int kMaxOpenFiles = 1024;
OpenFile openFiles[kMaxOpenFiles];
int openCount = 0;
std::mutex openFilesLock;

std::atomic<long> reads{0};
std::atomic<long> failReadAt{0};
std::atomic<uint32_t> readBytesMissing{0};
std::atomic<void (*)(const char*)> openHook{nullptr};

bool SharingConflicts(const OpenFile& held, DWORD access, DWORD shareMode) {
    const bool wantsRead = access & GENERIC_READ, wantsWrite = access & GENERIC_WRITE;
    const bool heldRead = held.access & GENERIC_READ, heldWrite = held.access & GENERIC_WRITE;
    return (wantsRead && !(held.shareMode & FILE_SHARE_READ)) ||
           (wantsWrite && !(held.shareMode & FILE_SHARE_WRITE)) ||
           (heldRead && !(shareMode & FILE_SHARE_READ)) ||
           (heldWrite && !(shareMode & FILE_SHARE_WRITE));
}

// Records the handle unless the sharing rules refuse it.
bool Register(int fd, const struct stat& st, DWORD access, DWORD shareMode) {
    std::lock_guard<std::mutex> guard(openFilesLock);
    int freeSlot = -1;
    for (int i = 0; i < kMaxOpenFiles; ++i) {
        const OpenFile& f = openFiles[i];
        if (f.access == 0) {
            if (freeSlot < 0) freeSlot = i;
            continue;
        }
        if (f.device == st.st_dev && f.inode == st.st_ino && SharingConflicts(f, access, shareMode))
            return false;
    }
    if (freeSlot < 0) return false;
    openFiles[freeSlot] = {fd, st.st_dev, st.st_ino, access, shareMode};
    ++openCount;
    return true;
}

void Unregister(int fd) {
    std::lock_guard<std::mutex> guard(openFilesLock);
    for (OpenFile& f : openFiles) {
        if (f.access != 0 && f.fd == fd) {
            f = {};
            --openCount;
            return;
        }
    }
}

bool IsOpenedHere(int fd) {
    std::lock_guard<std::mutex> guard(openFilesLock);
    for (const OpenFile& f : openFiles)
        if (f.access != 0 && f.fd == fd) return true;
    return false;
}

// A descriptor of ours whose file still has a name.
bool Usable(int fd) {
    struct stat st;
    return fd >= 0 && IsOpenedHere(fd) && fstat(fd, &st) == 0 && st.st_nlink > 0;
}

}  // namespace

HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD disposition, DWORD, HANDLE) {
    const DWORD known = GENERIC_READ | GENERIC_WRITE;
    if (fileName == nullptr || access == 0 || (access & ~known) != 0 || disposition != OPEN_EXISTING)
        return INVALID_HANDLE_VALUE;
    const int mode = (access & GENERIC_WRITE) ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
    int fd;
    do {
        fd = open(fileName, mode | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    // Windows refuses to open a directory as a file.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || !Register(fd, st, access, shareMode)) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    if (auto hook = openHook.load()) hook(fileName);
    return HandleFromFd(fd);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead,
              LPOVERLAPPED) {
    if (bytesRead) *bytesRead = 0;
    const long n = reads.fetch_add(1) + 1;
    const bool injected = failReadAt.load() != 0 && n == failReadAt.load();
    int fd = FdFromHandle(file);
    if (!Usable(fd)) return FALSE;
    if (injected) {
        const uint32_t missing = readBytesMissing.load();
        if (missing == 0) return FALSE;
        // Asks the file for fewer bytes, so the count done is short of what it holds.
        bytesToRead = bytesToRead > missing ? bytesToRead - missing : 0;
    }
    // ReadFile on a disk file only comes up short at the end of the file.
    auto* out = static_cast<unsigned char*>(buffer);
    DWORD done = 0;
    while (done < bytesToRead) {
        ssize_t got = read(fd, out + done, bytesToRead - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            return FALSE;
        }
        if (got == 0) break;
        done += static_cast<DWORD>(got);
    }
    if (bytesRead) *bytesRead = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
    int fd = FdFromHandle(file);
    if (!Usable(fd) || distanceHigh != nullptr) return INVALID_SET_FILE_POINTER;
    // Work out the target before moving, so a failed move leaves the position alone.
    off_t base;
    switch (moveMethod) {
        case FILE_BEGIN: base = 0; break;
        case FILE_CURRENT: base = lseek(fd, 0, SEEK_CUR); break;
        case FILE_END: {
            struct stat st;
            base = fstat(fd, &st) == 0 ? st.st_size : -1;
            break;
        }
        default: return INVALID_SET_FILE_POINTER;
    }
    if (base < 0) return INVALID_SET_FILE_POINTER;
    // Without a high part Windows fails a move whose result needs more than 32 bits.
    off_t target = base + distance;
    if (target < 0 || target >= static_cast<off_t>(0xFFFFFFFFu)) return INVALID_SET_FILE_POINTER;
    if (lseek(fd, target, SEEK_SET) != target) return INVALID_SET_FILE_POINTER;
    return static_cast<DWORD>(target);
}

BOOL CloseHandle(HANDLE object) {
    int fd = FdFromHandle(object);
    if (fd < 0 || !IsOpenedHere(fd)) return FALSE;
    Unregister(fd);
    return close(fd) == 0 ? TRUE : FALSE;
}

namespace seams {

int OpenFileHandles() {
    std::lock_guard<std::mutex> guard(openFilesLock);
    return openCount;
}

void FailReadAt(int n, uint32_t bytesMissing) {
    readBytesMissing.store(bytesMissing);
    failReadAt.store(n > 0 ? reads.load() + n : 0);
}

void SetOpenHook(void (*hook)(const char* fileName)) { openHook.store(hook); }

}  // namespace seams
