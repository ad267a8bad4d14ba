/*
 * Carries settings and results across the C interface, where struct_size tells how much of a
 * struct the caller knows. ReadOptions starts from the defaults and lays the caller's values over
 * them, refusing what it cannot honour. InfoFits must hold before WriteInfo, which copies a full
 * struct and clears the rest. Blocks from Allocate must go back through Release with the same
 * allocator settings.
 */
#include "api/options.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kKnownFlags = TESMORA_OPTION_KEEP_UNREACHED;

// Zero means not given, so the default stands.
uint64_t LimitOr(uint64_t given, uint64_t fallback) { return given == 0 ? fallback : given; }

// A later header's fields this version cannot honour must be left zero: a
// caller that set one would otherwise believe it taken.
bool LaterFieldsZero(const tesmora_options* options) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(options);
    for (size_t k = sizeof(tesmora_options); k < options->struct_size; ++k)
        if (bytes[k] != 0) return false;
    return true;
}

}  // namespace

bool ReadOptions(const tesmora_options* options, Options* options_ret) {
    *options_ret = Options{};
    if (options == nullptr) return true;
    if (options->struct_size == 0 || !LaterFieldsZero(options)) return false;
    tesmora_options given{};
    // A shorter struct from an earlier header leaves the remaining fields zero, which reads as not
    // given. If this struct had 80 bytes and the caller's 40, the last 40 would stay zero.
    std::memcpy(&given, options, options->struct_size < sizeof given ? options->struct_size : sizeof given);
    // The allocator functions come as a pair: with only one, a block would be freed by a function
    // that does not match its allocation.
    if ((given.flags & ~kKnownFlags) != 0 || given.container > TESMORA_CONTAINER_AT_OFFSET ||
        given.judge > TESMORA_JUDGE_CONTAINER || (given.allocate == nullptr) != (given.release == nullptr))
        return false;
    Options& o = *options_ret;
    o.flags = given.flags;
    o.container = static_cast<tesmora_container>(given.container);
    o.judge = static_cast<tesmora_judge>(given.judge);
    o.containerOffset = given.container_offset;
    o.maxWidth = LimitOr(given.max_width, o.maxWidth);
    o.maxHeight = LimitOr(given.max_height, o.maxHeight);
    o.maxPixels = LimitOr(given.max_pixels, o.maxPixels);
    o.maxOutputBytes = LimitOr(given.max_output_bytes, o.maxOutputBytes);
    o.allocate = given.allocate;
    o.release = given.release;
    o.allocatorContext = given.allocator_context;
    return true;
}

void* Options::Allocate(size_t size) const {
    return allocate != nullptr ? allocate(allocatorContext, size) : std::malloc(size);
}

void Options::Release(void* block) const {
    // A caller's release function is never handed null.
    if (block == nullptr) return;
    if (release != nullptr)
        release(allocatorContext, block);
    else
        std::free(block);
}

bool InfoFits(const tesmora_info* info) { return info != nullptr && info->struct_size >= sizeof(tesmora_info); }

void WriteInfo(const tesmora_info& info, tesmora_info* out) {
    // Saved first because the copy overwrites it with the struct_size of info, and the clearing
    // below needs the caller's.
    const uint32_t size = out->struct_size;
    std::memcpy(out, &info, sizeof info);
    // Fields of a later header that this version does not know read as 0.
    std::memset(reinterpret_cast<uint8_t*>(out) + sizeof info, 0, size - sizeof info);
    out->struct_size = size;
}
