/*
 * Turns Python arguments into calls on the tesmora C API and hands back bytes, Info or Picture.
 * InputBytes holds each caller buffer for the whole call, so the library can read it with the GIL
 * released; statuses are raised after the GIL is taken again. Decode and DecodeInto first decode
 * into no buffer to learn the facts and the size, then decode into memory of exactly that size.
 * Encode and EncodeColours check sizes first and end in WriteGrp, which relies on those checks.
 */
#include "codec.h"

#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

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
// "P" must stay first: EncodeColours starts its search at the second entry to leave palette
// indices out.
constexpr Mode kModes[] = {{"P", TESMORA_FORMAT_INDEX8, 1}, {"RGB", TESMORA_FORMAT_RGB8, 3}, {"RGBA", TESMORA_FORMAT_RGBA8, 4}};

// Searches from `first` to the end of kModes, matching case exactly, so "rgb" is a ValueError.
// `allowed` is just the error's wording and must name the same range. The result refers to the
// static table and outlives the call.
const Mode& ParseMode(py::handle mode, const Mode* first, const char* allowed) {
    if (!PyUnicode_Check(mode.ptr())) {
        PyErr_Format(PyExc_TypeError, "mode must be a str, not %.200s", Py_TYPE(mode.ptr())->tp_name);
        throw py::error_already_set();
    }
    // The text belongs to the str object, so it is not freed here. Null means the str has no UTF-8
    // form, such as a lone surrogate, and the Python error is already set.
    const char* name = PyUnicode_AsUTF8(mode.ptr());
    if (name == nullptr) throw py::error_already_set();
    for (const Mode* m = first; m != std::end(kModes); ++m)
        if (std::strcmp(name, m->name) == 0) return *m;
    PyErr_Format(PyExc_ValueError, "mode must be %s, not %R", allowed, mode.ptr());
    throw py::error_already_set();
}

// Fields not set here stay zero; ReadInfo alone sets `judge` afterwards.
tesmora_options OptionsFor(const Limits& limits) {
    tesmora_options o{};
    o.struct_size = sizeof o;
    o.max_width = limits.maxWidth;
    o.max_height = limits.maxHeight;
    o.max_pixels = limits.maxPixels;
    o.max_unreached_bytes = limits.maxUnreached;
    o.max_output_bytes = TESMORA_NO_LIMIT;
    return o;
}

// Width and height as the library takes them; TOO_LARGE beyond 32 bits.
void CheckSizes(int64_t width, int64_t height) {
    if (width < 0 || height < 0) throw py::value_error("width and height must not be negative");
    // Callers cast to uint32_t next, where 4294967297 would silently become 1. The sign test above
    // is needed too: -1 passes this comparison and would become 4294967295.
    if (width > UINT32_MAX || height > UINT32_MAX) ThrowEncodeStatus(TESMORA_ERR_TOO_LARGE, nullptr);
}

// Encodes straight into a bytes object of the worst-case size, then shrinks it to what was
// written. The caller must have checked that `length` is w * h and that `palette` holds 768 bytes,
// as no length is passed for the palette.
py::bytes WriteGrp(const uint8_t* indices, size_t length, uint32_t w, uint32_t h, const uint8_t* palette) {
    size_t bound;
    tesmora_status status = tesmora_encode_bound(w, h, &bound);
    if (status != TESMORA_OK) ThrowEncodeStatus(status, nullptr);
    PyObject* out = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(bound));
    if (out == nullptr) throw py::error_already_set();
    auto file = py::reinterpret_steal<py::object>(out);
    char* target = PyBytes_AS_STRING(out);
    size_t written = 0;
    {
        // Raising touches Python objects, so the status is tested after this scope has taken the
        // GIL back.
        py::gil_scoped_release released;
        status = tesmora_encode(indices, length, w, h, 0, palette, target, bound, &written);
    }
    if (status != TESMORA_OK) ThrowEncodeStatus(status, nullptr);
    // Ownership must leave `file` before the resize: _PyBytes_Resize may move the object, and on
    // failure it frees it and sets `out` to null, so a second owner would release a dead object.
    out = file.release().ptr();
    if (_PyBytes_Resize(&out, static_cast<Py_ssize_t>(written)) != 0) throw py::error_already_set();
    return py::reinterpret_steal<py::bytes>(out);
}

}  // namespace

bool Probe(py::handle data) {
    const InputBytes in = InputBytes::FromData(data.ptr(), "data");
    return tesmora_probe(in.data(), in.size()) != 0;
}

