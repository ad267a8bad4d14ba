// tesmora._tesmora: GRP images for Python, over the public C library linked
// in statically. The package tesmora re-exports everything here.
#include <pybind11/pybind11.h>

#include <cstring>
#include <string>

#include "codec.h"
#include "errors.h"
#include "picture.h"
#include "tesmora/tesmora.h"

namespace py = pybind11;
using tesmora_python::Info;
using tesmora_python::Picture;

namespace {

// Copies the entries into a new bytes object at each call, so the result does not depend on the
// lifetime of `facts`.
py::bytes Palette(const tesmora_info& facts) {
    return py::bytes(reinterpret_cast<const char*>(facts.palette), TESMORA_PALETTE_BYTES);
}

// Relies on `channels` being 1, 3 or 4, as Decode sets it from its mode table; any other value
// would read as "RGBA".
const char* ModeName(const Picture& p) {
    return p.channels == 1 ? "P" : p.channels == 3 ? "RGB" : "RGBA";
}

// Describes the pixels without copying them. For 320 x 200 in RGB the shape is (200, 320, 3) and
// the strides are (960, 3, 1): bytes to the next row, pixel and channel. The closing `true` marks
// the buffer read-only, which must stay so because the memory belongs to an immutable bytes
// object. The view keeps the Picture alive, and with it the bytes.
py::buffer_info PixelBuffer(Picture& p) {
    void* data = PyBytes_AS_STRING(p.pixels.ptr());
    const auto h = static_cast<py::ssize_t>(p.facts.height);
    const auto w = static_cast<py::ssize_t>(p.facts.width);
    const auto c = static_cast<py::ssize_t>(p.channels);
    // Mode "P" has no channel axis: the same picture is (200, 320) with strides (320, 1).
    if (c == 1) return py::buffer_info(data, 1, "B", 2, {h, w}, {w, py::ssize_t{1}}, true);
    return py::buffer_info(data, 1, "B", 3, {h, w, c}, {w * c, c, py::ssize_t{1}}, true);
}

// No constructor is bound, so Python code gets an Info from a call, a Picture, an exception or a
// pickle.
void BindInfo(py::module_& m) {
    py::class_<Info> info(m, "Info",
        "What tesmora.info() found in a GRP file, without producing pixels.\n\n"
        "A cut stream (complete is False) still decodes: the pixels it does not\n"
        "reach are palette index 0, as a viewer shows them.");
    // Pickle looks the class up under this name, so the package has to keep exporting Info.
    info.attr("__module__") = "tesmora";
    info.def_property_readonly("width", [](const Info& i) { return i.facts.width; }, "Width in pixels.")
        .def_property_readonly("height", [](const Info& i) { return i.facts.height; }, "Height in pixels.")
        .def_property_readonly("expanded_length", [](const Info& i) { return i.facts.expanded_length; },
                               "Length of the expanded image the container declares, in bytes.")
        .def_property_readonly("complete",
                               [](const Info& i) -> py::object {
                                   // Negative means not counted. It has to be tested first, since
                                   // the next line would turn -1 into True.
                                   if (i.facts.complete < 0) return py::none();
                                   return py::bool_(i.facts.complete != 0);
                               },
                               "True when the stream gives every pixel; False for a cut stream; None when\n"
                               "not counted (info(..., count=False)).")
        .def_property_readonly("pixel_bytes", [](const Info& i) { return i.facts.pixel_bytes; },
                               "Pixel bytes the picture needs: width x height.")
        .def_property_readonly("pixel_bytes_produced", [](const Info& i) { return i.facts.pixel_bytes_produced; },
                               "Pixel bytes the stream really gives (at most pixel_bytes).")
        .def_property_readonly("palette", [](const Info& i) { return Palette(i.facts); },
                               "The palette: 768 bytes, red, green, blue for each of 256 entries.")
        .def(py::pickle(
            [](const Info& i) { return py::bytes(reinterpret_cast<const char*>(&i.facts), sizeof i.facts); },
            [](const py::bytes& state) {
                const std::string bytes = state;
                Info i;
                // The state is the raw memory of tesmora_info, so it fits builds with the same
                // struct layout. The length must match exactly before the copy: a shorter state
                // would be read past its end. The copy replaces everything in `i`, struct_size
                // included.
                if (bytes.size() != sizeof i.facts) throw py::value_error("not a pickled tesmora.Info");
                std::memcpy(&i.facts, bytes.data(), sizeof i.facts);
                return i;
            }))
        .def("__repr__", [](const Info& i) {
            // An uncounted stream is negative, not 0, so it prints like a complete one. A cut one
            // reads, for example, "<tesmora.Info 320x200 cut: 100 of 64000 pixel bytes>".
            return "<tesmora.Info " + std::to_string(i.facts.width) + "x" + std::to_string(i.facts.height) +
                   (i.facts.complete != 0 ? "" : " cut: " + std::to_string(i.facts.pixel_bytes_produced) + " of " +
                                                std::to_string(i.facts.pixel_bytes) + " pixel bytes") + ">";
        });
}

// Picture uses pybind11's default unique_ptr holder, so the pointer Decode returns passes to
// Python without copying the pixels.
void BindPicture(py::module_& m) {
    py::class_<Picture> picture(m, "Picture", py::buffer_protocol(),
        "A decoded GRP picture: its pixels, top row first, held in a bytes object.\n\n"
        "The picture itself is a read-only buffer: numpy.asarray(picture) is a\n"
        "(height, width) uint8 array of palette indices in mode \"P\", and\n"
        "(height, width, 3) or (height, width, 4) in modes \"RGB\" and \"RGBA\",\n"
        "sharing the picture's memory without a copy. bytes(picture) copies the pixels.");
    picture.attr("__module__") = "tesmora";
    // PixelBuffer also serves the `pixels` property: it takes the Python object, not the C++ one,
    // because memoryview asks that object for its buffer. `info` returns a separate copy of the
    // facts, while `tobytes` adds a reference to the bytes object already held.
    picture.def_buffer(&PixelBuffer)
        .def_property_readonly("width", [](const Picture& p) { return p.facts.width; }, "Width in pixels.")
        .def_property_readonly("height", [](const Picture& p) { return p.facts.height; }, "Height in pixels.")
        .def_property_readonly("mode", &ModeName, "\"P\" (palette indices), \"RGB\" or \"RGBA\" (alpha 255).")
        .def_property_readonly("palette", [](const Picture& p) { return Palette(p.facts); },
                               "The palette: 768 bytes, red, green, blue for each of 256 entries.")
        .def_property_readonly("complete", [](const Picture& p) { return p.facts.complete != 0; },
                               "False when the stream was cut: the missing pixels are index 0.")
        .def_property_readonly("info", [](const Picture& p) { return Info{p.facts}; },
                               "What the file told about the picture (tesmora.Info).")
        .def_property_readonly("pixels", [](py::object self) { return py::memoryview(self); },
                               "The pixels as a read-only memoryview shaped as numpy.asarray gives them.")
        .def("tobytes", [](const Picture& p) { return p.pixels; },
             "tobytes()\n--\n\n"
             "The pixels as bytes, rows top to bottom. No copy: the picture keeps them in\n"
             "this very bytes object.")
        .def("__repr__", [](const Picture& p) {
            return std::string("<tesmora.Picture mode=") + ModeName(p) + " " + std::to_string(p.facts.width) + "x" +
                   std::to_string(p.facts.height) + (p.facts.complete ? "" : " cut") + ">";
        });
}

}  // namespace

