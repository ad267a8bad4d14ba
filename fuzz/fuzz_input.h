// What every fuzz target shares: the call options cut from the end of the
// input, copies placed against the end of their own allocation so that one
// byte of over-read is caught, and a way to stop on a broken promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

// Stops the run so the fuzzer keeps the input; `what` says which promise broke.
[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

inline void Require(bool ok, const char* what) {
    if (!ok) Broken(what);
}

// `size` bytes in a block of exactly that size: a read past its end is a
// heap overflow that the sanitizers report.
class ExactCopy {
public:
    ExactCopy(const uint8_t* data, size_t size) : size_(size) {
        // malloc(0) may give null; one byte keeps a valid address that may not be read.
        bytes_ = static_cast<uint8_t*>(std::malloc(size ? size : 1));
        if (bytes_ == nullptr) Broken("out of memory for the input copy");
        if (size) std::memcpy(bytes_, data, size);
    }
    ~ExactCopy() { std::free(bytes_); }
    ExactCopy(const ExactCopy&) = delete;
    ExactCopy& operator=(const ExactCopy&) = delete;

    uint8_t* bytes() { return bytes_; }
    const char* chars() { return reinterpret_cast<const char*>(bytes_); }
    size_t size() const { return size_; }

private:
    uint8_t* bytes_;
    size_t size_;
};

// Splits the last `count` bytes off the input as options (zero when the input
// is shorter); the rest is the payload.
struct Split {
    const uint8_t* payload;
    size_t payloadSize;
    uint8_t option[8];
};

inline Split SplitOptions(const uint8_t* data, size_t size, size_t count) {
    Split s{data, size, {}};
    if (size < count) return s;
    s.payloadSize = size - count;
    for (size_t i = 0; i < count; ++i) s.option[i] = data[s.payloadSize + i];
    return s;
}

// Writes the payload to this process's own scratch file for file-mode calls.
const char* WriteScratchFile(const uint8_t* data, size_t size);

// How GetPicture and GetPictureInfo are called, from three option bytes:
// option 0 and the high half of option 1 are `flag` (low three bits the
// source, the rest bits a host may set); bits 0-1 of option 1 cut `len`
// (2: shorter by option 2, 3: zero or negative); bits 2-3 fail that
// allocation of the call when not 0.
struct CallOptions {
    unsigned flag;
    bool memory;
    long long len;
    int failAllocation;
};

inline CallOptions DecodeCallOptions(const Split& in, size_t held) {
    CallOptions c;
    c.flag = in.option[0] | static_cast<unsigned>(in.option[1] & 0xF0) << 4;
    c.memory = (c.flag & 7) != 0;
    const long long whole = static_cast<long long>(held);
    c.len = whole;
    switch (in.option[1] & 3) {
        case 2: c.len = whole - (in.option[2] < whole ? in.option[2] : whole); break;  // ends early
        case 3: c.len = in.option[2] == 0xFF ? -2147483648LL : -static_cast<long long>(in.option[2]); break;
        default: break;
    }
    c.failAllocation = (in.option[1] >> 2) & 3;
    return c;
}

// LocalAlloc refuses blocks above this in the fuzz runs: large enough for
// every path, small enough that a hostile length costs no time.
constexpr size_t kFuzzLocalAllocLimit = 1u << 20;

}  // namespace fuzz
