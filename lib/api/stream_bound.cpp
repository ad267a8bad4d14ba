// How much of a file a decode can read: what a program that reads in pieces
// needs to know, said once.
#include "decode/grp.h"
#include "decode/szdd.h"
#include "encode/lzss_compress.h"
#include "tesmora/tesmora.h"

static_assert(kSzddHeaderSize == TESMORA_CONTAINER_HEADER_BYTES, "one container header size");

extern "C" tesmora_status tesmora_stream_bound(const tesmora_info* info, uint64_t* bytes_ret) {
    if (info == nullptr || bytes_ret == nullptr) return TESMORA_ERR_ARGUMENT;
    // The sizes were judged when the head is whole and pixel_bytes says them
    // (0 only for an empty picture).
    const bool sized = info->head_bytes_produced == kGrpHeadSize &&
                       (info->pixel_bytes != 0 || (info->flags & TESMORA_INFO_EMPTY) != 0);
    const uint64_t expanded = sized ? kGrpHeadSize + uint64_t{info->pixel_bytes} : uint64_t{info->expanded_length};
    // Every stream byte a literal, a flag byte for each eight.
    const uint64_t stream = expanded + (expanded + 7) / 8;
    const uint64_t before = info->container_offset + kSzddHeaderSize;
    *bytes_ret = info->container_offset > UINT64_MAX - kSzddHeaderSize - stream ? UINT64_MAX : before + stream;
    return TESMORA_OK;
}
