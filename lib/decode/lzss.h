// The LZSS expander of SZDD streams: a 4096-byte window that starts as zero
// bytes, writing from cell 4080; flag bytes govern eight tokens each, a set
// bit a literal, a clear bit a two-byte match naming an absolute window cell
// and a length of 3 to 18.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kLzssWindowSize = 4096;
constexpr unsigned kLzssFirstWritePosition = 0xFF0;

// Expands `stream` into `output` until `outputCount` bytes are produced or
// the stream runs out. No byte at or past `streamLength` is read and nothing
// past `outputCount` is written; bytes not produced keep what the caller put
// there. Returns the number of bytes produced.
size_t LzssExpand(const uint8_t* stream, size_t streamLength, uint8_t* output,
                  size_t outputCount);

// Counts the bytes `stream` would expand to, up to `outputCount`, without
// producing them: token lengths need no window.
size_t LzssMeasure(const uint8_t* stream, size_t streamLength, size_t outputCount);

// The staged expander's working memory: 4096 bytes of history, the stretch
// handed on at a time, and room for the last group begun in it to run over.
constexpr size_t kLzssStagedStretch = 64 * 1024;
constexpr size_t kLzssStagedWindowSize = kLzssWindowSize + kLzssStagedStretch + 1024;

// Receives the expanded bytes in order, `count` at a time (each symbol's
// bytes whole).
using LzssSink = void (*)(void* context, const uint8_t* bytes, size_t count);

// Expands as LzssExpand does, and as fast, but through `window`
// (kLzssStagedWindowSize bytes of the caller's, no alignment needed) instead
// of into one whole output: each stretch of kLzssStagedStretch bytes or a
// little more goes to `sink` once it is final, and so at most `outputCount`
// bytes in all. Stops as soon as the stream runs out, whatever `outputCount`
// says. Returns the number of bytes produced.
size_t LzssExpandStaged(const uint8_t* stream, size_t streamLength, size_t outputCount,
                        uint8_t* window, LzssSink sink, void* context);

// The same, each expanded byte written as its four-byte entry of `colours`
// (256 of them): the window holds colours rather than indices, so that a
// match copies colours and only literals are looked up. `outputCount` and the
// result count expanded bytes, `sink` is handed four bytes for each. Cells
// never written read as entry 0.
size_t LzssExpandStagedColours(const uint8_t* stream, size_t streamLength, size_t outputCount,
                               const uint32_t* colours, uint8_t* window, LzssSink sink, void* context);

// Expands as LzssExpand does, but writes only the bytes from number `skip`
// on (at most 1024 of them are skipped), `outputCount` of them, into
// `output`; `window` (kLzssStagedWindowSize bytes) holds the first part.
// Returns the number written into `output`.
size_t LzssExpandPast(const uint8_t* stream, size_t streamLength, size_t skip, uint8_t* output,
                      size_t outputCount, uint8_t* window);

// The same, each byte written as its four-byte entry of `colours`.
size_t LzssExpandPastColours(const uint8_t* stream, size_t streamLength, size_t skip, const uint32_t* colours,
                             uint8_t* output, size_t outputCount, uint8_t* window);

// The staged and direct expansions once more, each expanded byte written as
// the first three bytes of its entry of `colours` (RGB8): the window holds
// three-byte colours. Cells never written read as entry 0.
size_t LzssExpandStagedRgb(const uint8_t* stream, size_t streamLength, size_t outputCount, const uint32_t* colours,
                           uint8_t* window, LzssSink sink, void* context);
size_t LzssExpandPastRgb(const uint8_t* stream, size_t streamLength, size_t skip, const uint32_t* colours,
                         uint8_t* output, size_t outputCount, uint8_t* window);
