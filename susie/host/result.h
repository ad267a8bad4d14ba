// The library's statuses as the Susie interface reports them.
#pragma once

#include "tesmora/tesmora.h"

// 0 for a picture, 4 when memory is not available, 8 for every reason a
// file is not one.
int ResultFor(tesmora_status status);
