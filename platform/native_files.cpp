// Windows file functions over POSIX descriptors, with the contracts the module
// relies on: a handle or INVALID_HANDLE_VALUE, counts of bytes done, and
// INVALID_SET_FILE_POINTER for a move that fails or leaves 32 bits.
#include "win_stand_in.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Handles are descriptor + 1 so that descriptor 0 never reads as null.
HANDLE HandleFromFd(int fd) { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(fd) + 1); }

int FdFromHandle(HANDLE h) {
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return -1;
    return static_cast<int>(reinterpret_cast<LONG_PTR>(h) - 1);
}

}  // namespace

HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD, LPSECURITY_ATTRIBUTES,
                   DWORD disposition, DWORD, HANDLE) {
    if (fileName == nullptr || access != GENERIC_READ || disposition != OPEN_EXISTING)
        return INVALID_HANDLE_VALUE;
    int fd;
    do {
        fd = open(fileName, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    // Windows refuses to open a directory as a file.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    return HandleFromFd(fd);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead,
              LPOVERLAPPED) {
    if (bytesRead) *bytesRead = 0;
    int fd = FdFromHandle(file);
    if (fd < 0) return FALSE;
    // ReadFile on a disk file only comes up short at the end of the file.
    auto* out = static_cast<unsigned char*>(buffer);
    DWORD done = 0;
    while (done < bytesToRead) {
        ssize_t n = read(fd, out + done, bytesToRead - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FALSE;
        }
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (bytesRead) *bytesRead = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
    int fd = FdFromHandle(file);
    if (fd < 0 || distanceHigh != nullptr) return INVALID_SET_FILE_POINTER;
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
    if (fd < 0) return FALSE;
    return close(fd) == 0 ? TRUE : FALSE;
}
