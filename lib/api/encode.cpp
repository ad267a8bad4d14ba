// The writing half of the public API, over the writers of encode/.
#include <cstring>

#include "api/layout.h"
#include "api/options.h"
#include "decode/grp.h"
#include "decode/sizes.h"
#include "decode/szdd.h"
#include "decode/verdict.h"
#include "encode/grp_write.h"
#include "encode/lzss_compress.h"
#include "encode/szdd_write.h"
#include "tesmora/tesmora.h"

extern "C" {

// Adds the worst-case stream length to the header size, so a buffer of that many bytes holds any
// picture of this size. The bound is written only on success.
tesmora_status tesmora_encode_bound(uint32_t width, uint32_t height, size_t* bound_ret) {
    if (bound_ret == nullptr) return TESMORA_ERR_ARGUMENT;
    GrpSizes sizes;
    // Only what decodes again: sizes a DIB can hold, and an expanded length
    // below 2^32 - 1.
    if (width > kMaxDibDimension || height > kMaxDibDimension || !ComputeGrpSizes(width, height, &sizes) ||
        sizes.pixelCount >= UINT32_MAX - kGrpHeadSize)
        return TESMORA_ERR_TOO_LARGE;
    size_t stream;
    // Subtracting from SIZE_MAX keeps the sum below from wrapping where size_t is narrow.
    if (!LzssStreamBound(kGrpHeadSize + size_t{sizes.pixelCount}, &stream) || stream > SIZE_MAX - kSzddHeaderSize)
        return TESMORA_ERR_TOO_LARGE;
    *bound_ret = kSzddHeaderSize + stream;
    return TESMORA_OK;
}

tesmora_status tesmora_encode_with(const uint8_t* indices, size_t indices_length, const tesmora_options* options,
                                   uint32_t width, uint32_t height, size_t stride, const uint8_t* palette, void* out,
                                   size_t out_capacity, size_t* written_ret) {
    // From here on written_ret reads 0 on every failure; before this check it is left untouched.
    if (palette == nullptr || written_ret == nullptr) return TESMORA_ERR_ARGUMENT;
    *written_ret = 0;
    Options o;
    if (!ReadOptions(options, &o)) return TESMORA_ERR_ARGUMENT;
    size_t bound;
    // Called for its verdict on the sizes; the bound itself is not compared with out_capacity,
    // since the real stream may be shorter.
    tesmora_status status = tesmora_encode_bound(width, height, &bound);
    if (status != TESMORA_OK) return status;
    size_t needed;
    // A stride of 0 comes back as the smallest one, which the row copy below needs. The last row
    // needs no padding: width 3, height 2, stride 4 takes 4 + 3 = 7 bytes.
    status = Layout(width, height, TESMORA_FORMAT_INDEX8, &stride, &needed);
    if (status != TESMORA_OK) return status;
    if (indices_length < needed) return TESMORA_ERR_BUFFER_SIZE;
    if (indices == nullptr && needed != 0) return TESMORA_ERR_ARGUMENT;
    // The bound says the image fits 32 bits, and so the compressor's positions.
    const size_t pixels = size_t{width} * height;
    const size_t imageBytes = kGrpHeadSize + pixels;
    size_t scratchBytes;
    if (imageBytes > kLzssMaxInput || !LzssScratchBytes(imageBytes, &scratchBytes)) return TESMORA_ERR_NO_MEMORY;
    auto* image = static_cast<uint8_t*>(o.Allocate(imageBytes));
    void* scratch = image != nullptr ? o.Allocate(scratchBytes) : nullptr;
    // Covers both failures: scratch stays null when image could not be had, and Release ignores a
    // null image.
    if (scratch == nullptr) {
        o.Release(image);
        return TESMORA_ERR_NO_MEMORY;
    }
    WriteGrpHead(palette, width, height, image);
    // The image holds its rows without gaps, whatever the caller's stride. At width 0 the loop is
    // skipped, as indices may then be null.
    for (uint32_t y = 0; y < height && width != 0; ++y)
        std::memcpy(image + kGrpHeadSize + size_t{y} * width, indices + size_t{y} * stride, width);
    auto* file = static_cast<uint8_t*>(out);
    // Room for the stream behind the header, or 0 without a usable buffer. The compressor runs
    // either way, and the check on written relies on it returning the full stream length.
    const size_t room = file != nullptr && out_capacity > kSzddHeaderSize ? out_capacity - kSzddHeaderSize : 0;
    const size_t stream =
        LzssCompressInto(image, imageBytes, scratch, room != 0 ? file + kSzddHeaderSize : nullptr, room);
    o.Release(scratch);
    o.Release(image);
    const size_t written = kSzddHeaderSize + stream;
    // Capacity is judged before the pointer, so a null out with capacity 0 reports a small buffer,
    // not a bad argument.
    if (written > out_capacity) return TESMORA_ERR_BUFFER_SIZE;
    if (file == nullptr) return TESMORA_ERR_ARGUMENT;
    // Written last, once the whole file is known to fit. The cast loses nothing, because the bound
    // keeps imageBytes below 2^32.
    WriteSzddHeader(static_cast<uint32_t>(imageBytes), file);
    *written_ret = written;
    return TESMORA_OK;
}

tesmora_status tesmora_encode(const uint8_t* indices, size_t indices_length, uint32_t width, uint32_t height,
                              size_t stride, const uint8_t* palette, void* out, size_t out_capacity,
                              size_t* written_ret) {
    return tesmora_encode_with(indices, indices_length, nullptr, width, height, stride, palette, out, out_capacity,
                               written_ret);
}

}  // extern "C"
