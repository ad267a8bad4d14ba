#include "input.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace tesmora_python {

InputBytes InputBytes::FromData(PyObject* data, const char* argument) {
    if (!PyObject_CheckBuffer(data)) {
        PyErr_Format(PyExc_TypeError, "%s must be a bytes-like object, not %.200s", argument, Py_TYPE(data)->tp_name);
        throw py::error_already_set();
    }
    InputBytes in;
    // PyBUF_SIMPLE: one contiguous run of bytes, whatever the item type; BufferError otherwise.
    if (PyObject_GetBuffer(data, &in.view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    in.held_ = true;
    return in;
}

InputBytes InputBytes::Unchanging(PyObject* data, const char* argument) {
    if (PyBytes_CheckExact(data)) return FromData(data, argument);
    // A bytearray, a numpy array or a mapped file may change under a call that
    // released the GIL: the verdict and the decode then read one copy.
    const InputBytes view = FromData(data, argument);
    py::object copy = py::reinterpret_steal<py::object>(
        PyBytes_FromStringAndSize(reinterpret_cast<const char*>(view.data()), static_cast<Py_ssize_t>(view.size())));
    if (!copy) throw py::error_already_set();
    return FromData(copy.ptr(), argument);
}

InputBytes::InputBytes(InputBytes&& other) noexcept : view_(other.view_), held_(other.held_) {
    other.view_ = Py_buffer{};
    other.held_ = false;
}

InputBytes::~InputBytes() {
    if (held_) PyBuffer_Release(&view_);
}

}  // namespace tesmora_python
