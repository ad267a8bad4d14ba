// LzssMeasure on any stream and on the same stream repeated past 256 KiB,
// where it counts in quarters (four parses that join where they fall into
// step): the last two input bytes are the output count (little-endian), the
// rest is the stream. Each count must be what a token-by-token reading of
// the stream gives, the repeated one for every count and for none.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "decode/lzss.h"
#include "fuzz/fuzz_input.h"

namespace {

// What a stream gives, token by token as the reference reads it, up to `count`.
size_t CountTokens(const uint8_t* stream, size_t length, size_t count) {
    size_t produced = 0, at = 0;
    while (produced < count && at < length) {
        unsigned flags = stream[at++];
        for (int bit = 0; bit < 8 && produced < count; ++bit, flags >>= 1) {
            if (flags & 1) {
                if (at >= length) return produced;
                ++at;
                ++produced;
            } else {
                if (length - at < 2) return produced;
                const size_t n = (stream[at + 1] & 0x0Fu) + 3;
                at += 2;
                produced += n < count - produced ? n : count - produced;
            }
        }
    }
    return produced;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Split in = fuzz::SplitOptions(data, size, 2);
    const size_t outputCount = in.option[0] | static_cast<size_t>(in.option[1]) << 8;
    fuzz::ExactCopy stream(in.payload, in.payloadSize);
    fuzz::Require(LzssMeasure(stream.bytes(), stream.size(), outputCount) ==
                      CountTokens(stream.bytes(), stream.size(), outputCount),
                  "the count differs from token by token");
    if (stream.size() == 0) return 0;
    // Repeated to a length of its own, the count's bytes moving where the quarters start.
    const size_t length = (256u << 10) + outputCount;
    auto* repeated = static_cast<uint8_t*>(std::malloc(length));
    if (repeated == nullptr) fuzz::Broken("out of memory for the repeated stream");
    const size_t first = stream.size() < length ? stream.size() : length;
    std::memcpy(repeated, stream.bytes(), first);
    for (size_t done = first; done < length; done *= 2)
        std::memcpy(repeated + done, repeated, done < length - done ? done : length - done);
    for (size_t count : {SIZE_MAX, length / 2 + outputCount, length})
        fuzz::Require(LzssMeasure(repeated, length, count) == CountTokens(repeated, length, count),
                      "the count in quarters differs from token by token");
    std::free(repeated);
    return 0;
}
