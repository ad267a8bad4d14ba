/*
 * Compresses into a separate stream first, so a failure there leaves container_ret untouched, then
 * appends the stream behind zeroed header space and fills the header in last.
 */
#include "encode/szdd_write.h"

#include <cstring>
#include <new>

#include "encode/lzss_compress.h"
#include "decode/szdd.h"

bool WriteSzddContainer(const uint8_t* expanded, size_t expandedLength,
                        std::vector<uint8_t>* container_ret) {
    // Keeps the cast to uint32_t below from cutting the length.
    if (expandedLength > UINT32_MAX) return false;
    std::vector<uint8_t> stream;
    if (!LzssCompress(expanded, expandedLength, &stream)) return false;
    try {
        container_ret->assign(kSzddHeaderSize, 0);
        container_ret->insert(container_ret->end(), stream.begin(), stream.end());
    } catch (const std::bad_alloc&) {
        return false;
    }
    WriteSzddHeader(static_cast<uint32_t>(expandedLength), container_ret->data());
    return true;
}

void WriteSzddHeader(uint32_t expandedLength, uint8_t* head) {
    std::memcpy(head, kSzddSignature, sizeof kSzddSignature);
    std::memcpy(head + sizeof kSzddSignature, kSzddClassicMagic, sizeof kSzddClassicMagic);
    // Low byte first: 781 (0x30D) becomes 0D 03 00 00 in bytes 10 to 13.
    for (int k = 0; k < 4; ++k) head[kSzddLengthOffset + k] = static_cast<uint8_t>(expandedLength >> (8 * k));
}
