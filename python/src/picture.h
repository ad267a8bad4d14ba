// What info() and decode() return: the facts of a picture, and its pixels in
// an immutable bytes object that Python also reads through the buffer protocol.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>

#include "tesmora/tesmora.h"

namespace tesmora_python {

struct Info {
    tesmora_info facts;
};

struct Picture {
    tesmora_info facts;
    size_t channels;       // bytes a pixel: 1, 3 or 4
    pybind11::bytes pixels; // height rows of width * channels bytes, top row first
};

}  // namespace tesmora_python
