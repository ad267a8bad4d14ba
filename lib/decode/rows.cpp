#include "decode/rows.h"

#include <cstring>

namespace {

constexpr size_t kPage = 4096;
// A store this close below a later load, modulo a page, stalls the load.
constexpr size_t kAliasBand = 256;
constexpr size_t kLongRow = 2048;

}  // namespace

// Rows whose destination lies just above the source modulo 4096 (4096-byte
// rows keep them so): copied forwards, each load waits on a store it only
// seems to depend on, and glibc's copy runs many times slower on some
// processors. Backwards in pieces whose loads all come before their stores,
// no load follows a store to its own page offset.
void CopyRow(uint8_t* to, const uint8_t* from, size_t width) {
    const size_t gap = (reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from)) & (kPage - 1);
    if (width < kLongRow || gap == 0 || gap >= kAliasBand) {
        std::memcpy(to, from, width);
        return;
    }
    size_t left = width;
    while (left > kAliasBand) {
        left -= kAliasBand;
        std::memcpy(to + left, from + left, kAliasBand);
    }
    std::memcpy(to, from, left);
}
