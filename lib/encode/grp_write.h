// Building an expanded GRP image: the 781-byte head (signature, depth 8, a
// 256-entry RGB palette, width, height), then one index per pixel, top row
// first, rows unpadded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>


// Writes the 781-byte head of a width x height picture with `palette` (768
// bytes) into `head`.
void WriteGrpHead(const uint8_t* palette, uint32_t width, uint32_t height, uint8_t* head);

// `palette` holds 768 bytes (red, green, blue per entry); `pixels` holds
// `pixelsLength` bytes, which must be width x height. False when the sizes
// disagree or do not fit.
bool WriteGrpImage(const uint8_t* palette, uint32_t width, uint32_t height, const uint8_t* pixels,
                   size_t pixelsLength, std::vector<uint8_t>* image_ret);