// An exception from any step here makes the import fail. Info has to be registered before a decode
// error can be raised, because the exception carries one.
PYBIND11_MODULE(_tesmora, m) {
    // Our docstrings carry their own signature lines, which inspect.signature reads.
    py::options options;
    // The setting lasts as long as `options` lives, to the end of this function, so it covers the
    // classes and functions bound below.
    options.disable_function_signatures();
    m.doc() = "GRP images (SZDD-compressed 8-bit palettised pictures) over libtesmora.";
    tesmora_python::InitErrors(m);
    BindInfo(m);
    BindPicture(m);

    // The functions of the package: tesmora/_api.py reads files, checks the
    // keyword arguments and documents them.
    m.def("probe", &tesmora_python::Probe, py::arg("data"));
    // No argument names are bound, so callers pass everything by position. The order here is the
    // contract with the Python layer and must also match the field order of Limits: four integers
    // of one type can be swapped without a compile error. A negative limit does not convert to
    // uint64_t and is a TypeError.
    m.def("read_info", [](py::handle data, uint64_t maxWidth, uint64_t maxHeight, uint64_t maxPixels, uint64_t maxUnreached, bool count,
                          py::handle filename) {
        return tesmora_python::ReadInfo(data, {maxWidth, maxHeight, maxPixels, maxUnreached}, count, filename);
    });
    m.def("decode", [](py::handle data, py::handle mode, uint64_t maxWidth, uint64_t maxHeight, uint64_t maxPixels,
                       uint64_t maxUnreached, py::handle filename) {
        return tesmora_python::Decode(data, mode, {maxWidth, maxHeight, maxPixels, maxUnreached}, filename);
    });
    // `out` comes last, after `filename`, unlike the usual order of source and target.
    m.def("decode_into", [](py::handle data, py::handle mode, uint64_t maxWidth, uint64_t maxHeight,
                            uint64_t maxPixels, uint64_t maxUnreached, py::handle filename, py::handle out) {
        return tesmora_python::DecodeInto(data, mode, {maxWidth, maxHeight, maxPixels, maxUnreached}, filename, out);
    });
    m.def("explain", &tesmora_python::Explain);
    // The most bytes of a file a decode of the picture `info` describes reads.
    m.def("stream_bound", [](const Info& info) {
        // Starts at 0, which is the answer if the library leaves it untouched.
        uint64_t bytes = 0;
        tesmora_stream_bound(&info.facts, &bytes);
        return bytes;
    });
    // Width and height arrive as int64_t, so -1 reaches CheckSizes and gets its ValueError, while
    // an int beyond 64 bits is refused by pybind11 as a TypeError.
    m.def("encode", &tesmora_python::Encode);
    m.def("encode_colours", &tesmora_python::EncodeColours);
    m.attr("PROBE_BYTES") = TESMORA_PROBE_BYTES;
    m.attr("VERDICT_BYTES") = TESMORA_VERDICT_BYTES;
    m.attr("PALETTE_BYTES") = TESMORA_PALETTE_BYTES;
    m.attr("DEFAULT_MAX_WIDTH") = TESMORA_DEFAULT_MAX_WIDTH;
    m.attr("DEFAULT_MAX_HEIGHT") = TESMORA_DEFAULT_MAX_HEIGHT;
    m.attr("DEFAULT_MAX_PIXELS") = TESMORA_DEFAULT_MAX_PIXELS;
    m.attr("DEFAULT_MAX_UNREACHED_BYTES") = TESMORA_DEFAULT_MAX_UNREACHED_BYTES;
    m.attr("NO_LIMIT") = TESMORA_NO_LIMIT;
    // Asked of the linked library at import, while the constants above are fixed by the header at
    // build time.
    m.attr("__version__") = tesmora_version();
}
