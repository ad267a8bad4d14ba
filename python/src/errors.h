// The library's statuses as Python exceptions: DecodeError (a ValueError)
// with the library's own sentence, MemoryError when memory is not available.
#pragma once

#include <pybind11/pybind11.h>

#include "tesmora/tesmora.h"

namespace tesmora_python {

// Makes tesmora.Status and takes DecodeError from tesmora._errors.
void InitErrors(pybind11::module_& module);

// Raises the exception for a failed read_info or decode, explained with `info`.
[[noreturn]] void ThrowDecodeStatus(tesmora_status status, const tesmora_info& info);

// Raises the exception for a failed encode: ValueError with the status text.
[[noreturn]] void ThrowEncodeStatus(tesmora_status status);

}  // namespace tesmora_python
