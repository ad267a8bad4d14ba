/*
 * Expands LZSS tokens through a 4096-byte ring that starts zeroed and is written from 0xFF0;
 * returns the count produced once the output is full or the stream ends, even inside a token.
 */
#include "reference_lzss.h"

size_t ReferenceLzssExpand(const uint8_t* stream, size_t streamLength, uint8_t* output,
                           size_t outputCount) {
    uint8_t window[4096] = {};
    size_t in = 0, produced = 0, w = 0xFF0;
    for (;;) {
        if (produced == outputCount || in == streamLength) return produced;
        const unsigned flags = stream[in++];
        for (int bit = 0; bit < 8; ++bit) {
            if (produced == outputCount) return produced;
            if (flags >> bit & 1) {
                if (in == streamLength) return produced;
                output[produced++] = window[w] = stream[in++];
                w = (w + 1) % 4096;
                continue;
            }
            if (streamLength - in < 2) return produced;
            // Bytes 0x34, 0x12 give source 0x134 and length 5.
            size_t source = stream[in] + 256 * (stream[in + 1] >> 4);
            const int length = (stream[in + 1] & 15) + 3;
            in += 2;
            for (int k = 0; k < length; ++k) {
                if (produced == outputCount) return produced;
                // Each byte is stored before the next is read, so a match may overlap what it
                // writes.
                output[produced++] = window[w] = window[source];
                source = (source + 1) % 4096;
                w = (w + 1) % 4096;
            }
        }
    }
}
