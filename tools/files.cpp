/*
 * Reads whole files or pieces of them, walks folders for files by extension, and writes files by
 * filling a temporary one beside the target and then giving it the target's name. The path
 * questions and the folder walk are shared, while InputFile, the atomic write and the folder probe
 * have one body for Windows and one for POSIX, with the same results. Failures come back as a
 * return value plus words in `why_ret`. A temporary file is entered in the interrupt registry
 * under TempFileLock when it is made for writing, and taken out under that lock once it is renamed
 * or deleted.
 */
#include "files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "i18n.h"
#include "interrupt.h"
#include "test_hold.h"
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

// Looks at the link itself, not its target, so a dangling link counts as existing and its name as
// taken. A path that cannot be looked at gives false.
bool PathExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Follows links, unlike PathExists: a link to a folder is a folder here. An error gives false.
bool IsDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

namespace {

std::string KindOf(fs::file_type type) {
    switch (type) {
        case fs::file_type::directory: return _("a folder");
        case fs::file_type::fifo: return _("a FIFO (named pipe)");
        case fs::file_type::character:
        case fs::file_type::block: return _("a device");
        case fs::file_type::socket: return _("a socket");
        default: return _("not an ordinary file");
    }
}

// Only the file's extension is lowered, so `extensions` must already be lower case and start with
// the dot: "A.GRP" gives ".grp" and matches ".grp", but would not match ".GRP".
bool HasExtension(const fs::path& path, const std::vector<std::string>& extensions) {
    const std::string ext = AsciiLower(PathBytes(path.extension()));
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

// One folder's entries: subfolders walked (links to folders are not), files
// with the extensions kept, and every one of those that cannot be read said.
void Walk(const fs::path& root, const fs::path& dir, const std::vector<std::string>& extensions,
          std::vector<FoundFile>* found, std::vector<std::string>* skipped) {
    // An unreadable folder costs one line in `skipped` and the walk goes on with its siblings;
    // FindFiles makes this a failure for the top folder alone.
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    if (ec) {
        skipped->push_back(Format(_("%s: skipped, the folder cannot be read: %s"), {DisplayName(dir), ec.message()}));
        return;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            skipped->push_back(
                Format(_("%s: skipped the rest of the folder, it cannot be read: %s"), {DisplayName(dir), ec.message()}));
            return;
        }
        const fs::path& path = it->path();
        std::error_code lec;
        // The entry's own status, not its target's: a link to a folder shows as a link and is not
        // entered, so links cannot send the recursion round in circles.
        const fs::file_status own = fs::symlink_status(path, lec);
        if (fs::is_directory(own)) {
            Walk(root, path, extensions, found, skipped);
            continue;
        }
        // Tested before the target is looked at, so entries with other extensions are passed over
        // without a message, even broken links and devices.
        if (!HasExtension(path, extensions)) continue;
        std::error_code sec;
        const fs::file_status target = fs::status(path, sec);
        if (sec) {
            const bool loop = sec == std::errc::too_many_symbolic_link_levels;
            // Both halves are needed: a plain file deleted between the listing and this look also
            // gives "no such file", but it is not a link that leads nowhere.
            const bool dangling = fs::is_symlink(own) && sec == std::errc::no_such_file_or_directory;
            skipped->push_back(loop       ? Format(_("%s: skipped, a link in a loop"), {DisplayName(path)})
                               : dangling ? Format(_("%s: skipped, a link that leads nowhere"), {DisplayName(path)})
                                          : Format(_("%s: skipped, it cannot be looked at: %s"),
                                                   {DisplayName(path), sec.message()}));
            continue;
        }
        // `target` is the status behind any link, so a link to a regular file is kept, while a
        // link to a folder that has a matching name is reported here.
        if (!fs::is_regular_file(target)) {
            skipped->push_back(Format(_("%s: skipped, %s, not a file"), {DisplayName(path), KindOf(target.type())}));
            continue;
        }
        // Worked out from the path text without touching the disk: with root "in", "in/a/b.grp"
        // gives "a", while "in/x.grp" gives ".", which is turned into the empty path.
        fs::path subdir = path.parent_path().lexically_relative(root);
        if (subdir == ".") subdir.clear();
        found->push_back({path, subdir});
    }
}

}  // namespace

std::string SpecialKind(const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    // A missing path gives "" as well, so an empty result does not prove that there is a file.
    if (ec || fs::is_regular_file(st) || st.type() == fs::file_type::not_found) return "";
    return KindOf(st.type());
}

