// The limits of the desktop loaders: the library's defaults, or the one the
// user sets in the environment variable TESMORA_MAX_PIXELS.
#pragma once

#include "tesmora/tesmora.h"

// The variable's name, as the loaders' refusals name it.
#define TESMORA_MAX_PIXELS_VARIABLE "TESMORA_MAX_PIXELS"

// Options with the limits of TESMORA_MAX_PIXELS: unset, empty or not a
// number, the library's defaults; a number of pixels above 0, the one limit
// (width and height bounded by it alone, as the tool's --max-pixels); "none",
// no limit on the size. Read from the environment at each call.
tesmora_options LoaderOptions();

// Whether a refusal is one that TESMORA_MAX_PIXELS raises.
bool RaisedByMaxPixels(tesmora_status status, const tesmora_info* info);
