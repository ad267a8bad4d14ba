// Truecolor to 256 colours, with libimagequant where it is built in.
#pragma once

#include <string>

#include "tools/picture.h"

bool QuantisingAvailable();

// `dither` spreads the error (Floyd-Steinberg); without it each pixel takes
// the nearest palette entry. False with the reason in words.
bool QuantisePicture(const RgbaPicture& source, bool dither, IndexedPicture* picture_ret,
                     std::string* why_ret);
