// PNG files: palettised pictures written as colour type 3 with all 256
// palette entries, and read back with indices and palette kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

// The PNG writer and reader of this build: libpng natively; on Windows,
// where Debian has no libpng for mingw, ours below.
bool EncodePng(const IndexedPicture& picture, std::vector<uint8_t>* file_ret);
// Palettised PNGs of any bit depth keep indices and palette; grey ones (with
// or without alpha, 16-bit ones by their high byte) come back as indices
// into a grey ramp; colour ones as truecolour. Alpha is dropped.
bool DecodePng(const uint8_t* bytes, size_t length, LoadedImage* image_ret, std::string* why_ret);

// Our own over zlib: filter None on every row and zlib's default level, as
// libpng writes palettised pictures, so the files come out the same size.
bool EncodePngZlib(const IndexedPicture& picture, std::vector<uint8_t>* file_ret);
// Every PNG the standard allows, interlaced or not, read as DecodePng reads it.
bool DecodePngZlib(const uint8_t* bytes, size_t length, LoadedImage* image_ret, std::string* why_ret);

bool LooksLikePng(const uint8_t* bytes, size_t length);
