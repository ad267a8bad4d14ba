/*
 * Raises library statuses as Python exceptions. InitErrors has to run at module load, before any
 * other function here, because it fills the globals from which the exceptions are built. A throw
 * function makes the exception object, sets it as the pending Python error and throws
 * error_already_set, which pybind11 hands on to the Python caller. All of it needs the GIL.
 */
#include "errors.h"

#include <cstring>
#include <string>

#include "picture.h"

namespace py = pybind11;

namespace tesmora_python {

namespace {

// Held for the life of the process: the module is never unloaded.
PyObject* g_status = nullptr;
// Null until InitErrors has run; these three are the classes defined in tesmora._errors.
PyObject* g_decodeError = nullptr;
PyObject* g_bombError = nullptr;
PyObject* g_encodeError = nullptr;

const char* LimitName(uint32_t limit) {
    switch (limit) {
    case TESMORA_LIMIT_WIDTH: return "width";
    case TESMORA_LIMIT_HEIGHT: return "height";
    case TESMORA_LIMIT_PIXELS: return "pixels";
    case TESMORA_LIMIT_OUTPUT_BYTES: return "output_bytes";
    case TESMORA_LIMIT_UNREACHED: return "unreached";
    default: return "none";
    }
}

std::string Explain(tesmora_status status, const tesmora_info* info) {
    // Exceptions speak English, as Python's own do; tesmora.explain() speaks the user's language.
    std::string text(tesmora_explain(status, info, nullptr, nullptr, 0), '\0');
    // The extra byte is for the terminating zero, which the measured length leaves out.
    tesmora_explain(status, info, nullptr, &text[0], text.size() + 1);
    return text;
}

// Calls the enum class with the number, which returns the existing member; a number without a
// member raises ValueError instead.
py::object StatusOf(tesmora_status status) {
    return py::reinterpret_borrow<py::object>(g_status)(static_cast<int>(status));
}

// If building `error` failed, pybind11 has already thrown that failure and this is not reached.
[[noreturn]] void Raise(PyObject* type, const py::object& error) {
    PyErr_SetObject(type, error.ptr());
    throw py::error_already_set();
}

}  // namespace

void InitErrors(py::module_& module) {
    // Every name the library knows, in its order, without the "ERR_" of the failures.
    py::list members;
    // Stops at the first number without a name, so statuses must be numbered from 0 without gaps.
    for (int k = 0; const char* name = tesmora_status_name(static_cast<tesmora_status>(k)); ++k) {
        if (std::strncmp(name, "ERR_", 4) == 0) name += 4;
        members.append(py::make_tuple(name, k));
    }
    py::object status = py::module_::import("enum").attr("IntEnum")("Status", members);
    // Pickle finds a class by its module and name, so this must be the package that re-exports it.
    status.attr("__module__") = "tesmora";
    status.attr("__doc__") = "What the library found: OK, or the reason a file is not a picture or a picture not a file.";
    module.attr("Status") = status;
    // This runs while _tesmora is still loading, so tesmora._errors must not need it to be ready.
    // A missing class makes the import fail.
    py::module_ errors = py::module_::import("tesmora._errors");
    g_status = status.release().ptr();
    g_decodeError = py::object(errors.attr("DecodeError")).release().ptr();
    g_bombError = py::object(errors.attr("DecompressionBombError")).release().ptr();
    g_encodeError = py::object(errors.attr("EncodeError")).release().ptr();
}

// `info` may live in a frame that the throw unwinds, so the exception gets its own copy.
void ThrowDecodeStatus(tesmora_status status, const tesmora_info& info, py::handle filename) {
    using py::literals::operator""_a;
    const py::str message(Explain(status, &info));
    // The facts go with the exception, for tesmora.explain() to say the same in another language.
    py::object facts = py::cast(Info{info});
    if (status == TESMORA_ERR_LIMIT)
        Raise(g_bombError, py::reinterpret_borrow<py::object>(g_bombError)(
                               StatusOf(status), message, filename, LimitName(info.limit), info.limit_value,
                               info.limit_needed, "facts"_a = facts));
    Raise(g_decodeError, py::reinterpret_borrow<py::object>(g_decodeError)(StatusOf(status), message, filename,
                                                                           "facts"_a = facts));
}

void ThrowNoMemory(tesmora_status status) {
    PyErr_SetString(PyExc_MemoryError, Explain(status, nullptr).c_str());
    throw py::error_already_set();
}

// Without `info`, as from WriteGrp, a failure other than lack of memory becomes a plain
// ValueError.
void ThrowEncodeStatus(tesmora_status status, const tesmora_info* info) {
    if (status == TESMORA_ERR_NO_MEMORY) ThrowNoMemory(status);
    if (info != nullptr && (status == TESMORA_ERR_COLOURS || status == TESMORA_ERR_TRANSPARENT)) {
        py::object colours = py::none();
        py::object transparent = py::none();
        // One of the two counts is a number and the other stays None, which tells the caller the
        // reason.
        if (status == TESMORA_ERR_COLOURS) colours = py::int_(info->colours);
        else transparent = py::int_(info->transparent_pixels);
        using py::literals::operator""_a;
        Raise(g_encodeError, py::reinterpret_borrow<py::object>(g_encodeError)(
                                 StatusOf(status), py::str(Explain(status, info)), colours, transparent,
                                 "facts"_a = py::cast(Info{*info})));
    }
    PyErr_SetString(PyExc_ValueError, tesmora_status_text(status));
    throw py::error_already_set();
}

}  // namespace tesmora_python
