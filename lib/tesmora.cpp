// The public API over the one ladder of decode/ and the writers of encode/.
#include "tesmora/tesmora.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "decode/pixels.h"
#include "decode/verdict.h"
#include "encode/grp_write.h"
#include "encode/lzss_compress.h"
#include "encode/szdd_write.h"

namespace {

// The public header states these sizes separately for its callers, so a change on one side alone
// must stop the build.
static_assert(kGrpHeadSize == TESMORA_HEAD_BYTES, "one head size");
static_assert(kGrpPaletteBytes == TESMORA_PALETTE_BYTES, "one palette size");

// The head as a host hands it over: missing bytes are zero.
struct ProbeHead {
    uint8_t bytes[kProbeBytes + 1] = {};
    ProbeHead(const void* data, size_t length) {
        if (length > kProbeBytes) length = kProbeBytes;
        if (length) std::memcpy(bytes, data, length);
    }
};

// Divides instead of multiplying first, so the product is not formed when it would wrap; the test
// for 0 keeps the division valid. `product_ret` is left alone on failure.
bool MultiplyChecked(size_t a, size_t b, size_t* product_ret) {
    if (a != 0 && b > SIZE_MAX / a) return false;
    *product_ret = a * b;
    return true;
}

// The container behind the probe and the ladder's verdict, with every fact
// it found written to `info`.
tesmora_status Judge(const void* data, size_t length, tesmora_info* info, SzddContainer* container_ret,
                     GrpPicture* picture_ret) {
    // Cleared first, so that each early return leaves zeros and not facts from an earlier call.
    std::memset(info, 0, sizeof *info);
    // Null with a length of 0 counts as an empty input, not as a wrong argument.
    if (data == nullptr) return length ? TESMORA_ERR_ARGUMENT : TESMORA_ERR_NO_CONTAINER;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const ProbeHead head(data, length);
    size_t s;
    // The search runs over the zero-padded copy, so the offset is held against the real length
    // before `length - s` could wrap.
    if (!FindSzddSignature(head.bytes, kProbeBytes, &s) || s >= length) return TESMORA_ERR_NO_CONTAINER;
    info->container_offset = s;
    // Set before the header is read: tesmora_explain uses it to tell a cut header from no
    // container at all.
    info->stored_length = length - s;
    if (!ReadSzddContainer(bytes + s, length - s, container_ret)) return TESMORA_ERR_NO_CONTAINER;
    if (!ProbeGrpHead(head.bytes)) return TESMORA_ERR_NOT_GRP;
    info->expanded_length = container_ret->expandedLength;
    tesmora_status status = CheckDeclaredLength(container_ret->expandedLength);
    if (status != TESMORA_OK) return status;
    status = CheckGrpPicture(*container_ret, picture_ret);
    // Copied before the status is looked at, so a refused picture still reports what was found.
    // The callers pass an uninitialised picture, so CheckGrpPicture has to set these fields on
    // refusal too.
    const GrpHead& h = picture_ret->head;
    info->head_bytes_produced = static_cast<uint32_t>(h.produced);
    info->depth = h.depth;
    info->width = h.width;
    info->height = h.height;
    info->pixel_bytes = picture_ret->sizes.pixelCount;
    info->pixel_bytes_held = picture_ret->pixelsHeld;
    // With a cut head the palette stays all zero instead of being partly filled.
    if (h.produced >= kGrpHeadSize)
        std::memcpy(info->palette, h.bytes + kGrpPaletteOffset, kGrpPaletteBytes);
    if (status == TESMORA_ERR_DIMENSIONS || status == TESMORA_ERR_SIZE_OVERFLOW) info->pixel_bytes = 0;
    return status;
}

// A picture without pixels counts as complete, since 0 of 0 bytes were produced.
void NoteProduced(uint32_t pixels, tesmora_info* info) {
    info->pixel_bytes_produced = pixels;
    info->complete = pixels == info->pixel_bytes ? 1 : 0;
}

tesmora_status RowSize(uint32_t width, tesmora_format format, size_t* row_ret) {
    const size_t bpp = BytesPerPixel(format);
    if (bpp == 0) return TESMORA_ERR_ARGUMENT;
    return MultiplyChecked(width, bpp, row_ret) ? TESMORA_OK : TESMORA_ERR_SIZE_OVERFLOW;
}

// `stride` goes in and out: 0 asks for tight rows and is replaced by the row size. The last row
// needs no padding, so 3 rows of 10 bytes at stride 16 take 2 * 16 + 10 = 42 bytes.
tesmora_status Layout(uint32_t width, uint32_t height, tesmora_format format, size_t* stride,
                      size_t* size_ret) {
    size_t row;
    tesmora_status status = RowSize(width, format, &row);
    if (status != TESMORA_OK) return status;
    if (*stride == 0) *stride = row;
    if (*stride < row) return TESMORA_ERR_STRIDE;
    // Leaving here for an empty picture also keeps `height - 1` from wrapping below.
    if (height == 0 || row == 0) {
        *size_ret = 0;
        return TESMORA_OK;
    }
    size_t above;
    if (!MultiplyChecked(*stride, height - 1, &above) || above > SIZE_MAX - row) return TESMORA_ERR_SIZE_OVERFLOW;
    *size_ret = above + row;
    return TESMORA_OK;
}

}  // namespace