bool FindFiles(const fs::path& dir, const std::vector<std::string>& extensions, std::vector<FoundFile>* files_ret,
               std::vector<std::string>* skipped_ret, std::string* why_ret) {
    std::error_code ec;
    // Opened only to learn whether `dir` can be read: Walk would merely note the failure as
    // skipped, and the caller would see an empty success.
    fs::directory_iterator probe(dir, ec);
    if (ec) {
        *why_ret = Format(_("cannot read the folder: %s"), {ec.message()});
        return false;
    }
    std::vector<FoundFile> found;
    Walk(dir, dir, extensions, &found, skipped_ret);
    // Directory iteration has no promised order. Paths compare part by part, so "a/z.grp" comes
    // before "b.grp". The skipped messages stay in the order of the walk.
    std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
    *files_ret = std::move(found);
    return true;
}

bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>* bytes_ret, std::string* why_ret) {
    InputFile in;
    if (!in.Open(path, why_ret)) return false;
    // Cleared only once the file is open: a failed open leaves the caller's bytes alone, while a
    // failed read leaves the part read so far.
    bytes_ret->clear();
    // The end is known only when a read gives nothing, so a file of exactly 1 MiB takes a second
    // round that adds no bytes.
    while (!in.AtEnd())
        if (!in.Read(1 << 20, bytes_ret, why_ret)) return false;
    return true;
}

#if defined(_WIN32)

namespace {

// Turns a system error code into words without the closing full stop and line break, so they fit
// inside a longer message: "Access is denied.\r\n" loses its last three characters. A code with no
// text, say 5, becomes "error 5". English is asked for when MessageLanguage() gives null.
std::string SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error,
                                   MessageLanguage() ? 0 : MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
                                   reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // With `n` zero there may be no buffer to build from. A buffer that was given comes from the
    // system's local heap and has to go back through LocalFree.
    std::wstring message = n ? std::wstring(text, n) : L"";
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(error) : WideToUtf8(message);
}

// The process id keeps two running processes apart and the counter keeps calls within one apart.
// For process 1234 the first suffix is ".tmp-1234-0", 11 units, so the name is cut to 244.
std::wstring TempNameFor(const fs::path& path) {
    static std::atomic<unsigned> counter{0};
    const std::wstring suffix = L".tmp-" + std::to_wstring(_getpid()) + L"-" + std::to_wstring(counter++);
    // A name is at most 255 UTF-16 units: the temporary one is cut to fit.
    std::wstring name = path.filename().native();
    if (name.size() > 255 - suffix.size()) name.resize(255 - suffix.size());
    return (path.parent_path() / name).native() + suffix;
}

}  // namespace

InputFile::~InputFile() {
    // The standard input handle belongs to the process and stays open.
    if (handle_ && !standardInput_) CloseHandle(static_cast<HANDLE>(handle_));
}

bool InputFile::Open(const fs::path& path, std::string* why_ret) {
    // Asked first because CreateFileW refuses a folder with a plain access error. The invalid
    // value has every bit set, the folder bit included, so it must be ruled out before that bit is
    // tested.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *why_ret = Format(_("%s, not a file: not read"), {_("a folder")});
        return false;
    }
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *why_ret = Format(_("cannot open: %s"), {SystemMessage(GetLastError())});
        return false;
    }
    const DWORD type = GetFileType(h);
    if (type != FILE_TYPE_DISK) {
        CloseHandle(h);
        *why_ret = Format(_("%s, not a file: not read"), {type == FILE_TYPE_PIPE ? _("a pipe") : _("a device")});
        return false;
    }
    LARGE_INTEGER size;
    // If the size cannot be had, Size() stays 0 and the file can still be read.
    if (GetFileSizeEx(h, &size)) size_ = static_cast<uint64_t>(size.QuadPart);
    handle_ = h;
    return true;
}

void InputFile::OpenStandardInput() {
    handle_ = GetStdHandle(STD_INPUT_HANDLE);
    standardInput_ = true;
}

bool InputFile::Read(uint64_t count, std::vector<uint8_t>* bytes, std::string* why_ret) {
    while (count > 0 && !atEnd_) {
        // The buffer grows by a whole piece, then shrinks to what arrived, so bytes already there
        // are kept even on failure. Pieces of at most 1 MiB keep a huge `count` from reserving
        // memory at once: 2.5 MiB is asked for as 1, 1 and 0.5.
        const size_t at = bytes->size();
        const DWORD want = count > (1u << 20) ? (1u << 20) : static_cast<DWORD>(count);
        bytes->resize(at + want);
        DWORD got = 0;
        const BOOL ok = handle_ && ReadFile(static_cast<HANDLE>(handle_), bytes->data() + at, want, &got, nullptr);
        const DWORD error = ok ? 0 : GetLastError();
        bytes->resize(at + got);
        // A pipe whose writer has closed reports a broken pipe. That is its normal end, so it
        // falls through with nothing got and sets `atEnd_`.
        if (!ok && error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) {
            *why_ret = Format(standardInput_ ? _("cannot read standard input: %s") : _("cannot read: %s"), {SystemMessage(error)});
            return false;
        }
        if (got == 0) atEnd_ = true;
        count -= got;
    }
    return true;
}

