#include "files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "interrupt.h"
#include "text.h"

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

bool PathExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool IsDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool FindFiles(const fs::path& dir, const std::vector<std::string>& extensions, std::vector<FoundFile>* files_ret,
               std::string* why_ret) {
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    if (ec) {
        *why_ret = "cannot read the folder: " + ec.message();
        return false;
    }
    std::vector<FoundFile> found;
    for (; it != end; it.increment(ec)) {
        if (ec) {
            *why_ret = "cannot read the folder: " + ec.message();
            return false;
        }
        const std::string ext = AsciiLower(PathBytes(it->path().extension()));
        if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) continue;
        if (!it->is_regular_file(ec)) continue;
        fs::path subdir = it->path().parent_path().lexically_relative(dir);
        if (subdir == ".") subdir.clear();
        found.push_back({it->path(), subdir});
    }
    std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
    *files_ret = std::move(found);
    return true;
}

#if defined(_WIN32)

namespace {

std::string SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
                                   reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n ? std::wstring(text, n) : L"";
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(error) : WideToUtf8(message);
}

std::wstring TempNameFor(const fs::path& path) {
    static std::atomic<unsigned> counter{0};
    return path.native() + L".tmp-" + std::to_wstring(_getpid()) + L"-" + std::to_wstring(counter++);
}

}  // namespace

bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>* bytes_ret, std::string* why_ret) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *why_ret = "cannot open: " + SystemMessage(GetLastError());
        return false;
    }
    bytes_ret->clear();
    std::vector<uint8_t> chunk(1 << 16);
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) {
            *why_ret = "cannot read: " + SystemMessage(GetLastError());
            ok = false;
            break;
        }
        if (got == 0) break;
        bytes_ret->insert(bytes_ret->end(), chunk.begin(), chunk.begin() + got);
    }
    CloseHandle(h);
    return ok;
}

WriteOutcome WriteFileAtomically(const fs::path& path, const uint8_t* data, size_t length, bool replace,
                                 std::string* why_ret) {
    const std::wstring temp = TempNameFor(path);
    HANDLE h;
    {
        TempFileLock lock;
        // Shared for deletion, so an interrupt can remove it while it is being written.
        h = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            *why_ret = "cannot create a temporary file beside " + DisplayName(path) + ": " +
                       SystemMessage(GetLastError());
            return WriteOutcome::kFailed;
        }
        RegisterTempFile(temp);
    }
    bool ok = true;
    DWORD error = 0;
    for (size_t at = 0; ok && at < length;) {
        DWORD done = 0;
        const DWORD want = length - at > (1u << 30) ? (1u << 30) : static_cast<DWORD>(length - at);
        ok = WriteFile(h, data + at, want, &done, nullptr) && done > 0;
        if (!ok) error = GetLastError();
        at += done;
    }
    if (!CloseHandle(h) && ok) {
        ok = false;
        error = GetLastError();
    }
    TempFileLock lock;
    if (!ok) {
        *why_ret = "cannot write " + DisplayName(path) + ": " + SystemMessage(error);
        DeleteFileW(temp.c_str());
        ForgetTempFile(temp);
        return WriteOutcome::kFailed;
    }
    const BOOL moved = MoveFileExW(temp.c_str(), path.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0);
    error = GetLastError();
    if (!moved) DeleteFileW(temp.c_str());
    ForgetTempFile(temp);
    if (moved) return WriteOutcome::kWritten;
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return WriteOutcome::kExists;
    *why_ret = "cannot rename into " + DisplayName(path) + ": " + SystemMessage(error);
    return WriteOutcome::kFailed;
}

bool CanWriteInto(const fs::path& dir, std::string* why_ret) {
    const std::wstring temp = TempNameFor(dir / L"tesmora-probe");
    TempFileLock lock;
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *why_ret = SystemMessage(GetLastError());
        return false;
    }
    CloseHandle(h);
    return true;
}

#else

namespace {

std::string Errno(int err) { return std::strerror(err); }

// A temporary file beside `path`, made 0666 less the umask as an ordinary
// file is (mkstemp makes it 0600), and registered for removal on interrupt.
int CreateTemp(const fs::path& path, std::string* temp_ret) {
    std::string temp = path.native() + ".tmp-XXXXXX";
    TempFileLock lock;
    const int fd = mkstemp(temp.data());
    if (fd < 0) return -1;
    RegisterTempFile(temp);
    fchmod(fd, 0666 & ~ProcessUmask());
    *temp_ret = std::move(temp);
    return fd;
}

void RemoveTemp(const std::string& temp) {
    unlink(temp.c_str());
    ForgetTempFile(temp);
}

}  // namespace

bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>* bytes_ret, std::string* why_ret) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why_ret = "cannot open: " + Errno(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        *why_ret = "cannot read: " + Errno(EISDIR);
        return false;
    }
    bytes_ret->clear();
    uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why_ret = "cannot read: " + Errno(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        bytes_ret->insert(bytes_ret->end(), chunk, chunk + n);
    }
    close(fd);
    return true;
}

WriteOutcome WriteFileAtomically(const fs::path& path, const uint8_t* data, size_t length, bool replace,
                                 std::string* why_ret) {
    std::string temp;
    const int fd = CreateTemp(path, &temp);
    if (fd < 0) {
        *why_ret = "cannot create a temporary file beside " + DisplayName(path) + ": " + Errno(errno);
        return WriteOutcome::kFailed;
    }
    int err = 0;
    for (size_t at = 0; at < length;) {
        const ssize_t done = write(fd, data + at, length - at);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            err = done < 0 ? errno : ENOSPC;
            break;
        }
        at += static_cast<size_t>(done);
    }
    if (close(fd) != 0 && err == 0) err = errno;
    TempFileLock lock;
    if (err != 0) {
        *why_ret = "cannot write " + DisplayName(path) + ": " + Errno(err);
        RemoveTemp(temp);
        return WriteOutcome::kFailed;
    }
    if (replace) {
        if (rename(temp.c_str(), path.c_str()) != 0) {
            *why_ret = "cannot rename into " + DisplayName(path) + ": " + Errno(errno);
            RemoveTemp(temp);
            return WriteOutcome::kFailed;
        }
        ForgetTempFile(temp);
        return WriteOutcome::kWritten;
    }
    // A hard link fails if the name exists, where rename would replace it.
    if (link(temp.c_str(), path.c_str()) == 0) {
        RemoveTemp(temp);
        return WriteOutcome::kWritten;
    }
    err = errno;
    if (err == EEXIST) {
        RemoveTemp(temp);
        return WriteOutcome::kExists;
    }
    // Some file systems have no hard links; there a small race is unavoidable.
    if (!PathExists(path) && rename(temp.c_str(), path.c_str()) == 0) {
        ForgetTempFile(temp);
        return WriteOutcome::kWritten;
    }
    RemoveTemp(temp);
    if (PathExists(path)) return WriteOutcome::kExists;
    *why_ret = "cannot write " + DisplayName(path) + ": " + Errno(err);
    return WriteOutcome::kFailed;
}

bool CanWriteInto(const fs::path& dir, std::string* why_ret) {
    std::string temp;
    const int fd = CreateTemp(dir / "tesmora-probe", &temp);
    if (fd < 0) {
        *why_ret = Errno(errno);
        return false;
    }
    close(fd);
    TempFileLock lock;
    RemoveTemp(temp);
    return true;
}

#endif
