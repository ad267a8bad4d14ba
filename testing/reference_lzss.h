// The byte-at-a-time LZSS expander, step for step as the format is defined:
// a 4096-byte ring that starts as zeros, writing from cell 4080, each match
// byte read from the ring just before the next is stored. The yardstick the
// module's expanders are measured and checked against; never part of the module.
#pragma once

#include <cstddef>
#include <cstdint>

// Same contract as LzssExpand: returns the number of bytes produced.
size_t ReferenceLzssExpand(const uint8_t* stream, size_t streamLength, uint8_t* output,
                           size_t outputCount);

// The same with a ring that starts as `windowFill`: 0x20 (spaces) in classic
// expanders, which tell apart a stream that reads a cell never written.
size_t ReferenceLzssExpandFilled(const uint8_t* stream, size_t streamLength, uint8_t* output,
                                 size_t outputCount, uint8_t windowFill);