Info ReadInfo(py::handle data, const Limits& limits, bool count, py::handle filename) {
    const InputBytes in = InputBytes::FromData(data.ptr(), "data_or_path");
    tesmora_options options = OptionsFor(limits);
    options.judge = count ? TESMORA_JUDGE_ALL : TESMORA_JUDGE_PICTURE;
    Info info;
    tesmora_status status;
    {
        py::gil_scoped_release released;
        status = tesmora_read_info(in.data(), in.size(), &options, &info.facts);
    }
    // Nothing is allocated while judging: every status is the file's.
    if (status != TESMORA_OK) ThrowDecodeStatus(status, info.facts, filename);
    return info;
}

// The mode is parsed first, so a wrong one fails before any input is copied.
std::unique_ptr<Picture> Decode(py::handle data, py::handle mode, const Limits& limits, py::handle filename) {
    const Mode& m = ParseMode(mode, std::begin(kModes), "'P', 'RGB' or 'RGBA'");
    // One copy the verdict and the decode share: bytes changed during the call
    // cannot make the two disagree.
    const InputBytes in = InputBytes::Unchanging(data.ptr(), "data_or_path");
    const tesmora_options options = OptionsFor(limits);
    auto picture = std::make_unique<Picture>();
    picture->channels = m.channels;
    tesmora_status status;
    size_t size = 0;
    {
        py::gil_scoped_release released;
        // A decode into no buffer judges the file from its first bytes and stops
        // at the pixels: the size, without a pass over the whole stream.
        status = tesmora_decode(in.data(), in.size(), &options, m.format, 0, 0, nullptr, 0, &picture->facts);
        // BUFFER_SIZE is the expected answer to a missing buffer, and the facts are filled by
        // then. A 320 x 200 picture in RGB gives a size of 192000.
        if (status == TESMORA_OK || status == TESMORA_ERR_BUFFER_SIZE)
            status = tesmora_decoded_size(&picture->facts, m.format, 0, &size);
    }
    if (status != TESMORA_OK) ThrowDecodeStatus(status, picture->facts, filename);
    // Py_ssize_t is signed: a larger size would turn negative in the cast below.
    if (size > static_cast<size_t>(PY_SSIZE_T_MAX)) ThrowNoMemory(TESMORA_ERR_NO_MEMORY);
    // Uninitialised: the decoder writes every byte of it.
    PyObject* pixels = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size));
    if (pixels == nullptr) throw py::error_already_set();
    // The picture owns the bytes from here on, so a later throw frees them while `out` stays valid
    // during the decode.
    picture->pixels = py::reinterpret_steal<py::bytes>(pixels);
    char* out = PyBytes_AS_STRING(pixels);
    {
        py::gil_scoped_release released;
        // Writing into a bytes object is allowed here because no other code has a reference to it
        // yet. The facts are written again, and these are the ones the Picture keeps.
        status = tesmora_decode(in.data(), in.size(), &options, m.format, 0, 0, out, size, &picture->facts);
    }
    // The same bytes judged the same way: only the working window can fail now.
    if (status == TESMORA_ERR_NO_MEMORY) ThrowNoMemory(status);
    if (status != TESMORA_OK) ThrowDecodeStatus(status, picture->facts, filename);
    return picture;
}

Info DecodeInto(py::handle data, py::handle mode, const Limits& limits, py::handle filename, py::handle out) {
    const Mode& m = ParseMode(mode, std::begin(kModes), "'P', 'RGB' or 'RGBA'");
    // The caller's own memory, unchanged for the call (the Pillow plugin's scratch): no copy.
    const InputBytes in = InputBytes::FromData(data.ptr(), "data");
    Py_buffer target{};
    if (PyObject_GetBuffer(out.ptr(), &target, PyBUF_WRITABLE | PyBUF_C_CONTIGUOUS) != 0)
        throw py::error_already_set();
    // Created after the buffer was obtained, so a failed request is never released. It outlives
    // the GIL-free scope below, because PyBuffer_Release needs the GIL.
    const std::unique_ptr<Py_buffer, void (*)(Py_buffer*)> held(&target, PyBuffer_Release);
    const tesmora_options options = OptionsFor(limits);
    Info info;
    tesmora_status status;
    size_t size = 0;
    {
        py::gil_scoped_release released;
        status = tesmora_decode(in.data(), in.size(), &options, m.format, 0, 0, nullptr, 0, &info.facts);
        if (status == TESMORA_OK || status == TESMORA_ERR_BUFFER_SIZE)
            status = tesmora_decoded_size(&info.facts, m.format, 0, &size);
        // A larger buffer is refused as well as a smaller one. The first decode's BUFFER_SIZE has
        // been replaced by the result of tesmora_decoded_size, so it cannot be mistaken for this
        // mismatch.
        if (status == TESMORA_OK && size != static_cast<size_t>(target.len)) status = TESMORA_ERR_BUFFER_SIZE;
        if (status == TESMORA_OK)
            status = tesmora_decode(in.data(), in.size(), &options, m.format, 0, 0, target.buf, size, &info.facts);
    }
    if (status == TESMORA_ERR_BUFFER_SIZE) throw py::value_error("out does not have the picture's size");
    if (status == TESMORA_ERR_NO_MEMORY) ThrowNoMemory(status);
    if (status != TESMORA_OK) ThrowDecodeStatus(status, info.facts, filename);
    return info;
}

