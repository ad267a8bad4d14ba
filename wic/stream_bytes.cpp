#include "stream_bytes.h"

#include <cstdlib>

namespace wic {

namespace {

// One Read call asks for no more than this: streams over pipes and network
// files answer large reads slowly or not at all.
constexpr ULONG kReadChunk = 1u << 20;

}  // namespace

StreamBytes::~StreamBytes() { Free(); }

void StreamBytes::Free() {
    std::free(data_);
    data_ = nullptr;
    length_ = capacity_ = 0;
}

HRESULT StreamBytes::ReadFromStart(IStream* stream, size_t limit) {
    Free();
    ended_ = false;
    LARGE_INTEGER start{};
    HRESULT hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) return hr;
    return ReadUpTo(stream, limit);
}

// Room for min(limit, what the stream says it holds), grown by doubling when
// a stream holds more than it said.
HRESULT StreamBytes::Reserve(IStream* stream, size_t limit) {
    size_t want = limit;
    STATSTG stat{};
    if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart < want)
        want = static_cast<size_t>(stat.cbSize.QuadPart);
    if (want <= length_) want = capacity_ > SIZE_MAX / 2 ? SIZE_MAX : capacity_ * 2;
    if (want < 4096) want = 4096;
    if (want > limit) want = limit;
    if (want <= capacity_) return S_OK;
    auto* grown = static_cast<uint8_t*>(std::realloc(data_, want));
    if (grown == nullptr) return E_OUTOFMEMORY;
    data_ = grown;
    capacity_ = want;
    return S_OK;
}

HRESULT StreamBytes::ReadUpTo(IStream* stream, size_t limit) {
    while (!ended_ && length_ < limit) {
        if (length_ == capacity_) {
            HRESULT hr = Reserve(stream, limit);
            if (FAILED(hr)) return hr;
        }
        const size_t room = capacity_ - length_;
        const ULONG ask = room < kReadChunk ? static_cast<ULONG>(room) : kReadChunk;
        ULONG got = 0;
        HRESULT hr = stream->Read(data_ + length_, ask, &got);
        if (FAILED(hr)) return hr;
        if (got > ask) return E_UNEXPECTED;
        length_ += got;
        if (got == 0 || hr == S_FALSE) ended_ = true;
    }
    return S_OK;
}

}  // namespace wic
