// tesmora_read_info and tesmora_decode on any input, with options taken from
// the input's last eight bytes: the format (byte 0); bottom-up (bit 0 of
// byte 1) and the placement (bits 2-3); the bytes added to the smallest
// stride (byte 2); the container's offset for TESMORA_CONTAINER_AT_OFFSET
// (byte 3); each limit the default, none, or the small number of bytes 5
// and 6 (two bits each of byte 4); an allocator of the caller's, working or
// failing (byte 7). Promises checked: read_info and decode give one verdict,
// judging less (each lesser judgement is tried) never refuses more and the
// count never changes a verdict, the probe agrees with the default
// placement, a decode with unreached pixels kept into a zero buffer equals
// one without in indices (and leaves zeros elsewhere), every pixel is what
// the byte-at-a-time reference expands (index 0 where the stream ends), and
// every verdict has its words in both languages.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tesmora/tesmora.h"
#include "testing/reference_lzss.h"

namespace {

// Larger pictures are judged but not decoded: the reference needs them whole.
constexpr uint64_t kMaxDecodedBytes = 1u << 20;

uint64_t Limit(unsigned choice, uint64_t small) {
    switch (choice & 3) {
    case 0: return 0;  // the default
    case 1: return TESMORA_NO_LIMIT;
    default: return small;
    }
}

void* FailingAllocate(void*, size_t) { return nullptr; }
void Release(void*, void* block) { std::free(block); }
void* Allocate(void*, size_t size) { return std::malloc(size); }

tesmora_info NewInfo() {
    tesmora_info info{};
    info.struct_size = sizeof info;
    return info;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Split in = fuzz::SplitOptions(data, size, 8);
    const auto format = static_cast<tesmora_format>(1 + in.option[0] % 3);
    const uint32_t flags = in.option[1] & 1 ? TESMORA_DECODE_BOTTOM_UP : 0;
    tesmora_options o{};
    o.struct_size = sizeof o;
    o.container = (in.option[1] >> 2) % 3;
    o.container_offset = in.option[3];
    const uint64_t small = 1 + (in.option[5] | in.option[6] << 8);
    o.max_width = Limit(in.option[4], small);
    o.max_height = Limit(in.option[4] >> 2, small);
    o.max_pixels = Limit(in.option[4] >> 4, small);
    o.max_output_bytes = Limit(in.option[4] >> 6, small * 4);
    if (in.option[7] & 1) {
        o.allocate = in.option[7] & 2 ? FailingAllocate : Allocate;
        o.release = Release;
    }
    const bool allocationFails = (in.option[7] & 3) == 3;
    fuzz::ExactCopy file(in.payload, in.payloadSize);

    tesmora_info info = NewInfo();
    const tesmora_status status = tesmora_read_info(file.bytes(), file.size(), &o, &info);
    fuzz::Require(status != TESMORA_ERR_ARGUMENT, "valid options refused");
    char text[512];
    fuzz::Require(tesmora_explain(status, &info, nullptr, text, sizeof text) > 0, "no words for the verdict");
    fuzz::Require(tesmora_explain(status, &info, "ja", text, sizeof text) > 0, "no Japanese words for the verdict");
    if (o.container == TESMORA_CONTAINER_PROBE) {
        const bool found = status != TESMORA_ERR_NO_CONTAINER && status != TESMORA_ERR_NOT_GRP;
        fuzz::Require(tesmora_probe(file.bytes(), file.size()) == (found ? 1 : 0), "probe disagrees with the verdict");
    }
    // Judging less: the same verdict without the count, never a refusal where all is accepted.
    for (uint32_t judge : {TESMORA_JUDGE_PICTURE, TESMORA_JUDGE_HEAD, TESMORA_JUDGE_CONTAINER}) {
        tesmora_options less = o;
        less.judge = judge;
        tesmora_info partial = NewInfo();
        const tesmora_status s = tesmora_read_info(file.bytes(), file.size(), &less, &partial);
        fuzz::Require(partial.complete == -1, "a count where none was asked for");
        if (judge == TESMORA_JUDGE_PICTURE) fuzz::Require(s == status, "the count changes the verdict");
        if (status == TESMORA_OK) fuzz::Require(s == TESMORA_OK, "judging less refuses more");
    }

    if (status != TESMORA_OK) {
        tesmora_info again = NewInfo();
        fuzz::Require(tesmora_decode(file.bytes(), file.size(), &o, format, flags, 0, nullptr, 0, &again) == status,
                      "decode gives another verdict");
        return 0;
    }
    fuzz::Require(info.pixel_bytes == uint64_t{info.width} * info.height, "pixel count");
    fuzz::Require(info.pixel_bytes_produced <= info.pixel_bytes, "more pixels produced than needed");
    fuzz::Require(info.complete == (info.pixel_bytes_produced == info.pixel_bytes), "complete flag");
    fuzz::Require(((info.flags & TESMORA_INFO_EMPTY) != 0) == (info.pixel_bytes == 0), "empty flag");

    size_t minStride;
    fuzz::Require(tesmora_min_stride(info.width, format, &minStride) == TESMORA_OK, "stride of a picture");
    const size_t bpp = minStride / (info.width ? info.width : 1);
    const size_t stride = minStride + in.option[2];
    size_t needed;
    if (tesmora_decoded_size(&info, format, stride, &needed) != TESMORA_OK || needed > kMaxDecodedBytes) return 0;
    {
        // With no buffer: the output limit, the size, or nothing to write.
        tesmora_info sized = NewInfo();
        const tesmora_status s = tesmora_decode(file.bytes(), file.size(), &o, format, flags, stride, nullptr, 0, &sized);
        if (s == TESMORA_ERR_LIMIT) {
            fuzz::Require(sized.limit == TESMORA_LIMIT_OUTPUT_BYTES && sized.limit_needed == needed,
                          "decode's own limit is the output bytes");
            return 0;
        }
        fuzz::Require(s == (needed > 0 ? TESMORA_ERR_BUFFER_SIZE : TESMORA_OK), "decode without a buffer");
    }

    std::vector<uint8_t> out(needed ? needed : 1, 0xA5);
    std::vector<uint8_t> kept(needed ? needed : 1, 0);
    if (needed > 0)
        fuzz::Require(tesmora_decode(file.bytes(), file.size(), &o, format, flags, stride, out.data(), needed - 1, nullptr) ==
                          TESMORA_ERR_BUFFER_SIZE,
                      "a buffer one byte short is taken");
    tesmora_info decoded = NewInfo();
    const tesmora_status s = tesmora_decode(file.bytes(), file.size(), &o, format, flags, stride, out.data(), needed, &decoded);
    if (allocationFails && needed > 0) {
        fuzz::Require(s == TESMORA_ERR_NO_MEMORY, "a failed allocation is not NO_MEMORY");
        for (uint8_t b : out) fuzz::Require(b == 0xA5, "written without working memory");
        return 0;
    }
    fuzz::Require(s == TESMORA_OK, "decode refuses a picture read_info accepts");
    fuzz::Require(decoded.pixel_bytes_produced == info.pixel_bytes_produced, "produced counts differ");
    tesmora_options keep = o;
    keep.flags |= TESMORA_OPTION_KEEP_UNREACHED;
    fuzz::Require(tesmora_decode(file.bytes(), file.size(), &keep, format, flags, stride, kept.data(), needed, nullptr) ==
                      TESMORA_OK,
                  "decode refuses with unreached pixels kept");

    const uint8_t* stream = file.bytes() + info.container_offset + 14;
    const size_t streamLength = info.stored_length - 14;
    std::vector<uint8_t> expanded(TESMORA_HEAD_BYTES + size_t{info.pixel_bytes}, 0);
    ReferenceLzssExpand(stream, streamLength, expanded.data(), expanded.size());
    fuzz::Require(std::memcmp(expanded.data() + 5, info.palette, TESMORA_PALETTE_BYTES) == 0, "palette");
    // Zero-width rows hold nothing, however many a hostile height asks for.
    for (uint32_t y = 0; info.width != 0 && y < info.height; ++y) {
        const uint32_t line = flags ? info.height - 1 - y : y;
        const size_t rowAt = size_t{line} * stride;
        for (uint32_t x = 0; x < info.width; ++x) {
            const size_t k = size_t{y} * info.width + x;
            const uint8_t index = expanded[TESMORA_HEAD_BYTES + k];
            const uint8_t* px = out.data() + rowAt + x * bpp;
            const bool same = bpp == 1 ? px[0] == index
                                       : std::memcmp(px, info.palette + 3 * index, 3) == 0 && (bpp == 3 || px[3] == 0xFF);
            fuzz::Require(same, "pixel differs from the reference");
            // Kept pixels: as written where the stream reaches, else the
            // zero buffer's, which in indices is what is written there too.
            const uint8_t* kp = kept.data() + rowAt + x * bpp;
            if (bpp == 1 || k < info.pixel_bytes_produced)
                fuzz::Require(std::memcmp(kp, px, bpp) == 0, "a kept decode differs from a written one");
            else
                for (size_t b = 0; b < bpp; ++b) fuzz::Require(kp[b] == 0, "an unreached pixel written");
        }
    }
    return 0;
}
