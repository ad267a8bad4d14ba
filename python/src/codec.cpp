#include "codec.h"

#include <cstring>

#include "errors.h"
#include "input.h"

namespace py = pybind11;

namespace tesmora_python {

namespace {

struct Mode {
    const char* name;
    tesmora_format format;
    size_t channels;
};
constexpr Mode kModes[] = {{"P", TESMORA_FORMAT_INDEX8, 1}, {"RGB", TESMORA_FORMAT_RGB8, 3}, {"RGBA", TESMORA_FORMAT_RGBA8, 4}};

const Mode& ParseMode(py::handle mode) {
    if (!PyUnicode_Check(mode.ptr())) {
        PyErr_Format(PyExc_TypeError, "mode must be a str, not %.200s", Py_TYPE(mode.ptr())->tp_name);
        throw py::error_already_set();
    }
    const char* name = PyUnicode_AsUTF8(mode.ptr());
    if (name == nullptr) throw py::error_already_set();
    for (const Mode& m : kModes)
        if (std::strcmp(name, m.name) == 0) return m;
    PyErr_Format(PyExc_ValueError, "mode must be 'P', 'RGB' or 'RGBA', not %R", mode.ptr());
    throw py::error_already_set();
}

[[noreturn]] void ThrowNoMemory() {
    PyErr_NoMemory();
    throw py::error_already_set();
}

}  // namespace

bool Probe(py::handle data) {
    const InputBytes in = InputBytes::FromData(data.ptr(), "data");
    return tesmora_probe(in.data(), in.size()) != 0;
}

Info ReadInfo(py::handle dataOrPath) {
    const InputBytes in = InputBytes::FromDataOrPath(dataOrPath.ptr());
    Info info;
    tesmora_status status;
    {
        py::gil_scoped_release released;
        status = tesmora_read_info(in.data(), in.size(), nullptr, &info.facts);
    }
    if (status != TESMORA_OK) ThrowDecodeStatus(status, info.facts);
    return info;
}

std::unique_ptr<Picture> Decode(py::handle dataOrPath, py::handle mode) {
    const Mode& m = ParseMode(mode);
    const InputBytes in = InputBytes::FromDataOrPath(dataOrPath.ptr());
    auto picture = std::make_unique<Picture>();
    picture->channels = m.channels;
    tesmora_status status;
    size_t size = 0;
    {
        py::gil_scoped_release released;
        // A decode into no buffer judges the file and stops at the pixels: the size,
        // without the pass over the whole stream that tesmora_read_info makes.
        status = tesmora_decode(in.data(), in.size(), nullptr, m.format, 0, 0, nullptr, 0, &picture->facts);
        if (status == TESMORA_OK || status == TESMORA_ERR_BUFFER_SIZE)
            status = tesmora_decoded_size(&picture->facts, m.format, 0, &size);
    }
    if (status != TESMORA_OK) ThrowDecodeStatus(status, picture->facts);
    if (size > static_cast<size_t>(PY_SSIZE_T_MAX)) ThrowNoMemory();
    // Uninitialised: the decoder writes every byte of it.
    PyObject* pixels = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size));
    if (pixels == nullptr) throw py::error_already_set();
    picture->pixels = py::reinterpret_steal<py::bytes>(pixels);
    char* out = PyBytes_AS_STRING(pixels);
    {
        py::gil_scoped_release released;
        status = tesmora_decode(in.data(), in.size(), nullptr, m.format, 0, 0, out, size, &picture->facts);
    }
    if (status != TESMORA_OK) ThrowDecodeStatus(status, picture->facts);
    return picture;
}

py::bytes Encode(py::handle indices, int64_t width, int64_t height, py::handle palette) {
    const InputBytes pixels = InputBytes::FromData(indices.ptr(), "indices");
    const InputBytes colours = InputBytes::FromData(palette.ptr(), "palette");
    if (width < 0 || height < 0) throw py::value_error("width and height must not be negative");
    if (width > UINT32_MAX || height > UINT32_MAX) ThrowEncodeStatus(TESMORA_ERR_TOO_LARGE);
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    if (colours.size() != TESMORA_PALETTE_BYTES) {
        PyErr_Format(PyExc_ValueError, "palette must hold %d bytes (red, green, blue for 256 entries), not %zu",
                     TESMORA_PALETTE_BYTES, colours.size());
        throw py::error_already_set();
    }
    size_t bound;
    tesmora_status status = tesmora_encode_bound(w, h, &bound);
    if (status != TESMORA_OK) ThrowEncodeStatus(status);
    // encode_bound accepts only pictures whose pixel count fits 32 bits.
    const size_t needed = size_t{w} * h;
    if (pixels.size() != needed) {
        PyErr_Format(PyExc_ValueError, "indices hold %zu bytes; a %u x %u picture needs %zu", pixels.size(), w, h,
                     needed);
        throw py::error_already_set();
    }
    PyObject* out = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(bound));
    if (out == nullptr) throw py::error_already_set();
    auto file = py::reinterpret_steal<py::object>(out);
    char* target = PyBytes_AS_STRING(out);
    size_t written = 0;
    {
        py::gil_scoped_release released;
        status = tesmora_encode(pixels.data(), pixels.size(), w, h, 0, colours.data(), target, bound, &written);
    }
    if (status != TESMORA_OK) ThrowEncodeStatus(status);
    out = file.release().ptr();
    if (_PyBytes_Resize(&out, static_cast<Py_ssize_t>(written)) != 0) throw py::error_already_set();
    return py::reinterpret_steal<py::bytes>(out);
}

}  // namespace tesmora_python
