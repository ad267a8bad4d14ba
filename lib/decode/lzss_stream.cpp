/*
 * Expands an LZSS stream piece by piece, with the window doubling as the output buffer. Bytes
 * gather there during a call and go to the sink before they could be overwritten, and again at the
 * end, so none wait between calls. The state carries the window, the write cell, the unread flag
 * bits and half a match over to the next piece.
 */
#include "decode/lzss_stream.h"

#include <cstring>

namespace {

constexpr unsigned kCellMask = kLzssWindowSize - 1;
// The longest match: once fewer cells than this are free of bytes not yet
// handed on, they are handed on.
constexpr unsigned kLongestMatch = 18;

// Hands on the `count` bytes that end at cell `position`, in one piece or
// two where they wrap round the window.
void HandOn(const uint8_t* window, unsigned position, unsigned count, LzssSink sink, void* context) {
    if (count == 0) return;
    // Position 10 with 20 bytes gives cell 4086: ten bytes up to the window's end, then ten from
    // cell 0.
    const unsigned first = (position - count) & kCellMask;
    if (first + count <= kLzssWindowSize) {
        sink(context, window + first, count);
        return;
    }
    const unsigned head = static_cast<unsigned>(kLzssWindowSize) - first;
    sink(context, window + first, head);
    sink(context, window, count - head);
}

}  // namespace

void LzssStreamStart(LzssStreamState* state) {
    std::memset(state->window, 0, sizeof state->window);
    state->position = kLzssFirstWritePosition;
    // Only the stop bit, so the first stream byte is read as flags.
    state->flags = 1;
    state->haveLow = false;
    state->low = 0;
    state->produced = 0;
}

size_t LzssStreamExpand(LzssStreamState* state, const uint8_t* stream, size_t length, uint64_t outputCount,
                        LzssSink sink, void* context) {
    uint8_t* const window = state->window;
    unsigned position = state->position;
    unsigned flags = state->flags;
    const uint8_t* in = stream;
    const uint8_t* const end = stream + length;
    uint64_t left = outputCount > state->produced ? outputCount - state->produced : 0;
    unsigned fresh = 0;  // bytes produced in this call and not yet handed on
    while (in < end && left > 0) {
        if (flags == 1) {
            // The stop bit sits above the eight flags, so eight shifts bring the value back to 1.
            flags = 0x100u | *in++;
            continue;
        }
        if (flags & 1) {
            window[position] = *in++;
            position = (position + 1) & kCellMask;
            ++fresh;
            --left;
        } else {
            unsigned low;
            if (state->haveLow) {
                low = state->low;
                state->haveLow = false;
            } else {
                low = *in++;
                if (in == end) {
                    state->low = static_cast<uint8_t>(low);
                    state->haveLow = true;
                    // Leaves before the shift below, so the next call meets the same clear bit and
                    // finishes this match.
                    break;
                }
            }
            const unsigned high = *in++;
            // Bytes 0x34 and 0x52 name cell 0x534 and a length of 5.
            unsigned source = low | ((high & 0xF0u) << 4);
            unsigned count = (high & 0x0Fu) + 3;
            if (count > left) count = static_cast<unsigned>(left);
            // One byte at a time, since a match may read cells it has just written.
            for (unsigned k = 0; k < count; ++k) {
                window[position] = window[source];
                position = (position + 1) & kCellMask;
                source = (source + 1) & kCellMask;
            }
            fresh += count;
            left -= count;
        }
        flags >>= 1;
        // At most 4078 bytes wait when a token begins, so even a match of 18 overwrites none of
        // them.
        if (fresh > kLzssWindowSize - kLongestMatch) {
            HandOn(window, position, fresh, sink, context);
            state->produced += fresh;
            fresh = 0;
        }
    }
    HandOn(window, position, fresh, sink, context);
    state->produced += fresh;
    state->position = position;
    state->flags = flags;
    return static_cast<size_t>(in - stream);
}
