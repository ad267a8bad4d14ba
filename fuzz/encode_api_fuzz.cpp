// tesmora_encode on any picture: the first byte is the width (0 to 255), the
// next 768 bytes the palette when there are that many (else a fixed one),
// the rest whole rows of indices. The file must expand, through the
// byte-at-a-time reference, to exactly the GRP image, and decode to the
// same indices and palette.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tesmora/tesmora.h"
#include "testing/reference_lzss.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every later step needs the width byte, and size - at below would wrap round if size were 0.
    if (size == 0) return 0;
    const uint32_t width = data[0];
    uint8_t palette[TESMORA_PALETTE_BYTES];
    size_t at = 1;
    if (size - at >= sizeof palette) {
        std::memcpy(palette, data + at, sizeof palette);
        at += sizeof palette;
    } else {
        for (size_t k = 0; k < sizeof palette; ++k) palette[k] = static_cast<uint8_t>(k * 7);
    }
    // Leftover bytes too few for a row are dropped: 10 bytes at width 4 give height 2 and 8
    // indices. Width 0 skips the division and takes height 3, so an empty picture with a nonzero
    // height is tried too.
    const uint32_t height = width ? static_cast<uint32_t>((size - at) / width) : 3;
    const size_t pixelCount = size_t{width} * height;
    fuzz::ExactCopy indices(data + at, pixelCount);

    size_t bound;
    fuzz::Require(tesmora_encode_bound(width, height, &bound) == TESMORA_OK, "no bound for a small picture");
    std::vector<uint8_t> file(bound);
    size_t written;
    fuzz::Require(tesmora_encode(indices.bytes(), pixelCount, width, height, 0, palette, file.data(), file.size(),
                                 &written) == TESMORA_OK,
                  "encode refuses a small picture");
    // The lower limit also keeps written - 14, the stream length passed to the reference below,
    // from wrapping.
    fuzz::Require(written >= 14 && written <= bound, "written length outside the bound");

    // The vector starts zeroed, which leaves byte 4 at 0. The palette follows at 5, then width at
    // 773 and height at 777, low byte first: height 300 is stored as 2C 01 00 00.
    std::vector<uint8_t> image(TESMORA_HEAD_BYTES + pixelCount);
    std::memcpy(image.data(), "GRP\x08", 4);
    std::memcpy(image.data() + 5, palette, sizeof palette);
    for (int k = 0; k < 4; ++k) {
        image[773 + k] = static_cast<uint8_t>(width >> (8 * k));
        image[777 + k] = static_cast<uint8_t>(height >> (8 * k));
    }
    if (pixelCount) std::memcpy(image.data() + TESMORA_HEAD_BYTES, indices.bytes(), pixelCount);
    // The spare byte gives a stream that runs too long room to show it; with an exact buffer the
    // excess could pass unnoticed. It is dropped before the comparison, since vectors of different
    // sizes are never equal.
    std::vector<uint8_t> expanded(image.size() + 1, 0xEE);
    fuzz::Require(ReferenceLzssExpand(file.data() + 14, written - 14, expanded.data(), expanded.size()) == image.size(),
                  "the stream gives more or less than the image");
    expanded.pop_back();
    fuzz::Require(expanded == image, "the stream does not expand to the image");

    // The extra byte keeps the buffer non-empty when there are no pixels, so memcmp below gets a
    // real address.
    std::vector<uint8_t> out(pixelCount + 1);
    tesmora_info info{};
    info.struct_size = sizeof info;
    fuzz::Require(tesmora_decode(file.data(), written, nullptr, TESMORA_FORMAT_INDEX8, 0, 0, out.data(), out.size(), &info) ==
                      TESMORA_OK,
                  "an encoded file does not decode");
    fuzz::Require(info.complete == 1 && std::memcmp(out.data(), indices.bytes(), pixelCount) == 0, "indices differ");
    fuzz::Require(std::memcmp(info.palette, palette, sizeof palette) == 0, "palette differs");
    return 0;
}
