// The bytes a call reads: a caller's bytes-like object, held for the call so
// the GIL can be released while they are read.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>

namespace tesmora_python {

class InputBytes {
public:
    // bytes, bytearray, memoryview or any C-contiguous buffer; TypeError otherwise.
    static InputBytes FromData(PyObject* data, const char* argument);
    // The same, as bytes that cannot change while the call reads them: a bytes
    // object as it is, any other buffer copied once.
    static InputBytes Unchanging(PyObject* data, const char* argument);

    InputBytes(InputBytes&& other) noexcept;
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;
    InputBytes& operator=(InputBytes&&) = delete;
    ~InputBytes();

    const uint8_t* data() const { return static_cast<const uint8_t*>(view_.buf); }
    size_t size() const { return static_cast<size_t>(view_.len); }

private:
    InputBytes() = default;
    Py_buffer view_{};
    bool held_ = false;
};

}  // namespace tesmora_python
