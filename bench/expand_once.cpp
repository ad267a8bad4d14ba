// Expands one benchmark input once with one decoder, for counting
// instructions under callgrind (bench/callgrind.sh):
//   tesmora_expand_once SUBJECT anime|photo|random WIDTH HEIGHT
// SUBJECT: fast (LzssExpand), before (LzssExpand as it was), staged (through
// the window, each stretch copied on into a whole output), reference,
// mspack; or picture / picture-before: GetPicture in memory mode, now and as
// it was, its rows checked.
// Prints the number of output bytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/baseline/baseline.h"
#include "bench/bench_data.h"
#include "host/exports.h"
#include "decode/lzss.h"
#include "bench/mspack_memory.h"
#include "testing/reference_lzss.h"

namespace {

// The context is the address of the caller's write position. Moving it on by `count` makes
// successive stretches join end to end, so they must arrive in output order.
void CopyOut(void* context, const uint8_t* bytes, size_t count) {
    auto** at = static_cast<uint8_t**>(context);
    std::memcpy(*at, bytes, count);
    *at += count;
}

}  // namespace

// Runs the chosen subject once and compares its result with the bytes that were compressed. The
// exit code is 2 for bad arguments, 1 for a wrong result and 0 when all matches, so a count taken
// from a failed run can be told apart.
int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s fast|before|staged|reference|mspack|picture|picture-before "
                     "anime|photo|random WIDTH HEIGHT\n",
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
    // The uncompressed picture is kept, since both paths below compare against it.
    const Bytes container = CompressToSzdd(expanded);
    // The picture subjects give back a block of rows instead of the expanded bytes, so they have a
    // check of their own and return early.
    if (subject == "picture" || subject == "picture-before") {
        HLOCAL info = nullptr, pixels = nullptr;
        const auto* buf = reinterpret_cast<LPCSTR>(container.data());
        const auto len = static_cast<LONG_PTR>(container.size());
        const int result = subject == "picture" ? GetPicture(buf, len, 1, &info, &pixels, nullptr, 0)
                                                : baseline::GetPicture(buf, len, 1, &info, &pixels);
        // Rows are padded to a multiple of 4: a width of 641 gives 644, while 640 stays as it is.
        const size_t stride = (width + 3) & ~3u;
        bool same = result == 0;
        // The block is bottom-up, so picture row 0 is compared with its last row, and only `width`
        // bytes of each, leaving the padding out. A failed call leaves `same` false, so the loop
        // never touches `pixels`.
        for (uint32_t row = 0; same && row < height; ++row)
            same = std::memcmp(static_cast<const uint8_t*>(pixels) + size_t{height - 1 - row} * stride,
                               expanded.data() + 781 + size_t{row} * width, width) == 0;
        if (!same) {
            std::fprintf(stderr, "%s: rows differ\n", subject.c_str());
            return 1;
        }
        // Both blocks belong to the caller after a successful call.
        LocalFree(info);
        LocalFree(pixels);
        // Prints the expanded length, not the size of the pixel block, so the number matches that
        // of the other subjects.
        std::printf("%zu\n", expanded.size());
        return 0;
    }
    // The other decoders are given the exact length, but mspack gets the whole buffer: output up
    // to 4096 bytes too long then shows as a wrong count below.
    Bytes output(expanded.size() + 4096, 0);
    size_t produced = 0;
    if (subject == "fast")
        produced = LzssExpand(StreamOf(container), StreamLengthOf(container), output.data(),
                              expanded.size());
    else if (subject == "before")
        produced = baseline::LzssExpand(StreamOf(container), StreamLengthOf(container), output.data(),
                                        expanded.size());
    else if (subject == "staged") {
        // The decoder works in the window and hands its bytes to CopyOut, which moves `at` through
        // the output; hence the address of `at` is passed and not its value.
        Bytes window(kLzssStagedWindowSize);
        uint8_t* at = output.data();
        produced = LzssExpandStaged(StreamOf(container), StreamLengthOf(container), expanded.size(),
                                    window.data(), CopyOut, &at);
    } else if (subject == "reference")
        produced = ReferenceLzssExpand(StreamOf(container), StreamLengthOf(container),
                                       output.data(), expanded.size());
    else
        produced = MspackExpand(container.data(), container.size(), output.data(), output.size());
    // The length is tested first, so memcmp runs only when `produced` equals the expected size and
    // stays inside both buffers.
    if (produced != expanded.size() || std::memcmp(output.data(), expanded.data(), produced) != 0) {
        std::fprintf(stderr, "%s: output differs\n", subject.c_str());
        return 1;
    }
    std::printf("%zu\n", produced);
    return 0;
}
