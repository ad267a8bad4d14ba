// The one place a verdict of the library becomes a WIC result.
#pragma once

#include <windows.h>

#include "tesmora/tesmora.h"

namespace wic {

HRESULT HresultFromStatus(tesmora_status status);

}  // namespace wic
