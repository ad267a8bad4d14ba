// The writing half of the public API, over the writers of encode/.
#include <cstring>
#include <vector>

#include "api/layout.h"
#include "decode/grp.h"
#include "decode/sizes.h"
#include "decode/szdd.h"
#include "decode/verdict.h"
#include "encode/grp_write.h"
#include "encode/lzss_compress.h"
#include "encode/szdd_write.h"
#include "tesmora/tesmora.h"

extern "C" {

tesmora_status tesmora_encode_bound(uint32_t width, uint32_t height, size_t* bound_ret) {
    if (bound_ret == nullptr) return TESMORA_ERR_ARGUMENT;
    GrpSizes sizes;
    // Only what decodes again: sizes a DIB can hold, and an expanded length
    // below 2^32 - 1.
    if (width > kMaxDibDimension || height > kMaxDibDimension || !ComputeGrpSizes(width, height, &sizes) ||
        sizes.pixelCount >= UINT32_MAX - kGrpHeadSize)
        return TESMORA_ERR_TOO_LARGE;
    size_t stream;
    // The room for the header is tested by subtraction, so the sum below cannot wrap.
    if (!LzssStreamBound(kGrpHeadSize + size_t{sizes.pixelCount}, &stream) || stream > SIZE_MAX - kSzddHeaderSize)
        return TESMORA_ERR_TOO_LARGE;
    *bound_ret = kSzddHeaderSize + stream;
    return TESMORA_OK;
}

// Works in vectors of its own and copies to out only once the whole file is built and known to
// fit, so a failure leaves out untouched.
tesmora_status tesmora_encode(const uint8_t* indices, size_t indices_length, uint32_t width, uint32_t height,
                              size_t stride, const uint8_t* palette, void* out, size_t out_capacity,
                              size_t* written_ret) {
    if (palette == nullptr || written_ret == nullptr) return TESMORA_ERR_ARGUMENT;
    *written_ret = 0;
    size_t bound;
    // Called for its verdict on the dimensions; the bound itself is not used. A buffer below the
    // bound is accepted if the finished file fits.
    tesmora_status status = tesmora_encode_bound(width, height, &bound);
    if (status != TESMORA_OK) return status;
    size_t needed;
    // Width 5, height 3 and stride 8 need 8 x 2 + 5 = 21 bytes, so the caller may omit the padding
    // after the last row.
    status = Layout(width, height, TESMORA_FORMAT_INDEX8, &stride, &needed);
    if (status != TESMORA_OK) return status;
    if (indices_length < needed) return TESMORA_ERR_BUFFER_SIZE;
    if (indices == nullptr && needed != 0) return TESMORA_ERR_ARGUMENT;
    try {
        std::vector<uint8_t> packed;
        const uint8_t* pixels = indices;
        // The image writer is given rows without gaps. In the example above, row 2 moves from byte
        // 16 to byte 10. Rows already adjacent are used in place, and an empty picture must not
        // index the empty vector.
        if (stride != width && needed != 0) {
            packed.resize(size_t{width} * height);
            for (uint32_t y = 0; y < height; ++y)
                std::memcpy(&packed[size_t{y} * width], indices + size_t{y} * stride, width);
            pixels = packed.data();
        }
        std::vector<uint8_t> image;
        std::vector<uint8_t> file;
        if (!WriteGrpImage(palette, width, height, pixels, size_t{width} * height, &image) ||
            !WriteSzddContainer(image.data(), image.size(), &file))
            return TESMORA_ERR_NO_MEMORY;
        // On this refusal written_ret stays 0; it does not report the size needed.
        if (file.size() > out_capacity) return TESMORA_ERR_BUFFER_SIZE;
        if (out == nullptr) return TESMORA_ERR_ARGUMENT;
        std::memcpy(out, file.data(), file.size());
        *written_ret = file.size();
        return TESMORA_OK;
    } catch (...) {
        // The vectors can throw when memory runs out, and no exception may cross the C interface.
        return TESMORA_ERR_NO_MEMORY;
    }
}

}  // extern "C"
