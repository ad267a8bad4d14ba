// Truecolour to 256 colours, with libimagequant where it is built in.
#pragma once

#include <string>

#include "picture.h"

// `dither` spreads the error (Floyd-Steinberg); without it each pixel takes
// the nearest palette entry. One thread works on the picture, so -j alone
// bounds the threads of a run. False with the reason in words.
// Whether this build has a quantiser (libimagequant).
extern const bool kHaveQuantiser;

bool QuantisePicture(const RgbaPicture& source, bool dither, IndexedPicture* picture_ret, std::string* why_ret);
