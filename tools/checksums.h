// The two checksums of PNG files: CRC-32 of each chunk, Adler-32 of the
// zlib stream.
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t Crc32(const uint8_t* bytes, size_t length);
uint32_t Adler32(const uint8_t* bytes, size_t length);
