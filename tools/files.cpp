#include "tools/files.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#include <process.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

bool PathExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::u8path(path), ec);
}

bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::u8path(path), ec);
}

bool FindGrpFiles(const std::string& dir, std::vector<FoundFile>* files_ret, std::string* why_ret) {
    std::error_code ec;
    const fs::path root = fs::u8path(dir);
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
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
        std::string ext = it->path().extension().u8string();
        for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (ext != ".grp" || !it->is_regular_file(ec)) continue;
        std::string subdir = it->path().parent_path().lexically_relative(root).u8string();
        if (subdir == ".") subdir.clear();
        found.push_back({it->path().u8string(), subdir});
    }
    std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
    *files_ret = std::move(found);
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes_ret, std::string* why_ret) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *why_ret = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    bytes_ret->clear();
    uint8_t chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes_ret->insert(bytes_ret->end(), chunk, chunk + n);
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (failed) {
        *why_ret = std::string("cannot read: ") + std::strerror(err);
        return false;
    }
    return true;
}

#if defined(_WIN32)

WriteOutcome WriteFileAtomically(const std::string& path, const uint8_t* data, size_t length, bool replace,
                                 std::string* why_ret) {
    static std::atomic<unsigned> counter{0};
    const std::string temp = path + ".tmp" + std::to_string(_getpid()) + "-" + std::to_string(counter++);
    HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *why_ret = "cannot create " + temp + " (error " + std::to_string(GetLastError()) + ")";
        return WriteOutcome::kFailed;
    }
    bool ok = true;
    for (size_t at = 0; ok && at < length;) {
        DWORD done = 0;
        const DWORD want = length - at > (1u << 30) ? (1u << 30) : static_cast<DWORD>(length - at);
        ok = WriteFile(h, data + at, want, &done, nullptr) && done > 0;
        at += done;
    }
    ok = CloseHandle(h) && ok;
    if (!ok) {
        *why_ret = "cannot write " + temp;
        DeleteFileA(temp.c_str());
        return WriteOutcome::kFailed;
    }
    if (!MoveFileExA(temp.c_str(), path.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
        const DWORD err = GetLastError();
        DeleteFileA(temp.c_str());
        if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) return WriteOutcome::kExists;
        *why_ret = "cannot rename into " + path + " (error " + std::to_string(err) + ")";
        return WriteOutcome::kFailed;
    }
    return WriteOutcome::kWritten;
}

#else

WriteOutcome WriteFileAtomically(const std::string& path, const uint8_t* data, size_t length, bool replace,
                                 std::string* why_ret) {
    std::string temp = path + ".tmp-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        *why_ret = "cannot create a temporary file beside " + path + ": " + std::strerror(errno);
        return WriteOutcome::kFailed;
    }
    // mkstemp makes the file 0600; an output is an ordinary file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    for (size_t at = 0; at < length;) {
        const ssize_t done = write(fd, data + at, length - at);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            *why_ret = "cannot write " + temp + ": " + std::strerror(errno);
            close(fd);
            unlink(temp.c_str());
            return WriteOutcome::kFailed;
        }
        at += static_cast<size_t>(done);
    }
    if (close(fd) != 0) {
        *why_ret = "cannot write " + temp + ": " + std::strerror(errno);
        unlink(temp.c_str());
        return WriteOutcome::kFailed;
    }
    if (replace) {
        if (rename(temp.c_str(), path.c_str()) != 0) {
            *why_ret = "cannot rename into " + path + ": " + std::strerror(errno);
            unlink(temp.c_str());
            return WriteOutcome::kFailed;
        }
        return WriteOutcome::kWritten;
    }
    // A hard link fails if the name exists, where rename would replace it.
    if (link(temp.c_str(), path.c_str()) == 0) {
        unlink(temp.c_str());
        return WriteOutcome::kWritten;
    }
    const int err = errno;
    if (err == EEXIST) {
        unlink(temp.c_str());
        return WriteOutcome::kExists;
    }
    // Some file systems have no hard links; there a small race is unavoidable.
    if (!PathExists(path) && rename(temp.c_str(), path.c_str()) == 0) return WriteOutcome::kWritten;
    unlink(temp.c_str());
    if (PathExists(path)) return WriteOutcome::kExists;
    *why_ret = "cannot write " + path + ": " + std::strerror(err);
    return WriteOutcome::kFailed;
}

#endif