WriteOutcome WriteFileAtomically(const fs::path& path, const uint8_t* data, size_t length, bool replace,
                                 std::string* why_ret) {
    const std::wstring temp = TempNameFor(path);
    HANDLE h;
    {
        // Creating and registering share one lock, so the file is not left unregistered while the
        // lock is free. The block ends here to let the lock go during the long write.
        TempFileLock lock;
        // Shared for deletion, so an interrupt can remove it while it is being written.
        h = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            *why_ret = Format(_("cannot create a temporary file beside %s: %s"),
                              {DisplayName(path), SystemMessage(GetLastError())});
            return WriteOutcome::kFailed;
        }
        RegisterTempFile(temp);
    }
    bool ok = true;
    DWORD error = 0;
    for (size_t at = 0; ok && at < length;) {
        DWORD done = 0;
        // WriteFile takes a 32-bit count, so longer data goes in pieces of up to 1 GiB. A write
        // that takes nothing counts as failed, or the loop would not end.
        const DWORD want = length - at > (1u << 30) ? (1u << 30) : static_cast<DWORD>(length - at);
        ok = WriteFile(h, data + at, want, &done, nullptr) && done > 0;
        if (!ok) error = GetLastError();
        at += done;
    }
    TestHoldPoint("temp-written");
    // The handle is closed even after a failed write, and must be before the file is renamed.
    // Closing can itself report an error, which is kept only if no earlier one is there.
    if (!CloseHandle(h) && ok) {
        ok = false;
        error = GetLastError();
    }
    // Held to the return, so the rename or deletion and the ForgetTempFile that goes with it are
    // one step for others who take the lock.
    TempFileLock lock;
    if (!ok) {
        *why_ret = Format(_("cannot write %s: %s"), {DisplayName(path), SystemMessage(error)});
        DeleteFileW(temp.c_str());
        ForgetTempFile(temp);
        return WriteOutcome::kFailed;
    }
    // Without the replace flag the move itself fails when the name is taken, so no separate check
    // is needed that another process could overtake.
    const BOOL moved = MoveFileExW(temp.c_str(), path.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0);
    // Read before DeleteFileW, which may overwrite it. After a successful move the value is not
    // used.
    error = GetLastError();
    if (!moved) DeleteFileW(temp.c_str());
    ForgetTempFile(temp);
    if (moved) return WriteOutcome::kWritten;
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return WriteOutcome::kExists;
    *why_ret = Format(_("cannot rename into %s: %s"), {DisplayName(path), SystemMessage(error)});
    return WriteOutcome::kFailed;
}

bool CanWriteInto(const fs::path& dir, std::string* why_ret) {
    const std::wstring temp = TempNameFor(dir / L"tesmora-probe");
    TempFileLock lock;
    // The system deletes the probe when its handle closes, so it is not registered for removal.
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
    // The name is cut so the temporary one stays within NAME_MAX (255 bytes).
    constexpr size_t kSuffix = sizeof ".tmp-XXXXXX" - 1, kNameMax = 255;
    // The suffix is 11 bytes, so at most 244 bytes of the name are kept.
    std::string name = path.filename().native();
    if (name.size() > kNameMax - kSuffix) name.resize(kNameMax - kSuffix);
    std::string temp = (path.parent_path() / name).native() + ".tmp-XXXXXX";
    TempFileLock lock;
    // mkstemp writes the chosen letters over the X's in `temp`, so the name is registered only
    // afterwards.
    const int fd = mkstemp(temp.data());
    if (fd < 0) return -1;
    RegisterTempFile(temp);
    // With a umask of 022 this gives 0644.
    fchmod(fd, 0666 & ~ProcessUmask());
    *temp_ret = std::move(temp);
    return fd;
}

// The caller must hold TempFileLock, so that deleting and forgetting are not split.
void RemoveTemp(const std::string& temp) {
    unlink(temp.c_str());
    ForgetTempFile(temp);
}

}  // namespace

InputFile::~InputFile() {
    if (fd_ >= 0 && !standardInput_) close(fd_);
}

bool InputFile::Open(const fs::path& path, std::string* why_ret) {
    // Non-blocking, so a FIFO with no writer does not hold us; refused below.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *why_ret = Format(_("cannot open: %s"), {Errno(errno)});
        return false;
    }
    struct stat st;
    // Asks about the open descriptor rather than the path, so the answer is for the very file that
    // will be read, even if the name has since been given to another.
    if (fstat(fd, &st) != 0) {
        *why_ret = Format(_("cannot open: %s"), {Errno(errno)});
        close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        const char* kind = S_ISDIR(st.st_mode)    ? _("a folder")
                           : S_ISFIFO(st.st_mode) ? _("a FIFO (named pipe)")
                           : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? _("a device")
                           : S_ISSOCK(st.st_mode) ? _("a socket")
                                                  : _("not an ordinary file");
        *why_ret = Format(_("%s, not a file: not read"), {kind});
        close(fd);
        return false;
    }
    // Only a regular file gets this far, so the non-blocking mode has done its work and is taken
    // off, the other flags kept.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    size_ = static_cast<uint64_t>(st.st_size);
    fd_ = fd;
    return true;
}

