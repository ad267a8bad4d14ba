// Hand-built LZSS streams for the expander's tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Tokens appended one by one, each match given as a distance back from the
// write position (4096: the cell being written; more than produced: a cell
// never written).
struct StreamBuilder {
    std::vector<uint8_t> bytes;
    size_t produced = 0;
    size_t flagAt = 0;
    int bit = 8;

    void Token(bool literal) {
        if (bit == 8) {
            flagAt = bytes.size();
            bytes.push_back(0);
            bit = 0;
        }
        if (literal) bytes[flagAt] = static_cast<uint8_t>(bytes[flagAt] | (1u << bit));
        ++bit;
    }
    void Literal(uint8_t value) {
        Token(true);
        bytes.push_back(value);
        produced += 1;
    }
    void Match(uint32_t distance, uint32_t length) {
        MatchAt(static_cast<uint32_t>(0xFF0 + produced - distance) & 0xFFF, length);
    }
    void MatchAt(uint32_t source, uint32_t length) {
        Token(false);
        bytes.push_back(static_cast<uint8_t>(source & 0xFF));
        bytes.push_back(static_cast<uint8_t>(((source >> 4) & 0xF0) | (length - 3)));
        produced += length;
    }
};
