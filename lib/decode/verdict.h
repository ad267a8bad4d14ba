// The one ladder that decides whether a container holds a picture, and why
// not. The exports, the library and through it every tool take their verdict
// from here; each step is its own function so that a caller may do its own
// work between them (the exports take their blocks after the first step).
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/grp.h"
#include "decode/sizes.h"
#include "decode/szdd.h"
#include "tesmora/tesmora.h"

// Offset of "GRP" from the signature: the 14-byte header, then the first flag
// byte. A stream that expands to "GRP..." starts with those three as literals,
// because the window holds nothing else they could be copied from.
constexpr size_t kGrpLettersOffset = kSzddHeaderSize + 1;
// Format detection looks at no more than this many bytes, as hosts hand them over.
constexpr size_t kProbeBytes = TESMORA_PROBE_BYTES;
// DIB readers take a negative height as a top-down picture and a negative
// width as nothing at all.
constexpr uint32_t kMaxDibDimension = TESMORA_MAX_DIMENSION;

// The expanded head as the stream gives it, and what it says.
struct GrpHead {
    uint8_t bytes[kGrpHeadSize];  // zero where the stream ends
    size_t produced;              // head bytes the stream gave, up to 781
    int32_t depth;
    uint32_t width;
    uint32_t height;
};

// A picture the ladder accepted: its head and its sizes, checked once and
// carried forward.
struct GrpPicture {
    GrpHead head;
    GrpSizes sizes;
    uint32_t pixelsHeld;  // expanded length - 781
};

// 1 when `head` (kProbeBytes readable bytes, zero-padded by the caller) holds
// an SZDD signature followed by a stream starting with the literals "GRP".
int ProbeGrpHead(const uint8_t* head);

// Step 1: a declared expanded length no 32-bit block can hold (length + 1
// wraps) is out of memory before anything is expanded.
tesmora_status CheckDeclaredLength(uint32_t expandedLength);

// Step 2, the head alone: expands the first min(`headLimit`, 781) bytes and
// judges depth, head length and whether the stream reaches the whole head.
// `headLimit` is the declared expanded length, or kGrpHeadSize when only the
// head matters. `head_ret` is filled as far as the judgement got.
tesmora_status CheckGrpHead(const uint8_t* stream, size_t streamLength, uint32_t headLimit,
                            GrpHead* head_ret);

// Steps 2 and 3: the head, then width and height against the DIB limits,
// the sizes against 32 bits and the pixels against the declared length.
tesmora_status CheckGrpPicture(const SzddContainer& container, GrpPicture* picture_ret);
