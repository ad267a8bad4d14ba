/*
 * Writes the given bytes to a temporary file and returns its path, the same one on each call, with
 * the contents replaced.
 */
#include "fuzz/fuzz_input.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace fuzz {

const char* WriteScratchFile(const uint8_t* data, size_t size) {
    // One file per process, so parallel fuzzing jobs do not share it.
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/tesmora-fuzz-" + std::to_string(getpid()) + ".grp";
    }();
    // Registered after path is constructed, so the handler runs before path is destroyed.
    static const bool removedAtExit = [] { return std::atexit([] { unlink(path.c_str()); }) == 0; }();
    (void)removedAtExit;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) Broken("cannot write the scratch file");
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) Broken("cannot write the scratch file");
        // write may take fewer bytes than asked; the loop sends the rest.
        done += static_cast<size_t>(n);
    }
    close(fd);
    return path.c_str();
}

}  // namespace fuzz