py::str Explain(int status, py::handle facts, py::handle language) {
    const tesmora_info* info = facts.is_none() ? nullptr : &facts.cast<const Info&>().facts;
    std::string name;
    if (!language.is_none()) name = language.cast<std::string>();
    // Points into `name`, which therefore has to live until both calls below are done.
    const char* tag = language.is_none() ? nullptr : name.c_str();
    const auto s = static_cast<tesmora_status>(status);
    // The first call, without a buffer, measures the sentence; the second writes it. For 20
    // characters the string has size 20 and the library is offered 21, its terminating zero
    // falling on the string's own.
    std::string text(tesmora_explain(s, info, tag, nullptr, 0), '\0');
    tesmora_explain(s, info, tag, &text[0], text.size() + 1);
    return py::str(text);
}

py::bytes Encode(py::handle indices, int64_t width, int64_t height, py::handle palette) {
    const InputBytes pixels = InputBytes::FromData(indices.ptr(), "indices");
    const InputBytes colours = InputBytes::FromData(palette.ptr(), "palette");
    CheckSizes(width, height);
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    if (colours.size() != TESMORA_PALETTE_BYTES) {
        PyErr_Format(PyExc_ValueError, "palette must hold %d bytes (red, green, blue for 256 entries), not %zu",
                     TESMORA_PALETTE_BYTES, colours.size());
        throw py::error_already_set();
    }
    size_t bound;
    // Asked here for its verdict on the size, before the product below is formed; WriteGrp asks
    // again for the bound itself.
    const tesmora_status status = tesmora_encode_bound(w, h, &bound);
    if (status != TESMORA_OK) ThrowEncodeStatus(status, nullptr);
    // encode_bound accepts only pictures whose pixel count fits 32 bits.
    const size_t needed = size_t{w} * h;
    if (pixels.size() != needed) {
        PyErr_Format(PyExc_ValueError, "indices hold %zu bytes; a %u x %u picture needs %zu", pixels.size(), w, h,
                     needed);
        throw py::error_already_set();
    }
    return WriteGrp(pixels.data(), pixels.size(), w, h, colours.data());
}

py::bytes EncodeColours(py::handle pixels, int64_t width, int64_t height, py::handle mode, int64_t background) {
    const Mode& m = ParseMode(mode, std::begin(kModes) + 1, "'RGB' or 'RGBA' to pack colours");
    const InputBytes in = InputBytes::FromData(pixels.ptr(), "pixels");
    CheckSizes(width, height);
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    size_t bound;
    tesmora_status status = tesmora_encode_bound(w, h, &bound);
    if (status != TESMORA_OK) ThrowEncodeStatus(status, nullptr);
    const size_t count = size_t{w} * h;  // fits 32 bits, as encode_bound said
    // The division guards the product where size_t has 32 bits: 2^30 pixels of 4 bytes would wrap
    // to 0 and match an empty input.
    if (count > SIZE_MAX / m.channels || in.size() != count * m.channels) {
        PyErr_Format(PyExc_ValueError, "pixels hold %zu bytes; a %u x %u %s picture needs %zu", in.size(), w, h,
                     m.name, count * m.channels);
        throw py::error_already_set();
    }
    std::vector<uint8_t> indices;
    try {
        indices.resize(count);
    } catch (const std::bad_alloc&) {
        ThrowNoMemory(TESMORA_ERR_NO_MEMORY);
    }
    tesmora_info info{};
    info.struct_size = sizeof info;
    {
        py::gil_scoped_release released;
        // The sign selects the policy, not the value: 0 is a real background, black, and sets the
        // flatten flag, while -1 passes neither flag nor colour.
        status = tesmora_pack(in.data(), in.size(), m.format, w, h, 0, background < 0 ? 0 : TESMORA_PACK_FLATTEN,
                              background < 0 ? 0 : static_cast<uint32_t>(background), indices.data(), indices.size(),
                              &info);
    }
    if (status != TESMORA_OK) ThrowEncodeStatus(status, &info);
    // The palette is the one tesmora_pack stored in `info`, to which the new indices refer.
    return WriteGrp(indices.data(), indices.size(), w, h, info.palette);
}

}  // namespace tesmora_python
