// LzssExpand on any stream: the last two input bytes are the output count
// (little-endian), the rest is the stream, held in a block of exactly its
// length. The output area is exactly the output count long. The result must
// equal a plain byte-at-a-time expansion, and bytes not produced keep the fill.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "decode/lzss.h"
#include "testing/reference_lzss.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Split in = fuzz::SplitOptions(data, size, 2);
    const size_t outputCount = in.option[0] | static_cast<size_t>(in.option[1]) << 8;
    fuzz::ExactCopy stream(in.payload, in.payloadSize);

    constexpr uint8_t kFill = 0xCC;
    auto* output = static_cast<uint8_t*>(std::malloc(outputCount ? outputCount : 1));
    auto* expected = static_cast<uint8_t*>(std::malloc(outputCount ? outputCount : 1));
    if (!output || !expected) fuzz::Broken("out of memory for the output");
    std::memset(output, kFill, outputCount);
    std::memset(expected, kFill, outputCount);

    const size_t produced = LzssExpand(stream.bytes(), stream.size(), output, outputCount);
    const size_t want = ReferenceLzssExpand(stream.bytes(), stream.size(), expected, outputCount);
    fuzz::Require(produced == want, "produced count differs from the reference");
    fuzz::Require(std::memcmp(output, expected, outputCount) == 0,
                  "output differs from the reference (or a byte not produced lost its fill)");
    std::free(output);
    std::free(expected);
    return 0;
}
