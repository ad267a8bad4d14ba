// Writes the hostile-size table's files into a folder, one per line on
// standard output: name, then the library's status name for it.
#include <cstdio>
#include <fstream>
#include <string>

#include "testing/hostile.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    auto files = HostileGrpFiles();
    for (auto& f : HostilePictureFiles()) files.push_back(f);
    for (const HostileFile& f : files) {
        std::ofstream out(dir + "/" + f.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "%s: cannot write\n", (dir + "/" + f.name).c_str());
            return 1;
        }
        std::printf("%s %s\n", f.name.c_str(), f.name.size() > 4 && f.name.substr(f.name.size() - 4) == ".grp"
                                                    ? tesmora_status_name(f.status)
                                                    : "-");
    }
    return 0;
}
