// The library's statuses as Python exceptions: DecodeError (a ValueError)
// with the library's own sentence, DecompressionBombError for a picture above
// a limit, EncodeError for one a GRP file cannot hold, MemoryError when memory
// is not available.
#pragma once

#include <pybind11/pybind11.h>

#include "tesmora/tesmora.h"

namespace tesmora_python {

// Makes tesmora.Status from the library's own names and takes the exceptions from tesmora._errors.
void InitErrors(pybind11::module_& module);

// Raises the exception for a file the library judged not to be a picture (or above a limit),
// explained with `info`; `filename` is None or the name the caller gave.
[[noreturn]] void ThrowDecodeStatus(tesmora_status status, const tesmora_info& info, pybind11::handle filename);

// Raises MemoryError: a call could not have the memory it needed.
[[noreturn]] void ThrowNoMemory(tesmora_status status);

// Raises the exception for a failed pack or encode: EncodeError for a picture a
// GRP file cannot hold, MemoryError, or ValueError with the status text.
[[noreturn]] void ThrowEncodeStatus(tesmora_status status, const tesmora_info* info);

}  // namespace tesmora_python
