// An LZSS compressor for the expander of decode/lzss.h: matches name absolute
// cells of a window that starts as zeros with writing from cell 4080. Its
// streams never read a cell that has not been written, so expanders whose
// window starts as spaces give the same bytes, and the first three tokens are
// literals, so a stream of a GRP image starts with the letters as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr unsigned kLzssMinMatch = 3;
constexpr unsigned kLzssMaxMatch = 18;
// A match may reach back this far; 4096 would name the cell being written.
constexpr unsigned kLzssMaxDistance = 4095;
constexpr unsigned kLzssLeadingLiterals = 3;

// The largest stream LzssCompress can make of `inputLength` bytes: all
// literals, one flag byte per eight. False when it does not fit a size_t.
bool LzssStreamBound(size_t inputLength, size_t* bound_ret);

// Positions are kept as int32_t in the chains.
constexpr size_t kLzssMaxInput = 0x7FFFFFFF;

// The working memory LzssCompressInto needs for `inputLength` bytes (about
// 15 a byte), in *bytes_ret; false when it does not fit a size_t.
bool LzssScratchBytes(size_t inputLength, size_t* bytes_ret);

// Compresses `input` (at most kLzssMaxInput bytes) with the smallest stream
// the token costs allow (literal 9 bits, match 17 bits, longest matches found
// through hash chains), in `scratch` (LzssScratchBytes of them, aligned as
// malloc's), into `out` as far as `capacity` goes (out may be null). Returns
// the stream's whole length, which may exceed `capacity`.
size_t LzssCompressInto(const uint8_t* input, size_t inputLength, void* scratch, uint8_t* out, size_t capacity);

// The same into `stream_ret` (replacing its contents), working memory from
// malloc. False when memory runs out or the input is too long.
bool LzssCompress(const uint8_t* input, size_t inputLength, std::vector<uint8_t>* stream_ret);
