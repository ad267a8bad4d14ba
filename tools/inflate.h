// A zlib stream (RFC 1950 around RFC 1951 deflate) expanded in memory, for
// reading PNG files in builds without libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Expands `stream` into `output_ret`, which ends up exactly `expectedLength`
// bytes long or the call fails. False with the reason in words for a stream
// that is damaged, too short, too long or fails its checksum.
bool InflateZlib(const uint8_t* stream, size_t length, size_t expectedLength, std::vector<uint8_t>* output_ret,
                 std::string* why_ret);
