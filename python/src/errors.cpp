#include "errors.h"

#include <string>

namespace py = pybind11;

namespace tesmora_python {

namespace {

// Held for the life of the process: the module is never unloaded.
PyObject* g_status = nullptr;
PyObject* g_decodeError = nullptr;

// The names of tesmora_status without their prefix, in the header's order.
const char* const kStatusNames[] = {
    "OK", "NO_CONTAINER", "NOT_GRP", "IMAGE_TOO_SHORT", "HEAD_CUT", "DEPTH", "DIMENSIONS",
    "SIZE_OVERFLOW", "PIXELS_EXCEED", "NO_MEMORY", "ARGUMENT", "STRIDE", "BUFFER_SIZE", "TOO_LARGE",
};
static_assert(sizeof kStatusNames / sizeof kStatusNames[0] == TESMORA_ERR_TOO_LARGE + 1, "a name for every status");

std::string Explain(tesmora_status status, const tesmora_info* info) {
    std::string text(tesmora_explain(status, info, nullptr, nullptr, 0), '\0');
    tesmora_explain(status, info, nullptr, &text[0], text.size() + 1);
    return text;
}

}  // namespace

void InitErrors(py::module_& module) {
    py::list members;
    for (size_t k = 0; k < sizeof kStatusNames / sizeof kStatusNames[0]; ++k)
        members.append(py::make_tuple(kStatusNames[k], k));
    py::object status = py::module_::import("enum").attr("IntEnum")("Status", members);
    status.attr("__module__") = "tesmora";
    status.attr("__doc__") = "What the library found: OK, or the reason a file is not a picture.";
    module.attr("Status") = status;
    py::object decodeError = py::module_::import("tesmora._errors").attr("DecodeError");
    module.attr("DecodeError") = decodeError;
    g_status = status.release().ptr();
    g_decodeError = decodeError.release().ptr();
}

void ThrowDecodeStatus(tesmora_status status, const tesmora_info& info) {
    const std::string message = Explain(status, &info);
    if (status == TESMORA_ERR_NO_MEMORY) {
        PyErr_SetString(PyExc_MemoryError, message.c_str());
        throw py::error_already_set();
    }
    py::object code = py::int_(static_cast<int>(status));
    if (static_cast<unsigned>(status) <= TESMORA_ERR_TOO_LARGE) code = py::reinterpret_borrow<py::object>(g_status)(code);
    py::object error = py::reinterpret_borrow<py::object>(g_decodeError)(code, message);
    PyErr_SetObject(g_decodeError, error.ptr());
    throw py::error_already_set();
}

void ThrowEncodeStatus(tesmora_status status) {
    PyErr_SetString(status == TESMORA_ERR_NO_MEMORY ? PyExc_MemoryError : PyExc_ValueError,
                    tesmora_status_text(status));
    throw py::error_already_set();
}

}  // namespace tesmora_python
