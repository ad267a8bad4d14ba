// PNG files: palettised pictures written as colour type 3 with all 256
// palette entries, and read back with indices and palette kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/picture.h"

// The PNG writer of this build: libpng where it is linked, else our own.
bool EncodePng(const IndexedPicture& picture, std::vector<uint8_t>* file_ret);

// Our own writer, for builds without libpng: zlib stream of stored deflate
// blocks, so no compressor is needed; bigger files, same pixels.
bool EncodePngStored(const IndexedPicture& picture, std::vector<uint8_t>* file_ret);

// Palettised PNGs (any bit depth) and grey ones up to 8 bits come back as
// indices and palette; everything else as truecolor with alpha dropped.
bool DecodePng(const uint8_t* bytes, size_t length, LoadedImage* image_ret, std::string* why_ret);

// Our own reader, for builds without libpng: palettised and grey PNGs of up
// to 8 bits, not interlaced; truecolor ones are refused in words.
bool DecodePngBuiltin(const uint8_t* bytes, size_t length, LoadedImage* image_ret, std::string* why_ret);

bool LooksLikePng(const uint8_t* bytes, size_t length);
