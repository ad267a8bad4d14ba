// LzssExpand on any stream: the last two input bytes are the output count
// (little-endian), the rest is the stream, held in a block of exactly its
// length. The output area is exactly the output count long. The result must
// equal a plain byte-at-a-time expansion, and bytes not produced keep the fill.
// The staged expanders, of indices and of four- and three-byte colours, must
// hand over the same bytes (the colours through a table) in the same count,
// and LzssMeasure must count as much (fuzz/measure_fuzz.cpp counts long streams).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "decode/lzss.h"
#include "testing/reference_lzss.h"

namespace {

void Collect(void* context, const uint8_t* bytes, size_t count) {
    auto* collected = static_cast<std::vector<uint8_t>*>(context);
    collected->insert(collected->end(), bytes, bytes + count);
}

uint8_t window[kLzssStagedWindowSize];

uint32_t colours[256];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (uint32_t k = 0; k < 256; ++k) colours[k] = 0x9E3779B9u * (k + 1);
    return 0;
}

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

    // Whatever the window held before, the history included (as colours, the
    // history is 16 KiB).
    std::memset(window, static_cast<int>(outputCount & 0xFF), 4 * kLzssWindowSize + 64);
    std::vector<uint8_t> staged;
    fuzz::Require(LzssExpandStaged(stream.bytes(), stream.size(), outputCount, window, Collect, &staged) == want &&
                      staged.size() == want && std::equal(staged.begin(), staged.end(), expected),
                  "the staged expander differs from the reference");
    std::vector<uint8_t> coloured;
    fuzz::Require(LzssExpandStagedColours(stream.bytes(), stream.size(), outputCount, colours, window, Collect,
                                          &coloured) == want &&
                      coloured.size() == 4 * want,
                  "the coloured expander's count differs from the reference");
    for (size_t i = 0; i < want; ++i)
        fuzz::Require(std::memcmp(&coloured[4 * i], &colours[expected[i]], 4) == 0,
                      "the coloured expander differs from the reference");
    fuzz::Require(LzssMeasure(stream.bytes(), stream.size(), outputCount) == want, "the count differs from the reference");
    std::vector<uint8_t> rgb;
    fuzz::Require(LzssExpandStagedRgb(stream.bytes(), stream.size(), outputCount, colours, window, Collect, &rgb) ==
                          want &&
                      rgb.size() == 3 * want,
                  "the three-byte colour expander's count differs from the reference");
    for (size_t i = 0; i < want; ++i)
        fuzz::Require(std::memcmp(&rgb[3 * i], &colours[expected[i]], 3) == 0,
                      "the three-byte colour expander differs from the reference");
    std::free(output);
    std::free(expected);
    return 0;
}
