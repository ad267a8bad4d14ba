// PNG files: palettised pictures written as colour type 3 with all 256
// palette entries, and read back with indices and palette kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"
#include "png_filter.h"
#include "size_limits.h"

// The PNG writer and reader of this build: natively ours over libdeflate and
// libpng's reader; on Windows, where Debian has neither for mingw, ours over
// zlib below.
// How zlib packs the rows: its level (0 to 9) and strategy (Z_DEFAULT_STRATEGY 0, Z_RLE 3).
// Our writers read `fewMatches` (the GRP's stream is mostly literals) as
// leave to pick the rows' filter, or to store noise; libpng's filters nothing.
struct PngCompression {
    int level = 6;
    int strategy = 0;
    bool fewMatches = false;
};

// The tool's default, by how well the GRP's own stream compressed (expanded
// bytes per stored byte), measured in bench/tool (bench/README.md): a picture
// whose stream is nearly all literals gains nothing from zlib's matches
// (Z_RLE: the same size, 2.7 x faster); a photo-like one is smaller and
// faster at level 1 than at 6; one that compresses well keeps level 6,
// which costs little there. `level` 0 to 9 asks for that level instead
// (--fast 1, --best 9). `fewMatches` below ratio 2, whatever the level.
PngCompression ChoosePngCompression(int level, double grpRatio);

bool EncodePng(const IndexedPicture& picture, std::vector<uint8_t>* file_ret, PngCompression how = PngCompression());
// Palettised PNGs of any bit depth keep indices and palette; grey ones (with
// or without alpha, 16-bit ones by their high byte) come back as indices
// into a grey ramp; colour ones, and every one with alpha or a tRNS chunk
// that makes a pixel transparent, as RGBA (straight alpha) for tesmora_pack
// to judge. Sizes above `limits` are refused from the header, in the
// library's words, before any pixel data is read.
bool DecodePng(const uint8_t* bytes, size_t length, LoadedImage* image_ret, std::string* why_ret,
               const PictureLimits& limits = PictureLimits());

// Ours over libdeflate (native builds): the rows of the whole picture, each
// with `filter`, packed in one call at libdeflate's `level` (0 to 12).
// ChooseDeflate picks them for a zlib setting: a level that writes no more
// than zlib's did; with `fewMatches` the filter the picture's rows want, or
// the rows stored when nothing would make them smaller, at libdeflate's
// level 1 (its smallest at zlib's 9). EncodePng is the two.
struct DeflateChoice {
    int level;
    PngFilter filter;
};
DeflateChoice ChooseDeflate(const IndexedPicture& picture, PngCompression how);
bool EncodePngDeflate(const IndexedPicture& picture, std::vector<uint8_t>* file_ret, DeflateChoice how);
// libpng's writer at a zlib setting, the native tool's before libdeflate
// (kept for comparison in tests and benchmarks).
bool EncodePngLibpng(const IndexedPicture& picture, std::vector<uint8_t>* file_ret, PngCompression how = PngCompression());

// Our own over zlib: filter None on every row, as libpng writes palettised
// pictures, so the files come out the same size at the same level; with
// `fewMatches` the filter the rows want, or the rows stored.
bool EncodePngZlib(const IndexedPicture& picture, std::vector<uint8_t>* file_ret, PngCompression how = PngCompression());
// Every PNG the standard allows, interlaced or not, read as DecodePng reads it.
bool DecodePngZlib(const uint8_t* bytes, size_t length, LoadedImage* image_ret, std::string* why_ret,
                   const PictureLimits& limits = PictureLimits());

// "" when this build can write a width x height PNG, else why not (libpng
// writes at most 1000000 pixels a side; ours a raw image below 4 GiB).
std::string PngWriteRefusal(uint32_t width, uint32_t height);
std::string PngZlibWriteRefusal(uint32_t width, uint32_t height);

// The `kind` words both readers give a PNG of that colour type.
const char* KindOf(int colourType, bool transparency);

// The width and height of the IHDR chunk at the start of a PNG, from its
// first 24 bytes; false when they are not there.
bool PngSizeFromPrefix(const uint8_t* bytes, size_t length, uint32_t* width_ret, uint32_t* height_ret);

// The pixels a PNG of `fileBytes` bytes can define at most (deflate's
// greatest expansion on the whole file), and its width x height, from the
// IHDR chunk in its first 29 bytes; false when that is not there.
bool PngDefinablePixels(const uint8_t* bytes, size_t length, uint64_t fileBytes, uint64_t* definable_ret,
                        uint64_t* pixels_ret);

bool LooksLikePng(const uint8_t* bytes, size_t length);
