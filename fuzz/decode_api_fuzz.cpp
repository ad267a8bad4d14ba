// tesmora_decode on any input. The last three bytes choose the call: the
// format (byte 0), bottom-up (bit 0 of byte 1) and the bytes added to the
// smallest stride (byte 2). The output block is exactly the size
// tesmora_decoded_size asks for. The verdict must be tesmora_read_info's,
// the probe must agree with it, and every pixel must be what the
// byte-at-a-time reference expands, index 0 where the stream ends.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tesmora/tesmora.h"
#include "testing/reference_lzss.h"

namespace {

// Larger pictures are judged but not decoded: the reference needs them whole.
constexpr uint64_t kMaxDecodedBytes = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Split in = fuzz::SplitOptions(data, size, 3);
    const auto format = static_cast<tesmora_format>(1 + in.option[0] % 3);
    const uint32_t flags = in.option[1] & 1 ? TESMORA_DECODE_BOTTOM_UP : 0;
    fuzz::ExactCopy file(in.payload, in.payloadSize);

    tesmora_info info{};

    info.struct_size = sizeof info;
    const tesmora_status status = tesmora_read_info(file.bytes(), file.size(), nullptr, &info);
    const bool found = status != TESMORA_ERR_NO_CONTAINER && status != TESMORA_ERR_NOT_GRP;
    fuzz::Require(tesmora_probe(file.bytes(), file.size()) == (found ? 1 : 0), "probe disagrees with the verdict");
    char text[256];
    fuzz::Require(tesmora_explain(status, &info, nullptr, text, sizeof text) > 0, "no words for the verdict");
    if (status != TESMORA_OK) {
        tesmora_info again{};
        again.struct_size = sizeof again;
        fuzz::Require(tesmora_decode(file.bytes(), file.size(), nullptr, format, flags, 0, nullptr, 0, &again) == status,
                      "decode gives another verdict");
        return 0;
    }
    fuzz::Require(info.pixel_bytes == uint64_t{info.width} * info.height, "pixel count");
    fuzz::Require(info.pixel_bytes_produced <= info.pixel_bytes, "more pixels produced than needed");
    fuzz::Require(info.complete == (info.pixel_bytes_produced == info.pixel_bytes), "complete flag");

    size_t minStride;
    fuzz::Require(tesmora_min_stride(info.width, format, &minStride) == TESMORA_OK, "stride of a picture");
    const size_t bpp = minStride / (info.width ? info.width : 1);
    const size_t stride = minStride + in.option[2];
    size_t needed;
    if (tesmora_decoded_size(&info, format, stride, &needed) != TESMORA_OK || needed > kMaxDecodedBytes) return 0;

    auto* out = static_cast<uint8_t*>(std::malloc(needed ? needed : 1));
    if (out == nullptr) fuzz::Broken("out of memory for the output");
    std::memset(out, 0xA5, needed);
    if (needed > 0)
        fuzz::Require(tesmora_decode(file.bytes(), file.size(), nullptr, format, flags, stride, out, needed - 1, nullptr) ==
                          TESMORA_ERR_BUFFER_SIZE,
                      "a buffer one byte short is taken");
    tesmora_info decoded{};
    decoded.struct_size = sizeof decoded;
    fuzz::Require(tesmora_decode(file.bytes(), file.size(), nullptr, format, flags, stride, out, needed, &decoded) == TESMORA_OK,
                  "decode refuses a picture read_info accepts");
    fuzz::Require(decoded.pixel_bytes_produced == info.pixel_bytes_produced, "produced counts differ");

    const uint8_t* stream = file.bytes() + info.container_offset + 14;
    const size_t streamLength = info.stored_length - 14;
    std::vector<uint8_t> expanded(TESMORA_HEAD_BYTES + size_t{info.pixel_bytes}, 0);
    ReferenceLzssExpand(stream, streamLength, expanded.data(), expanded.size());
    fuzz::Require(std::memcmp(expanded.data() + 5, info.palette, TESMORA_PALETTE_BYTES) == 0, "palette");
    // Zero-width rows hold nothing, however many a hostile height asks for.
    for (uint32_t y = 0; info.width != 0 && y < info.height; ++y) {
        const uint32_t line = flags ? info.height - 1 - y : y;
        const uint8_t* row = out + size_t{line} * stride;
        for (uint32_t x = 0; x < info.width; ++x) {
            const uint8_t index = expanded[TESMORA_HEAD_BYTES + size_t{y} * info.width + x];
            const uint8_t* px = row + x * bpp;
            const bool same = bpp == 1 ? px[0] == index
                                       : std::memcmp(px, info.palette + 3 * index, 3) == 0 && (bpp == 3 || px[3] == 0xFF);
            fuzz::Require(same, "pixel differs from the reference");
        }
    }
    std::free(out);
    return 0;
}
