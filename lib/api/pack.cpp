// The packing policy of every door, over encode/pack.
#include <cstring>

#include "api/layout.h"
#include "api/options.h"
#include "encode/pack.h"
#include "tesmora/tesmora.h"

namespace {

// Grey levels are the indices over the grey ramp; colours counts the levels used.
void PackGrey(const uint8_t* pixels, size_t stride, uint32_t width, uint32_t height, uint8_t* indices,
              tesmora_info* found) {
    // One mark for each level; the pass over the palette below adds them up into colours.
    bool used[256] = {};
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + size_t{y} * stride;
        // Rows are packed without gaps in indices, while the source keeps its stride.
        std::memcpy(indices + size_t{y} * width, row, width);
        for (uint32_t x = 0; x < width; ++x) used[row[x]] = true;
    }
    for (unsigned k = 0; k < 256; ++k) {
        // Entry k is the grey k, k, k, so entry 200 fills bytes 600 to 602. All 256 entries are
        // written, used or not.
        std::memset(found->palette + 3 * k, static_cast<int>(k), 3);
        found->colours += used[k] ? 1 : 0;
    }
}

}  // namespace

// Checks the arguments, then fills indices and a palette. Once the flags, format and info size are
// accepted, info is written on failure as well, so the caller can explain the status.
extern "C" tesmora_status tesmora_pack(const void* pixels, size_t length, tesmora_format format, uint32_t width,
                                       uint32_t height, size_t stride, uint32_t flags, uint32_t background,
                                       uint8_t* indices, size_t indices_length, tesmora_info* info) {
    // An equality, so grey combined with another flag falls under the colour rules instead.
    const bool grey = flags == TESMORA_PACK_GREY;
    if (!InfoFits(info) || (grey && format != TESMORA_FORMAT_INDEX8) ||
        (!grey && ((flags & ~TESMORA_PACK_FLATTEN) != 0 ||
                   (format != TESMORA_FORMAT_RGB8 && format != TESMORA_FORMAT_RGBA8))))
        return TESMORA_ERR_ARGUMENT;
    tesmora_info found{};
    found.struct_size = info->struct_size;
    found.width = width;
    found.height = height;
    found.depth = 8;
    found.complete = 1;
    if (width == 0 || height == 0) found.flags |= TESMORA_INFO_EMPTY;
    size_t needed, count;
    tesmora_status status = Layout(width, height, format, &stride, &needed);
    // Each check runs only while the status is still OK, so the first failure is the one reported.
    if (status == TESMORA_OK && !MultiplyChecked(width, height, &count)) status = TESMORA_ERR_SIZE_OVERFLOW;
    // The two buffers are measured differently: 2 x 2 RGB8 pixels at stride 8 need 8 + 6 = 14
    // bytes, the indices 4.
    if (status == TESMORA_OK && (length < needed || indices_length < count)) status = TESMORA_ERR_BUFFER_SIZE;
    if (status == TESMORA_OK && count != 0 && (pixels == nullptr || indices == nullptr))
        status = TESMORA_ERR_ARGUMENT;
    // An empty picture skips both branches and succeeds, even with null pointers.
    if (status == TESMORA_OK && count != 0 && grey) {
        PackGrey(static_cast<const uint8_t*>(pixels), stride, width, height, indices, &found);
    } else if (status == TESMORA_OK && count != 0) {
        const PackSource source{static_cast<const uint8_t*>(pixels), stride,
                                format == TESMORA_FORMAT_RGBA8 ? 4u : 3u, width, height};
        const uint64_t transparent = CountTransparent(source);
        // Held at UINT32_MAX, as a wrapped count could read as 0.
        found.transparent_pixels = transparent > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(transparent);
        // Refused before packing, so indices are left untouched.
        if (transparent != 0 && (flags & TESMORA_PACK_FLATTEN) == 0) {
            status = TESMORA_ERR_TRANSPARENT;
        } else {
            // Only the low 24 bits of background count; its top byte is ignored.
            switch (PackColours(source, background & 0xFFFFFF, indices, found.palette, &found.colours)) {
            case PackOutcome::kPacked: break;
            case PackOutcome::kTooManyColours: status = TESMORA_ERR_COLOURS; break;
            case PackOutcome::kNoMemory: status = TESMORA_ERR_NO_MEMORY; break;
            }
        }
    }
    WriteInfo(found, info);
    return status;
}
