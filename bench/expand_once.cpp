// Expands one benchmark input once with one decoder, for counting
// instructions under callgrind (bench/callgrind.sh):
//   tesmora_expand_once fast|reference|mspack anime|photo|random WIDTH HEIGHT
// Prints the number of output bytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_data.h"
#include "decode/lzss.h"
#include "bench/mspack_memory.h"
#include "testing/reference_lzss.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s fast|reference|mspack anime|photo|random WIDTH HEIGHT\n",
                     argv[0]);
        return 2;
    }
    const std::string subject = argv[1], kindName = argv[2];
    PictureKind kind;
    if (!ParsePictureKind(kindName, &kind)) {
        std::fprintf(stderr, "unknown kind %s\n", kindName.c_str());
        return 2;
    }
    const auto width = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const auto height = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
    // The same seeds as the benchmark's inputs.
    const Bytes expanded = BenchPicture(kind, width, height);
    const Bytes container = CompressToSzdd(expanded);
    Bytes output(expanded.size() + 4096, 0);
    size_t produced = 0;
    if (subject == "fast")
        produced = LzssExpand(StreamOf(container), StreamLengthOf(container), output.data(),
                              expanded.size());
    else if (subject == "reference")
        produced = ReferenceLzssExpand(StreamOf(container), StreamLengthOf(container),
                                       output.data(), expanded.size());
    else
        produced = MspackExpand(container.data(), container.size(), output.data(), output.size());
    if (produced != expanded.size() || std::memcmp(output.data(), expanded.data(), produced) != 0) {
        std::fprintf(stderr, "%s: output differs\n", subject.c_str());
        return 1;
    }
    std::printf("%zu\n", produced);
    return 0;
}
