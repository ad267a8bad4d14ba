// Truecolour to 256 colours, with libimagequant where it is built in.
#pragma once

#include <string>

#include "tools/picture.h"

// `dither` spreads the error (Floyd-Steinberg); without it each pixel takes
// the nearest palette entry. At most `threads` threads work on the one
// picture. False with the reason in words.
bool QuantisePicture(const RgbaPicture& source, bool dither, unsigned threads, IndexedPicture* picture_ret,
                     std::string* why_ret);
