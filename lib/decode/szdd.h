// The SZDD container as the module reads it: a 14-byte header (signature,
// six unread bytes, expanded length) and the compressed stream behind it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kSzddHeaderSize = 14;
constexpr size_t kSzddLengthOffset = 10;
constexpr uint8_t kSzddSignature[4] = {'S', 'Z', 'D', 'D'};

struct SzddContainer {
    uint32_t expandedLength;
    const uint8_t* stream;
    size_t streamLength;
};

// Text search for the first "SZDD" in `bytes`: only bytes before the first zero
// byte, and among the first `length`, count. True and the offset when found.
bool FindSzddSignature(const uint8_t* bytes, size_t length, size_t* offset_ret);

// Reads the header of a container that starts at `bytes` and holds `length`
// bytes. False when the 14-byte header is not whole.
bool ReadSzddContainer(const uint8_t* bytes, size_t length, SzddContainer* container_ret);
