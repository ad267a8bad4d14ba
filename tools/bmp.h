// Windows BMP files: 8-bit palettised ones written and read with indices and
// palette kept exactly, 24- and 32-bit ones read as truecolor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/picture.h"

// A bottom-up 8-bit BMP with rows padded to 4 bytes and all 256 colours.
bool EncodeBmp(const IndexedPicture& picture, std::vector<uint8_t>* file_ret);

// False with the reason in words when the bytes are no BMP this tool reads.
bool DecodeBmp(const uint8_t* bytes, size_t length, LoadedImage* image_ret, std::string* why_ret);
