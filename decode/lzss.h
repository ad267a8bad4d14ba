// The LZSS expander of SZDD streams: a 4096-byte window that starts as zero
// bytes, writing from cell 4080; flag bytes govern eight tokens each, a set
// bit a literal, a clear bit a two-byte match naming an absolute window cell
// and a length of 3 to 18.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kLzssWindowSize = 4096;
constexpr unsigned kLzssFirstWritePosition = 0xFF0;

// Expands `stream` into `output` until `outputCount` bytes are produced or
// the stream runs out. No byte at or past `streamLength` is read and nothing
// past `outputCount` is written; bytes not produced keep what the caller put
// there. Returns the number of bytes produced.
size_t LzssExpand(const uint8_t* stream, size_t streamLength, uint8_t* output,
                  size_t outputCount);
