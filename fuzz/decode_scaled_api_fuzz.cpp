// tesmora_decode_scaled on any input. The last three bytes choose the call:
// the format (bit 0 of byte 0: RGB8 or RGBA8), the destination width and
// height (bytes 1 and 2, 1 to 256). The verdict must be the ladder's
// (tesmora_read_info with no limits on the source), the output block exactly
// the size asked is never overrun, and for a picture small enough to decode
// whole every pixel is the full decode's through the plain box filter.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tesmora/tesmora.h"
#include "testing/box_filter.h"

namespace {

// Larger pictures are scaled but not checked against a full decode.
constexpr uint64_t kMaxCheckedPixels = 1u << 18;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Split in = fuzz::SplitOptions(data, size, 3);
    const auto format = in.option[0] & 1 ? TESMORA_FORMAT_RGBA8 : TESMORA_FORMAT_RGB8;
    const size_t bpp = format == TESMORA_FORMAT_RGBA8 ? 4 : 3;
    const uint32_t w = 1u + in.option[1], h = 1u + in.option[2];
    fuzz::ExactCopy file(in.payload, in.payloadSize);

    tesmora_options unlimited{};
    unlimited.struct_size = sizeof unlimited;
    unlimited.max_width = unlimited.max_height = unlimited.max_pixels = unlimited.max_unreached_bytes = TESMORA_NO_LIMIT;
    unlimited.judge = TESMORA_JUDGE_PICTURE;
    tesmora_info info{};
    info.struct_size = sizeof info;
    const tesmora_status verdict = tesmora_read_info(file.bytes(), file.size(), &unlimited, &info);

    const size_t needed = size_t{w} * h * bpp;
    auto* out = static_cast<uint8_t*>(std::malloc(needed));
    if (out == nullptr) fuzz::Broken("out of memory for the output");
    tesmora_info scaled{};
    scaled.struct_size = sizeof scaled;
    const tesmora_status status =
        tesmora_decode_scaled(file.bytes(), file.size(), nullptr, format, w, h, 0, out, needed, &scaled);
    fuzz::Require(status == verdict, "the scaled decode gives another verdict");
    if (status != TESMORA_OK || (info.flags & TESMORA_INFO_EMPTY) != 0 ||
        uint64_t{info.width} * info.height > kMaxCheckedPixels) {
        std::free(out);
        return 0;
    }
    fuzz::Require(scaled.complete == (scaled.pixel_bytes_produced == scaled.pixel_bytes), "complete flag");

    std::vector<uint8_t> rgb(size_t{info.width} * info.height * 3);
    fuzz::Require(tesmora_decode(file.bytes(), file.size(), &unlimited, TESMORA_FORMAT_RGB8, 0, 0, rgb.data(),
                                 rgb.size(), nullptr) == TESMORA_OK,
                  "the full decode refuses the picture");
    const std::vector<uint8_t> want = testing_box::BoxFilter(rgb.data(), info.width, info.height, w, h);
    for (size_t i = 0; i < size_t{w} * h; ++i)
        fuzz::Require(std::memcmp(out + i * bpp, &want[i * 3], 3) == 0 && (bpp == 3 || out[i * bpp + 3] == 0xFF),
                      "pixel differs from the full decode's box filter");
    std::free(out);
    return 0;
}
