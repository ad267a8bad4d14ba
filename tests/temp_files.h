// A private temporary folder per test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// Makes a fresh folder on construction and deletes it with its contents on destruction, so paths
// from Path and Write must not be used after the object is gone.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/tesmora-test-XXXXXX";
        // mkdtemp overwrites the X's in place, so pattern must be a writable array.
        const char* made = mkdtemp(pattern);
        path_ = made ? made : "";
    }
    ~TempDir() {
        std::string cmd = "rm -rf '" + path_ + "'";
        if (!path_.empty()) (void)std::system(cmd.c_str());
    }
    // A copy's destructor would delete the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Path(const std::string& name) const { return path_ + "/" + name; }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::string p = Path(name);
        // The unnamed stream closes at the end of this statement, so the bytes are flushed before
        // the path is returned.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p;
    }

    static bool Exists(const std::string& p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0;
    }

private:
    std::string path_;
};