extern "C" {

const char* tesmora_version(void) { return TESMORA_VERSION_STRING; }

// Looks at the head alone, so a 1 does not promise that tesmora_decode accepts the picture.
int tesmora_probe(const void* data, size_t length) {
    if (data == nullptr) return 0;
    const ProbeHead head(data, length);
    return ProbeGrpHead(head.bytes);
}

tesmora_status tesmora_read_info(const void* data, size_t length, tesmora_info* info) {
    if (info == nullptr) return TESMORA_ERR_ARGUMENT;
    SzddContainer container{};
    GrpPicture picture;
    tesmora_status status = Judge(data, length, info, &container, &picture);
    if (status != TESMORA_OK) return status;
    // Finds how far the stream reaches, up to the head and all pixels. The subtraction below
    // relies on the OK verdict, which requires that the stream covers the whole head.
    const size_t reached = LzssMeasure(container.stream, container.streamLength,
                                       kGrpHeadSize + size_t{picture.sizes.pixelCount});
    NoteProduced(static_cast<uint32_t>(reached - kGrpHeadSize), info);
    return TESMORA_OK;
}

tesmora_status tesmora_min_stride(uint32_t width, tesmora_format format, size_t* stride_ret) {
    if (stride_ret == nullptr) return TESMORA_ERR_ARGUMENT;
    return RowSize(width, format, stride_ret);
}

tesmora_status tesmora_decoded_size(const tesmora_info* info, tesmora_format format, size_t stride,
                                    size_t* size_ret) {
    if (info == nullptr || size_ret == nullptr) return TESMORA_ERR_ARGUMENT;
    // `stride` is this function's own copy, so the caller does not see the value Layout puts in
    // for 0.
    return Layout(info->width, info->height, format, &stride, size_ret);
}

tesmora_status tesmora_decode(const void* data, size_t length, tesmora_format format, uint32_t flags,
                              size_t stride, void* out, size_t out_length, tesmora_info* info) {
    tesmora_info local;
    if (info == nullptr) info = &local;
    SzddContainer container{};
    GrpPicture picture;
    // Judged before flags, stride and buffer are checked, so `info` holds the picture's facts even
    // when one of those is refused.
    tesmora_status status = Judge(data, length, info, &container, &picture);
    if (status != TESMORA_OK) return status;
    if ((flags & ~TESMORA_DECODE_BOTTOM_UP) != 0) return TESMORA_ERR_ARGUMENT;
    size_t needed;
    status = Layout(info->width, info->height, format, &stride, &needed);
    if (status != TESMORA_OK) return status;
    if (out_length < needed) return TESMORA_ERR_BUFFER_SIZE;
    // An empty picture needs no buffer, so `out` may be null here; the null check follows only
    // after this.
    if (needed == 0) {
        NoteProduced(0, info);
        return TESMORA_OK;
    }
    if (out == nullptr) return TESMORA_ERR_ARGUMENT;
    auto* window = static_cast<uint8_t*>(std::malloc(kLzssStagedWindowSize));
    if (window == nullptr) return TESMORA_ERR_NO_MEMORY;
    PixelTarget target{static_cast<uint8_t*>(out), stride, (flags & TESMORA_DECODE_BOTTOM_UP) != 0, format, true};
    // A stream that ends early is not an error: the count of pixels produced goes to `info`, and
    // the status stays OK.
    NoteProduced(DecodeGrpPixels(container, picture, target, window), info);
    std::free(window);
    return TESMORA_OK;
}

// The worst case is a stream of literals only: 10 x 10 pixels expand to 881 bytes, which need 111
// flag bytes, and with the 14-byte header the bound is 1006.
tesmora_status tesmora_encode_bound(uint32_t width, uint32_t height, size_t* bound_ret) {
    if (bound_ret == nullptr) return TESMORA_ERR_ARGUMENT;
    GrpSizes sizes;
    // Only what decodes again: sizes a DIB can hold, and an expanded length
    // below 2^32 - 1.
    if (width > kMaxDibDimension || height > kMaxDibDimension || !ComputeGrpSizes(width, height, &sizes) ||
        sizes.pixelCount >= UINT32_MAX - kGrpHeadSize)
        return TESMORA_ERR_TOO_LARGE;
    size_t stream;
    if (!LzssStreamBound(kGrpHeadSize + size_t{sizes.pixelCount}, &stream) || stream > SIZE_MAX - kSzddHeaderSize)
        return TESMORA_ERR_TOO_LARGE;
    *bound_ret = kSzddHeaderSize + stream;
    return TESMORA_OK;
}

tesmora_status tesmora_encode(const uint8_t* indices, size_t indices_length, uint32_t width, uint32_t height,
                              size_t stride, const uint8_t* palette, void* out, size_t out_capacity,
                              size_t* written_ret) {
    if (palette == nullptr || written_ret == nullptr) return TESMORA_ERR_ARGUMENT;
    *written_ret = 0;
    size_t bound;
    tesmora_status status = tesmora_encode_bound(width, height, &bound);
    if (status != TESMORA_OK) return status;
    size_t needed;
    status = Layout(width, height, TESMORA_FORMAT_INDEX8, &stride, &needed);
    if (status != TESMORA_OK) return status;
    if (indices_length < needed) return TESMORA_ERR_BUFFER_SIZE;
    if (indices == nullptr && needed != 0) return TESMORA_ERR_ARGUMENT;
    try {
        std::vector<uint8_t> packed;
        const uint8_t* pixels = indices;
        // WriteGrpImage wants exactly width x height bytes, so padded rows are first copied
        // together; tight ones are used in place.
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
        // Compared with the real file size, so a buffer below the bound is enough when the file
        // fits.
        if (file.size() > out_capacity) return TESMORA_ERR_BUFFER_SIZE;
        if (out == nullptr) return TESMORA_ERR_ARGUMENT;
        std::memcpy(out, file.data(), file.size());
        *written_ret = file.size();
        return TESMORA_OK;
    } catch (...) {
        // No exception may cross into a C caller, so whatever is thrown ends here; the vectors
        // free themselves.
        return TESMORA_ERR_NO_MEMORY;
    }
}

}  // extern "C"
