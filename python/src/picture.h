// What info() and decode() return: the facts of a picture, and its pixels in
// an immutable bytes object that Python also reads through the buffer protocol.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>

#include "tesmora/tesmora.h"

namespace tesmora_python {

// An empty tesmora_info the library may write into.
inline tesmora_info EmptyInfo() {
    tesmora_info info{};
    info.struct_size = sizeof info;
    return info;
}

struct Info {
    tesmora_info facts = EmptyInfo();
};

struct Picture {
    tesmora_info facts = EmptyInfo();
    size_t channels;       // bytes a pixel: 1, 3 or 4
    pybind11::bytes pixels; // height rows of width * channels bytes, top row first
};

}  // namespace tesmora_python
