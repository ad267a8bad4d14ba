// The library's options for each rule of the Susie interface, and its
// statuses as the interface reports them. The only place the exports name a
// tesmora_options.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tesmora/tesmora.h"

// A file read by name: the container at its first byte, signature or not.
// From memory: the first "SZDD" the host's bytes hold. `judge` as the call
// needs. No limits: a host's address space bounds what it can take. Working
// memory comes from the module heap; pixels the stream does not reach are
// left as the zero-filled block has them.
tesmora_options OptionsFor(bool fromMemory, tesmora_judge judge);

// 0 for a picture, 4 when memory is not available, 8 for every reason a
// file is not one.
int ResultFor(tesmora_status status);
