/*
 * Moves the caller's options and info structs across the API boundary, where either side may know
 * a longer struct than the other. Each struct states its own size, which is checked before
 * anything else is read, and only the part both sides know is copied. Fields the caller's struct
 * lacks become zero, which for limits means the default. The resulting Options also carries the
 * allocator, so a block must be released through the same Options that allocated it.
 */
#include "api/options.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kKnownFlags = TESMORA_OPTION_KEEP_UNREACHED;

// Callers built against 1.0 pass this size, so fields may only be added behind allocator_context.
static_assert(TESMORA_OPTIONS_SIZE_1_0 == offsetof(tesmora_options, allocator_context) + sizeof(void*),
              "1.0's options end with the allocator's context");
static_assert(TESMORA_INFO_SIZE_1_0 == sizeof(tesmora_info), "tesmora_info is 1.0's");
static_assert(sizeof(tesmora_options) <= TESMORA_STRUCT_SIZE_MAX && sizeof(tesmora_info) <= TESMORA_STRUCT_SIZE_MAX,
              "the cap holds every struct");

// The upper cap also bounds how many bytes LaterFieldsZero reads.
bool SizeTaken(uint32_t size, size_t oldest) { return size >= oldest && size <= TESMORA_STRUCT_SIZE_MAX; }

// Zero asks for the default, so a limit of zero cannot be set.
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
    // The size test must come first, as the scan trusts struct_size. On false, options_ret holds
    // the defaults.
    if (!SizeTaken(options->struct_size, TESMORA_OPTIONS_SIZE_1_0) || !LaterFieldsZero(options)) return false;
    tesmora_options given{};
    // Starts from zeros, so a shorter struct leaves its absent fields at 0.
    std::memcpy(&given, options, options->struct_size < sizeof given ? options->struct_size : sizeof given);
    // The ranges are checked before the casts to enums below. The allocator functions come as a
    // pair, since a block from one allocator must not go to another's release.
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
    o.maxUnreachedBytes = LimitOr(given.max_unreached_bytes, o.maxUnreachedBytes);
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

bool InfoFits(const tesmora_info* info) {
    return info != nullptr && SizeTaken(info->struct_size, TESMORA_INFO_SIZE_1_0);
}

void WriteInfo(const tesmora_info& info, tesmora_info* out) {
    // The copy overwrites the caller's struct_size, so it is saved here and put back last. If the
    // caller's struct is 8 bytes longer than this one, those last 8 are zeroed.
    const uint32_t size = out->struct_size;
    const size_t shared = size < sizeof info ? size : sizeof info;
    std::memcpy(out, &info, shared);
    if (size > sizeof info) std::memset(reinterpret_cast<uint8_t*>(out) + sizeof info, 0, size - sizeof info);
    out->struct_size = size;
}

bool ReadInfo(const tesmora_info* info, tesmora_info* info_ret) {
    *info_ret = tesmora_info{};
    if (!InfoFits(info)) return false;
    std::memcpy(info_ret, info, info->struct_size < sizeof *info_ret ? info->struct_size : sizeof *info_ret);
    return true;
}
