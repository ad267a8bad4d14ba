// tesmora_pack on any pixels: the first byte is the width (0 to 255), the
// second chooses RGB or RGBA (bit 0), flattening (bit 1) and a row pad
// (bits 2-3), the rest whole rows. A packed picture must give back every
// pixel's colour through its palette; a refusal must say why with a count.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tesmora/tesmora.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t width = data[0];
    const bool alpha = data[1] & 1;
    const uint32_t flags = (data[1] & 2) ? TESMORA_PACK_FLATTEN : 0;
    const size_t channels = alpha ? 4 : 3;
    const size_t stride = width * channels + ((data[1] >> 2) & 3);
    const size_t rest = size - 2;
    const uint32_t height = stride ? static_cast<uint32_t>(rest / stride) : 0;
    fuzz::ExactCopy pixels(data + 2, rest);
    std::vector<uint8_t> indices(size_t{width} * height + 1, 0xEE);
    tesmora_info info{};
    info.struct_size = sizeof info;
    const tesmora_status s =
        tesmora_pack(pixels.bytes(), pixels.size(), alpha ? TESMORA_FORMAT_RGBA8 : TESMORA_FORMAT_RGB8, width, height,
                     stride, flags, 0x336699, indices.data(), indices.size(), &info);
    if (s == TESMORA_ERR_COLOURS) {
        fuzz::Require(info.colours > 256, "refused for colours with 256 or fewer");
        return 0;
    }
    if (s == TESMORA_ERR_TRANSPARENT) {
        fuzz::Require(!flags && info.transparent_pixels > 0, "refused for transparency it was asked to flatten");
        return 0;
    }
    fuzz::Require(s == TESMORA_OK, "a valid picture refused");
    fuzz::Require(info.colours <= 256, "more than 256 colours packed");
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = pixels.bytes() + y * stride + x * channels;
            const uint8_t* entry = info.palette + 3 * indices[size_t{y} * width + x];
            fuzz::Require(indices[size_t{y} * width + x] < info.colours, "an index past the colours");
            if (!alpha || p[3] == 255)
                fuzz::Require(std::memcmp(entry, p, 3) == 0, "a colour not kept");
        }
    fuzz::Require(indices.back() == 0xEE, "written past the indices");
    return 0;
}
