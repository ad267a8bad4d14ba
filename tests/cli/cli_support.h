// Running the built tesmora program from tests, files in a scratch folder of
// each test's own, pictures made by our own code, and PNG files read back
// with libpng rather than our code.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "picture.h"
#include "testing/synth.h"

// A picture we draw ourselves, as the tool holds it.
IndexedPicture Drawn(SynthKind kind, uint32_t width, uint32_t height, uint32_t seed);

namespace cli {

using Bytes = std::vector<uint8_t>;

struct Run {
    int status;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs `tesmora ARGS...` in `dir`, standard input from `input` (a path),
// stdout and stderr into files (pipes, never a terminal). No shell between.
Run RunTesmora(const std::string& dir, const std::vector<std::string>& args, const std::string& input = "/dev/null");
// The same with the arguments split at spaces; 'single quotes' keep spaces.
Run RunTesmora(const std::string& dir, const std::string& args);
// The same for a user who reads Japanese (LANGUAGE=ja, LC_ALL=C.UTF-8).
Run RunTesmoraInJapanese(const std::string& dir, const std::string& args);

// The English words (four letters or more) of a message meant to be Japanese,
// leaving out what is typed or named as it is (options, file names, 「…」).
std::string EnglishWords(const std::string& text);

// Starts tesmora in `dir` without waiting, stderr into `errors` (stdout
// thrown away), with TESMORA_TEST_HOLD set to `hold` if it is not empty
// (tools/test_hold.h); WaitFor gives the exit status, or 128 + the signal
// that ended it; a program still running after 5 minutes is killed and
// reported (-1).
pid_t StartTesmora(const std::string& dir, const std::vector<std::string>& args, const std::string& errors,
                   const std::string& hold = "");
int WaitFor(pid_t pid);

// Waits until tesmora, started with hold "POINT:N:FILE", holds there, that
// is until FILE exists. Empty when it does; otherwise what went wrong: it
// exited first (then it has been waited for), or 2 minutes passed.
std::string WaitForHold(pid_t pid, const std::string& file);

// A fresh empty folder; removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);
// Every file and folder below `dir`, as paths relative to it ("sub/a.png").
std::set<std::string> FilesBelow(const std::string& dir);
bool Contains(const std::string& text, const std::string& part);

// A GRP file of one of our own pictures, written by tesmora_encode.
Bytes PackedPicture(const IndexedPicture& picture);
Bytes PackedPicture(uint32_t width, uint32_t height, uint32_t seed);

// A palettised 8-bit PNG with 256 entries, read by libpng.
bool ReadPalettedPng(const std::string& path, IndexedPicture* picture_ret);

}  // namespace cli