void InputFile::OpenStandardInput() {
    // `size_` stays 0, and the destructor leaves descriptor 0 open.
    fd_ = 0;
    standardInput_ = true;
}

bool InputFile::Read(uint64_t count, std::vector<uint8_t>* bytes, std::string* why_ret) {
    while (count > 0 && !atEnd_) {
        const size_t at = bytes->size();
        const size_t want = count > (1u << 20) ? (1u << 20) : static_cast<size_t>(count);
        bytes->resize(at + want);
        const ssize_t n = read(fd_, bytes->data() + at, want);
        // Saved before the resize, which could change errno.
        const int err = errno;
        bytes->resize(at + (n > 0 ? static_cast<size_t>(n) : 0));
        // A signal came before any data. The buffer is already back to its old length, so the same
        // piece is asked for again.
        if (n < 0 && err == EINTR) continue;
        if (n < 0) {
            *why_ret = Format(standardInput_ ? _("cannot read standard input: %s") : _("cannot read: %s"), {Errno(err)});
            return false;
        }
        if (n == 0) atEnd_ = true;
        count -= static_cast<size_t>(n);
    }
    return true;
}

WriteOutcome WriteFileAtomically(const fs::path& path, const uint8_t* data, size_t length, bool replace,
                                 std::string* why_ret) {
    std::string temp;
    const int fd = CreateTemp(path, &temp);
    if (fd < 0) {
        *why_ret = Format(_("cannot create a temporary file beside %s: %s"), {DisplayName(path), Errno(errno)});
        return WriteOutcome::kFailed;
    }
    int err = 0;
    // A write may take only part: of 10000 bytes, 4096 may go first and the next round starts
    // there. With `length` 0 the loop is skipped and an empty file results.
    for (size_t at = 0; at < length;) {
        const ssize_t done = write(fd, data + at, length - at);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            // A write that takes nothing sets no errno, so it is reported as a full disk instead
            // of being tried for ever.
            err = done < 0 ? errno : ENOSPC;
            break;
        }
        at += static_cast<size_t>(done);
    }
    TestHoldPoint("temp-written");
    // close can be the first to report a failed write, as on network file systems. An earlier
    // error is kept, since it is the cause.
    if (close(fd) != 0 && err == 0) err = errno;
    // Taken only now because CreateTemp takes and releases the lock itself. It covers the paths
    // below, which each end in RemoveTemp or ForgetTempFile.
    TempFileLock lock;
    if (err != 0) {
        *why_ret = Format(_("cannot write %s: %s"), {DisplayName(path), Errno(err)});
        RemoveTemp(temp);
        return WriteOutcome::kFailed;
    }
    if (replace) {
        if (rename(temp.c_str(), path.c_str()) != 0) {
            *why_ret = Format(_("cannot rename into %s: %s"), {DisplayName(path), Errno(errno)});
            RemoveTemp(temp);
            return WriteOutcome::kFailed;
        }
        // The rename has used up the temporary name, so there is nothing to delete, only the
        // registry entry to drop.
        ForgetTempFile(temp);
        return WriteOutcome::kWritten;
    }
    // A hard link fails if the name exists, where rename would replace it.
    if (link(temp.c_str(), path.c_str()) == 0) {
        // Both names now stand for the same file, so removing the temporary one leaves the target
        // whole.
        RemoveTemp(temp);
        return WriteOutcome::kWritten;
    }
    // Kept for the message at the end, since the calls below may change errno.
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
    // Looks again, so a target that was there already, or appeared meanwhile, is told as kExists
    // and not as a failure.
    if (PathExists(path)) return WriteOutcome::kExists;
    *why_ret = Format(_("cannot write %s: %s"), {DisplayName(path), Errno(err)});
    return WriteOutcome::kFailed;
}

bool CanWriteInto(const fs::path& dir, std::string* why_ret) {
    std::string temp;
    const int fd = CreateTemp(dir / "tesmora-probe", &temp);
    if (fd < 0) {
        *why_ret = Errno(errno);
        return false;
    }
    // CreateTemp has registered the probe, so it goes through RemoveTemp under the lock like any
    // other temporary file.
    close(fd);
    TempFileLock lock;
    RemoveTemp(temp);
    return true;
}

#endif
