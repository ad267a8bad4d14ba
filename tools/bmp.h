// Windows BMP files. Written: 8-bit palettised, rows padded to 4 bytes, all
// 256 colours, so indices and palette are kept exactly. Read: what image
// programs write; 1-, 2-, 4- and 8-bit palettised pictures (also RLE4 and
// RLE8, ImageMagick's default for palette BMPs) keep their indices and
// palette, 16-, 24- and 32-bit ones come back as truecolour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "size_limits.h"
#include "picture.h"

bool EncodeBmp(const IndexedPicture& picture, std::vector<uint8_t>* file_ret);

// False with the reason in words when the bytes are no BMP this tool reads;
// sizes above `limits` are refused from the header in the library's words.
bool DecodeBmp(const uint8_t* bytes, size_t length, LoadedImage* image_ret, std::string* why_ret,
               const PictureLimits& limits = PictureLimits());

// The width and height a BMP header declares, from the file's first bytes
// (2048 are always enough); false when they are not there.
bool BmpSizeFromPrefix(const uint8_t* bytes, size_t length, uint32_t* width_ret, uint32_t* height_ret);

// The pixels a BMP of `fileBytes` bytes can define at most (RLE: what its
// stream's length allows; else the whole rows it holds), and its width x
// height, from the header in its first bytes; false when that is not there.
bool BmpDefinablePixels(const uint8_t* bytes, size_t length, uint64_t fileBytes, uint64_t* definable_ret,
                        uint64_t* pixels_ret);

bool LooksLikeBmp(const uint8_t* bytes, size_t length);
