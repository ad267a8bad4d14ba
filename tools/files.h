// Whole files in and out. Outputs are written to a temporary file beside the
// target and renamed over it, so a reader never sees half a picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// False with "cannot open: <reason>" or "cannot read: <reason>".
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes_ret, std::string* why_ret);

enum class WriteOutcome { kWritten, kExists, kFailed };

// Without `replace` an existing file is never touched (kExists), even when it
// appears while we write.
WriteOutcome WriteFileAtomically(const std::string& path, const uint8_t* data, size_t length, bool replace,
                                 std::string* why_ret);

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);

// Every *.grp (any case) below `dir`, sorted, each with the folder it lies in
// relative to `dir` ("" for `dir` itself). False with the reason when `dir`
// cannot be walked.
struct FoundFile {
    std::string path;
    std::string subdir;
};
bool FindGrpFiles(const std::string& dir, std::vector<FoundFile>* files_ret, std::string* why_ret);
