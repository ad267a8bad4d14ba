// Reading little-endian numbers from untrusted bytes, whatever their alignment
// and whatever the host's byte order.
#pragma once

#include <cstdint>

inline uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
