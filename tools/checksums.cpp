/*
 * Computes the CRC-32 and Adler-32 of a byte range in one call each. Empty input gives 0 and 1.
 */
#include "tools/checksums.h"

namespace {

struct CrcTable {
    uint32_t entry[256];
    CrcTable() {
        for (uint32_t k = 0; k < 256; ++k) {
            uint32_t c = k;
            for (int b = 0; b < 8; ++b) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entry[k] = c;
        }
    }
};

}  // namespace

uint32_t Crc32(const uint8_t* bytes, size_t length) {
    // Built on the first call and shared by later ones; C++ makes this initialisation thread-safe.
    static const CrcTable table;
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) crc = table.entry[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t Adler32(const uint8_t* bytes, size_t length) {
    uint32_t a = 1, b = 0;
    while (length > 0) {
        // 5552 bytes is the most that cannot overflow b before the modulo.
        size_t chunk = length < 5552 ? length : 5552;
        length -= chunk;
        while (chunk--) {
            a += *bytes++;
            b += a;
        }
        // Reducing both sums here restores the small start values that the chunk limit counts on.
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}
