// PNG files: palettised pictures written as colour type 3 with all 256
// palette entries, and read back with indices and palette kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "size_limits.h"
#include "picture.h"

// The PNG writer and reader of this build: libpng natively; on Windows,
// where Debian has no libpng for mingw, ours below.
// `level` is zlib's, 0 to 9, or -1 for the tool's default (kDefaultPngLevel).
bool EncodePng(const IndexedPicture& picture, std::vector<uint8_t>* file_ret, int level = -1);
// Palettised PNGs of any bit depth keep indices and palette; grey ones (with
// or without alpha, 16-bit ones by their high byte) come back as indices
// into a grey ramp; colour ones, and every one with alpha or a tRNS chunk
// that makes a pixel transparent, as RGBA (straight alpha) for tesmora_pack
// to judge. Sizes above `limits` are refused from the header, in the
// library's words, before any pixel data is read.
bool DecodePng(const uint8_t* bytes, size_t length, LoadedImage* image_ret, std::string* why_ret,
               const PictureLimits& limits = PictureLimits());

// Our own over zlib: filter None on every row, as libpng writes palettised
// pictures, so the files come out the same size at the same level.
bool EncodePngZlib(const IndexedPicture& picture, std::vector<uint8_t>* file_ret, int level = -1);
// Every PNG the standard allows, interlaced or not, read as DecodePng reads it.
bool DecodePngZlib(const uint8_t* bytes, size_t length, LoadedImage* image_ret, std::string* why_ret,
                   const PictureLimits& limits = PictureLimits());

// "" when this build can write a width x height PNG, else why not (libpng
// writes at most 1000000 pixels a side; ours a raw image below 4 GiB).
std::string PngWriteRefusal(uint32_t width, uint32_t height);
std::string PngZlibWriteRefusal(uint32_t width, uint32_t height);

// The zlib level of PNG outputs when none is asked for (see bench/README.md).
constexpr int kDefaultPngLevel = 6;

// The `kind` words both readers give a PNG of that colour type.
const char* KindOf(int colourType, bool transparency);

// The width and height of the IHDR chunk at the start of a PNG, from its
// first 24 bytes; false when they are not there.
bool PngSizeFromPrefix(const uint8_t* bytes, size_t length, uint32_t* width_ret, uint32_t* height_ret);

bool LooksLikePng(const uint8_t* bytes, size_t length);
