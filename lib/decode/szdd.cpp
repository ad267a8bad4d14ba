#include "decode/szdd.h"

#include "decode/bytes.h"

bool FindSzddSignature(const uint8_t* bytes, size_t length, size_t* offset_ret) {
    // The signature has no zero byte, so a match that reached a zero byte fails
    // on it; stopping at the first zero is enough to honour the text search.
    constexpr size_t n = sizeof kSzddSignature;
    size_t i = 0;
    for (; i < length && bytes[i] != 0; ++i) {
        if (length - i < n) return false;
        if (bytes[i] == kSzddSignature[0] && bytes[i + 1] == kSzddSignature[1] &&
            bytes[i + 2] == kSzddSignature[2] && bytes[i + 3] == kSzddSignature[3]) {
            *offset_ret = i;
            return true;
        }
    }
    return false;
}

bool ReadSzddContainer(const uint8_t* bytes, size_t length, SzddContainer* container_ret) {
    if (length < kSzddHeaderSize) return false;
    container_ret->expandedLength = ReadLe32(bytes + kSzddLengthOffset);
    container_ret->stream = bytes + kSzddHeaderSize;
    container_ret->streamLength = length - kSzddHeaderSize;
    return true;
}
