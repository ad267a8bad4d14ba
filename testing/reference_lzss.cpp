/*
 * Expands LZSS by keeping a 4096-byte ring beside the output and storing each produced byte in
 * both. Flag bits, taken lowest first, choose between a literal and a two-byte match; expansion
 * ends when the output is full or the stream runs short.
 */
#include "testing/reference_lzss.h"

#include <cstring>

size_t ReferenceLzssExpand(const uint8_t* stream, size_t streamLength, uint8_t* output,
                           size_t outputCount) {
    return ReferenceLzssExpandFilled(stream, streamLength, output, outputCount, 0);
}

size_t ReferenceLzssExpandFilled(const uint8_t* stream, size_t streamLength, uint8_t* output,
                                 size_t outputCount, uint8_t windowFill) {
    uint8_t window[4096];
    std::memset(window, windowFill, sizeof window);
    unsigned writePos = 0xFF0;
    size_t produced = 0;
    size_t readPos = 0;
    unsigned flags = 0;
    unsigned bit = 0;

    while (produced < outputCount) {
        if (bit == 0) {
            if (readPos >= streamLength) break;
            flags = stream[readPos++];
        }
        if (flags & (1u << bit)) {
            if (readPos >= streamLength) break;
            uint8_t b = stream[readPos++];
            window[writePos] = b;
            output[produced++] = b;
            writePos = (writePos + 1) & 0xFFF;
        } else {
            // `readPos` never passes `streamLength`, so the subtraction cannot wrap.
            if (streamLength - readPos < 2) break;
            unsigned lo = stream[readPos];
            unsigned hi = stream[readPos + 1];
            readPos += 2;
            // Bytes F0 F0 name cell 0xFF0 and length 3. The source is an absolute ring cell, not a
            // distance.
            unsigned source = lo | ((hi & 0xF0) << 4);
            unsigned length = (hi & 0x0F) + 3;
            // Checking the output count here cuts a match short at the buffer's end. Copying
            // singly lets a match read bytes it has just stored.
            for (; length > 0 && produced < outputCount; --length) {
                uint8_t b = window[source];
                window[writePos] = b;
                output[produced++] = b;
                source = (source + 1) & 0xFFF;
                writePos = (writePos + 1) & 0xFFF;
            }
        }
        bit = (bit + 1) & 7;
    }
    return produced;
}
