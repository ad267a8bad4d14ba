// The streaming decoder on any input, split at random points: the same
// verdict, info and pixels as the one-shot decode of the whole input. The last
// four bytes choose the call: byte 0 the format (bits 0-1: INDEX8, RGB8,
// RGBA8), bit 2 keeping unreached pixels, bit 3 the search placement, bit 4
// the total length stated; bytes 1 and 2 a scaled size (either 0: full size,
// the format then RGB8 when INDEX8); byte 3 seeds the split points.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tesmora/tesmora.h"

namespace {

// Pictures larger than this are streamed but not held whole to compare.
constexpr uint64_t kMaxHeldBytes = 1u << 22;

struct Held {
    size_t rowBytes = 0;
    uint32_t width = 0, height = 0, scaledWidth = 0, scaledHeight = 0;
    size_t bpp = 1;
    bool hold = false;
    std::vector<uint8_t> pixels;
    uint32_t nextRow = 0;
};

int OnHead(void* context, const tesmora_info*, uint32_t* width, uint32_t* height) {
    auto* h = static_cast<Held*>(context);
    if (h->scaledWidth != 0) {
        *width = h->scaledWidth;
        *height = h->scaledHeight;
    }
    h->width = *width;
    h->height = *height;
    h->rowBytes = size_t{*width} * h->bpp;
    h->hold = uint64_t{h->rowBytes} * *height <= kMaxHeldBytes;
    if (h->hold) h->pixels.assign(h->rowBytes * *height, 0xCD);
    return 1;
}

void OnRow(void* context, uint32_t y, const void* pixels, size_t length) {
    auto* h = static_cast<Held*>(context);
    fuzz::Require(y == h->nextRow++ && y < h->height, "rows out of order or too many");
    fuzz::Require(length <= h->rowBytes && length > 0, "a row of the wrong length");
    if (h->hold) std::memcpy(h->pixels.data() + size_t{y} * h->rowBytes, pixels, length);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Split in = fuzz::SplitOptions(data, size, 4);
    fuzz::ExactCopy file(in.payload, in.payloadSize);
    Held held;
    const bool scaled = in.option[1] != 0 && in.option[2] != 0;
    unsigned f = in.option[0] & 3;
    if (f == 0 || f > 3) f = 1;
    if (scaled && f == 1) f = 2;
    const auto format = static_cast<tesmora_format>(f);
    held.bpp = format == TESMORA_FORMAT_INDEX8 ? 1 : format == TESMORA_FORMAT_RGB8 ? 3 : 4;
    held.scaledWidth = scaled ? in.option[1] : 0;
    held.scaledHeight = scaled ? in.option[2] : 0;

    tesmora_options options{};
    options.struct_size = sizeof options;
    if (in.option[0] & 4) options.flags = TESMORA_OPTION_KEEP_UNREACHED;
    if (in.option[0] & 8) options.container = TESMORA_CONTAINER_SEARCH;

    tesmora_stream_options so{};
    so.struct_size = sizeof so;
    so.format = format;
    so.total_length = (in.option[0] & 16) ? file.size() : 0;
    so.head = OnHead;
    so.row = OnRow;
    so.context = &held;
    tesmora_stream* stream = nullptr;
    fuzz::Require(tesmora_stream_create(&options, &so, &stream) == TESMORA_OK, "create refused");
    uint32_t seed = 0x9E3779B9u ^ (uint32_t{in.option[3]} * 0x01000193u) ^ static_cast<uint32_t>(size);
    // Every byte is fed, also after a verdict, which every later call repeats.
    tesmora_status fed = TESMORA_OK;
    for (size_t at = 0; at < file.size();) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // Mostly short pieces, now and then a long one.
        size_t piece = (seed & 0xF00) == 0 ? 1 + (seed >> 12) % 4096 : 1 + (seed >> 12) % 19;
        if (piece > file.size() - at) piece = file.size() - at;
        const tesmora_status now = tesmora_stream_feed(stream, file.bytes() + at, piece);
        fuzz::Require(fed == TESMORA_OK || now == fed, "a verdict not kept");
        fed = now;
        at += piece;
    }
    tesmora_info streamed{};
    streamed.struct_size = sizeof streamed;
    const tesmora_status status = tesmora_stream_finish(stream, &streamed);
    tesmora_stream_destroy(stream);
    fuzz::Require(fed == TESMORA_OK || fed == status, "feed and finish disagree");

    tesmora_info info{};
    info.struct_size = sizeof info;
    std::vector<uint8_t> out;
    const bool hold = held.rowBytes == 0 || held.hold;
    const size_t needed = hold ? held.pixels.size() : 0;
    out.assign(needed, 0xCD);
    const tesmora_status want =
        scaled ? tesmora_decode_scaled(file.bytes(), file.size(), &options, format, held.scaledWidth,
                                       held.scaledHeight, 0, hold ? out.data() : nullptr, needed, &info)
               : tesmora_decode(file.bytes(), file.size(), &options, format, 0, 0, hold ? out.data() : nullptr,
                                needed, &info);
    if (!hold || (held.rowBytes == 0 && want == TESMORA_ERR_BUFFER_SIZE)) return 0;
    fuzz::Require(status == want, "another verdict than the one-shot decode");
    fuzz::Require(std::memcmp(&info, &streamed, sizeof info) == 0, "another info than the one-shot decode");
    if (status == TESMORA_OK) fuzz::Require(out == held.pixels, "other pixels than the one-shot decode");
    return 0;
}
