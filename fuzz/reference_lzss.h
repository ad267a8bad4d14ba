// A second expander written straight from the token rules, one byte at a
// time, so the module's own can be compared with it on every fuzz input.
#pragma once

#include <cstddef>
#include <cstdint>

size_t ReferenceLzssExpand(const uint8_t* stream, size_t streamLength, uint8_t* output,
                           size_t outputCount);
