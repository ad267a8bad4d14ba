// A stream's bytes gathered into memory, from its start, as far as asked.
#pragma once

#include <objidl.h>

#include <cstddef>
#include <cstdint>

namespace wic {

class StreamBytes {
public:
    StreamBytes() = default;
    StreamBytes(const StreamBytes&) = delete;
    StreamBytes& operator=(const StreamBytes&) = delete;
    ~StreamBytes();

    // Seeks `stream` to its start and reads up to `limit` bytes.
    HRESULT ReadFromStart(IStream* stream, size_t limit);
    // Reads on from where the last read stopped, until `limit` bytes are held
    // or the stream ends.
    HRESULT ReadUpTo(IStream* stream, size_t limit);
    // Gives the memory back; data() is null from then on.
    void Free();

    const uint8_t* data() const { return data_; }
    size_t length() const { return length_; }
    // True once a read met the stream's end: nothing lies behind length().
    bool ended() const { return ended_; }

private:
    HRESULT Reserve(IStream* stream, size_t limit);

    uint8_t* data_ = nullptr;
    size_t length_ = 0;
    size_t capacity_ = 0;
    bool ended_ = false;
};

}  // namespace wic
