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

// Compresses `input` with the smallest stream the token costs allow (literal
// 9 bits, match 17 bits, longest matches found through hash chains).
// Replaces the contents of `stream_ret`. False when memory runs out or the
// input is longer than 2^31 - 1 bytes.
bool LzssCompress(const uint8_t* input, size_t inputLength, std::vector<uint8_t>* stream_ret);
