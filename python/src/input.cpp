#include "input.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace tesmora_python {

namespace {

[[noreturn]] void ThrowTypeError(PyObject* object, const char* argument, const char* expected) {
    PyErr_Format(PyExc_TypeError, "%s must be %s, not %.200s", argument, expected, Py_TYPE(object)->tp_name);
    throw py::error_already_set();
}

bool IsPath(PyObject* object) {
    if (PyUnicode_Check(object)) return true;
    // os.PathLike: a __fspath__ method on the type, as os.fspath looks for it.
    if (PyBytes_Check(object) || PyByteArray_Check(object) || PyObject_CheckBuffer(object)) return false;
    return PyObject_HasAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__fspath__") != 0;
}

}  // namespace

InputBytes InputBytes::FromData(PyObject* data, const char* argument) {
    if (!PyObject_CheckBuffer(data)) ThrowTypeError(data, argument, "a bytes-like object");
    InputBytes in;
    // PyBUF_SIMPLE: one contiguous run of bytes, whatever the item type; BufferError otherwise.
    if (PyObject_GetBuffer(data, &in.view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    in.held_ = true;
    return in;
}

InputBytes InputBytes::FromDataOrPath(PyObject* dataOrPath) {
    if (!IsPath(dataOrPath)) {
        if (!PyObject_CheckBuffer(dataOrPath))
            ThrowTypeError(dataOrPath, "data_or_path", "bytes, bytearray, memoryview, str or os.PathLike");
        return FromData(dataOrPath, "data_or_path");
    }
    // Python's own open(): every name os.fsencode accepts, and OSError with the name on failure.
    py::object path = py::reinterpret_steal<py::object>(PyOS_FSPath(dataOrPath));
    if (!path) throw py::error_already_set();
    py::object file = py::module_::import("io").attr("open")(path, "rb");
    py::object contents;
    try {
        contents = file.attr("read")();
    } catch (py::error_already_set&) {
        file.attr("close")();
        throw;
    }
    file.attr("close")();
    return FromData(contents.ptr(), "data_or_path");
}

InputBytes::InputBytes(InputBytes&& other) noexcept : view_(other.view_), held_(other.held_) {
    other.view_ = Py_buffer{};
    other.held_ = false;
}

InputBytes::~InputBytes() {
    if (held_) PyBuffer_Release(&view_);
}

}  // namespace tesmora_python
