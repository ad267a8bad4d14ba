// The caller's tesmora_options read once, with every default filled in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tesmora/tesmora.h"

struct Options {
    uint32_t flags = 0;
    tesmora_container container = TESMORA_CONTAINER_PROBE;
    tesmora_judge judge = TESMORA_JUDGE_ALL;
    uint64_t containerOffset = 0;
    uint64_t maxWidth = TESMORA_DEFAULT_MAX_WIDTH;
    uint64_t maxHeight = TESMORA_DEFAULT_MAX_HEIGHT;
    uint64_t maxPixels = TESMORA_DEFAULT_MAX_PIXELS;
    uint64_t maxOutputBytes = TESMORA_DEFAULT_MAX_OUTPUT_BYTES;
    uint64_t maxUnreachedBytes = TESMORA_DEFAULT_MAX_UNREACHED_BYTES;
    void* (*allocate)(void* context, size_t size) = nullptr;
    void (*release)(void* context, void* block) = nullptr;
    void* allocatorContext = nullptr;

    bool KeepUnreached() const { return (flags & TESMORA_OPTION_KEEP_UNREACHED) != 0; }
    void* Allocate(size_t size) const;
    void Release(void* block) const;
};

// Reads `options` (null: the defaults): only its first struct_size bytes, the
// fields behind them taking their defaults. False for a struct_size below
// 1.0's or above the cap, a flag, placement or judgement this version does
// not know, a nonzero byte past the struct this version knows, or only one of
// allocate and release.
bool ReadOptions(const tesmora_options* options, Options* options_ret);

// The caller's info is at least 1.0's and no larger than the cap: the
// library writes min(struct_size, its own size) bytes of it.
bool InfoFits(const tesmora_info* info);

// Copies `info` into the caller's as far as both reach, keeping the caller's
// struct_size; fields of a later header that this version does not know read
// as 0.
void WriteInfo(const tesmora_info& info, tesmora_info* out);

// The caller's info as this version knows it: the fields it could not hold
// are 0. False when its struct_size is not one InfoFits takes.
bool ReadInfo(const tesmora_info* info, tesmora_info* info_ret);
