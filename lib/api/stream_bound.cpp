// How much of a file a decode can read: what a program that reads in pieces
// needs to know, said once.
#include "api/options.h"
#include "decode/grp.h"
#include "decode/szdd.h"
#include "encode/lzss_compress.h"
#include "tesmora/tesmora.h"

static_assert(kSzddHeaderSize == TESMORA_CONTAINER_HEADER_BYTES, "one container header size");

extern "C" tesmora_status tesmora_stream_bound(const tesmora_info* given, uint64_t* bytes_ret) {
    tesmora_info info;
    if (bytes_ret == nullptr || !ReadInfo(given, &info)) return TESMORA_ERR_ARGUMENT;
    // The sizes were judged when the head is whole and pixel_bytes says them
    // (0 only for an empty picture).
    const bool sized = info.head_bytes_produced == kGrpHeadSize &&
                       (info.pixel_bytes != 0 || (info.flags & TESMORA_INFO_EMPTY) != 0);
    const uint64_t expanded = sized ? kGrpHeadSize + uint64_t{info.pixel_bytes} : uint64_t{info.expanded_length};
    // The longest stream of that many bytes, as the encoder bounds its own.
    size_t stream;
    *bytes_ret = UINT64_MAX;
    if (expanded > SIZE_MAX || !LzssStreamBound(static_cast<size_t>(expanded), &stream)) return TESMORA_OK;
    if (info.container_offset <= UINT64_MAX - kSzddHeaderSize - stream)
        *bytes_ret = info.container_offset + kSzddHeaderSize + stream;
    return TESMORA_OK;
}
