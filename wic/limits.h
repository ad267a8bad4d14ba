// How large a picture the codec takes on: a program that never thought of
// hostile files (Explorer's thumbnailer among them) is protected by these,
// judged from the declared sizes before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wic {

// The library's default limits: width x height, and the bytes of decoded output.
constexpr uint64_t kMaxPixels = 178956970;
constexpr uint64_t kMaxDecodedBytes = uint64_t{1} << 30;

// True when a width x height picture decoded to 8-bit indices stays within both.
inline bool WithinLimits(uint32_t width, uint32_t height) {
    const uint64_t pixels = uint64_t{width} * height;
    return pixels <= kMaxPixels && pixels <= kMaxDecodedBytes && pixels <= SIZE_MAX;
}

}  // namespace wic
