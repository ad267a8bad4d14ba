// Running the built tesmora program from tests, files in a scratch folder of
// each test's own, and PNG files read back with libpng rather than our code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/picture.h"

namespace cli {

using Bytes = std::vector<uint8_t>;

struct Run {
    int status;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs `tesmora ARGS` in `dir` with stdout and stderr sent to files (pipes,
// never a terminal).
Run RunTesmora(const std::string& dir, const std::string& args);

// A fresh empty folder; removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);

// Width, height, palette (768 bytes) and indices of a colour-type 3, 8-bit
// PNG, through libpng's own reading; false for anything else.
bool ReadPalettedPng(const std::string& path, IndexedPicture* picture_ret);

}  // namespace cli
