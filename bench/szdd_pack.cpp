// The one place that knows which compressor makes the benchmark containers.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "bench_data.h"

extern char** environ;

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(2);
}

bool ReadFile(const std::string& path, Bytes* bytes_ret) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes_ret->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("cannot write " + path);
}

std::string ContentKey(const Bytes& bytes) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes) hash = (hash ^ b) * 0x100000001B3ull;
    char key[64];
    std::snprintf(key, sizeof key, "%016llx-%zu", static_cast<unsigned long long>(hash),
                  bytes.size());
    return key;
}

// mscompress writes NAME_ next to NAME.
Bytes RunMscompress(const Bytes& expanded) {
    char dir[] = "/tmp/tesmora-mscompress-XXXXXX";
    if (mkdtemp(dir) == nullptr) Fail("cannot make a temporary folder");
    const std::string input = std::string(dir) + "/image";
    WriteFile(input, expanded);
    char program[] = "mscompress";
    char* argv[] = {program, const_cast<char*>(input.c_str()), nullptr};
    pid_t pid;
    int status = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail("mscompress failed (Debian package mscompress)");
    Bytes container;
    if (!ReadFile(input + "_", &container)) Fail("mscompress left no output");
    std::remove(input.c_str());
    std::remove((input + "_").c_str());
    rmdir(dir);
    return container;
}

}  // namespace

std::string BenchCacheDir() {
    const char* dir = std::getenv("TESMORA_BENCH_CACHE");
    return dir && *dir ? dir : "/tmp/tesmora-bench-cache";
}

Bytes CompressToSzdd(const Bytes& expanded) {
    const std::string cacheDir = BenchCacheDir();
    const std::string cached = cacheDir + "/" + ContentKey(expanded) + ".szdd";
    Bytes container;
    if (ReadFile(cached, &container) && container.size() >= 14) return container;
    container = RunMscompress(expanded);
    mkdir(cacheDir.c_str(), 0755);
    const std::string partial = cached + "." + std::to_string(getpid());
    WriteFile(partial, container);
    std::rename(partial.c_str(), cached.c_str());
    return container;
}
