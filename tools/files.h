// Whole files in and out, by path (wide names on Windows). Outputs are
// written to a temporary file beside the target and renamed over it, so a
// reader never sees half a picture and an interrupt leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A file opened for reading, a little at a time, so the first bytes can
// judge it before the rest is read. Only ordinary files are opened: a FIFO,
// a device or a folder is refused with words that say so, and opening one
// never blocks.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False with "cannot open: <reason>" or "<what it is>, not a file: not read".
    bool Open(const std::filesystem::path& path, std::string* why_ret);
    // Standard input, whatever it is (a pipe is what it is for).
    void OpenStandardInput();
    // Appends up to `count` more bytes; fewer only at the end of the file.
    // False with "cannot read: <reason>".
    bool Read(uint64_t count, std::vector<uint8_t>* bytes, std::string* why_ret);
    bool AtEnd() const { return atEnd_; }
    // The file's size when it is an ordinary file, else 0.
    uint64_t Size() const { return size_; }

private:
#if defined(_WIN32)
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    bool standardInput_ = false;
    bool atEnd_ = false;
    uint64_t size_ = 0;
};

// The whole of an ordinary file. False with the reason, as InputFile says it.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>* bytes_ret, std::string* why_ret);

enum class WriteOutcome { kWritten, kExists, kFailed };

// Without `replace` an existing file is never touched (kExists), even when it
// appears while we write.
WriteOutcome WriteFileAtomically(const std::filesystem::path& path, const uint8_t* data, size_t length, bool replace,
                                 std::string* why_ret);

// Whether a file can be made in `dir`: a temporary file is created and
// removed. False with the reason.
bool CanWriteInto(const std::filesystem::path& dir, std::string* why_ret);

bool PathExists(const std::filesystem::path& path);
bool IsDirectory(const std::filesystem::path& path);

// Every file below `dir` whose extension (any case) is one of `extensions`
// (".grp"), in name order, each with the folder it lies in relative to `dir`
// (empty for `dir` itself). Entries with such a name that are no ordinary
// file (a FIFO, a device, a folder, a link that leads nowhere or in a loop)
// and folders that cannot be read go to `skipped_ret`, each "NAME: why".
// False with the reason when `dir` itself cannot be walked.
struct FoundFile {
    std::filesystem::path path;
    std::filesystem::path subdir;
};
bool FindFiles(const std::filesystem::path& dir, const std::vector<std::string>& extensions,
               std::vector<FoundFile>* files_ret, std::vector<std::string>* skipped_ret, std::string* why_ret);

// What a path that is no ordinary file is, for messages ("a FIFO (named
// pipe)"); "" for an ordinary file or one that cannot be looked at.
std::string SpecialKind(const std::filesystem::path& path);
