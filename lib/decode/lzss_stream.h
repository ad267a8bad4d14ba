// The LZSS expander of lzss.h, resumable: fed the stream in pieces of any
// size (down to one byte), it keeps its 4096-byte window and the token it is
// in between calls, and hands each stretch it produces to a sink before the
// call returns. Byte for byte the output of LzssExpand over the whole stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/lzss.h"

struct LzssStreamState {
    uint8_t window[kLzssWindowSize];  // zero before the first byte
    unsigned position;                // the next cell written
    unsigned flags;                   // the group's flag bits left, above them a stop bit; 1: a flag byte is next
    bool haveLow;                     // the first byte of a match came at the end of the last piece
    uint8_t low;
    uint64_t produced;                // bytes produced so far
};

// A state at the stream's first byte.
void LzssStreamStart(LzssStreamState* state);

// Expands `length` more stream bytes, handing every byte produced to `sink`
// in order before it returns, and at most `outputCount` bytes in all since
// the start (a match is cut there, as LzssExpand cuts it). Returns the stream
// bytes taken: all of them, unless the output is complete first.
size_t LzssStreamExpand(LzssStreamState* state, const uint8_t* stream, size_t length, uint64_t outputCount,
                        LzssSink sink, void* context);
