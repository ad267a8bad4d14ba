// The module's functions over the public C API: arguments checked and
// converted, the library called with the GIL released, statuses raised.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>

#include "picture.h"

namespace tesmora_python {

bool Probe(pybind11::handle data);
Info ReadInfo(pybind11::handle dataOrPath);
std::unique_ptr<Picture> Decode(pybind11::handle dataOrPath, pybind11::handle mode);
pybind11::bytes Encode(pybind11::handle indices, int64_t width, int64_t height, pybind11::handle palette);

}  // namespace tesmora_python
