// The module's functions over the public C API: arguments checked and
// converted, the library called with the GIL released, statuses raised.
// Files are read by the Python layer (tesmora/_files.py); these take bytes.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>

#include "picture.h"

namespace tesmora_python {

// The limits of a call: TESMORA_NO_LIMIT for none. The decoded bytes have
// none of their own: the pixel limit bounds them (at most 4 bytes a pixel).
struct Limits {
    uint64_t maxWidth;
    uint64_t maxHeight;
    uint64_t maxPixels;
    uint64_t maxUnreached;  // pixel bytes a cut stream may leave unreached
};

bool Probe(pybind11::handle data);
// `count`: judge everything and count what the stream gives (TESMORA_JUDGE_ALL),
// or judge from the first bytes only (TESMORA_JUDGE_PICTURE; complete is not counted).
Info ReadInfo(pybind11::handle data, const Limits& limits, bool count, pybind11::handle filename);
std::unique_ptr<Picture> Decode(pybind11::handle data, pybind11::handle mode, const Limits& limits,
                                pybind11::handle filename);
// Decodes into `out`, a writable C-contiguous buffer of exactly the picture's
// size in `mode` (as tesmora_decoded_size gives it): memory the caller reuses.
Info DecodeInto(pybind11::handle data, pybind11::handle mode, const Limits& limits, pybind11::handle filename,
                pybind11::handle out);
// The library's sentence for `status` with the numbers of `facts` (an Info or
// None), in `language` (a locale name or BCP 47 tag; None for English).
pybind11::str Explain(int status, pybind11::handle facts, pybind11::handle language);
pybind11::bytes Encode(pybind11::handle indices, int64_t width, int64_t height, pybind11::handle palette);
// Packs RGB or RGBA pixels by the library's one policy and writes the GRP file;
// background < 0 refuses transparency, else 0xRRGGBB to flatten onto.
pybind11::bytes EncodeColours(pybind11::handle pixels, int64_t width, int64_t height, pybind11::handle mode,
                              int64_t background);

}  // namespace tesmora_python
