// GRP files read the way a viewer reads them: through the plug-in's own
// exports, in the order a host calls them, with the blocks freed as a host
// frees them. When the module declines a file, the reason is worked out
// here in words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/picture.h"

struct GrpFacts {
    uint32_t width = 0;
    uint32_t height = 0;
    int depth = 0;
    uint32_t expandedLength = 0;
    size_t fileSize = 0;
};

// IsSupported and GetPictureInfo on the file's bytes.
bool QueryGrpFile(const char* name, const uint8_t* bytes, size_t length, GrpFacts* facts_ret,
                  std::string* why_ret);

// IsSupported, GetPictureInfo and GetPicture; the DIB comes back as indices
// and palette, top row first.
bool DecodeGrpFile(const char* name, const uint8_t* bytes, size_t length, IndexedPicture* picture_ret,
                   std::string* why_ret);

// How many bytes of its image the stream of a file that the module accepted
// really gives: a viewer shows the rest as index 0 without a word, we warn.
// False when it gives them all.
bool FindShortStream(const uint8_t* bytes, size_t length, size_t* produced_ret, uint32_t* expected_ret);

// Why the module declines these bytes, in words: "not a GRP image",
// "truncated: ...", and so on.
std::string ExplainDecline(const uint8_t* bytes, size_t length);
