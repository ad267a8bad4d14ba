// Whole files in and out, by path (wide names on Windows). Outputs are
// written to a temporary file beside the target and renamed over it, so a
// reader never sees half a picture and an interrupt leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// False with "cannot open: <reason>" or "cannot read: <reason>".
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
// (empty for `dir` itself). False with the reason when `dir` cannot be walked.
struct FoundFile {
    std::filesystem::path path;
    std::filesystem::path subdir;
};
bool FindFiles(const std::filesystem::path& dir, const std::vector<std::string>& extensions,
               std::vector<FoundFile>* files_ret, std::string* why_ret);
