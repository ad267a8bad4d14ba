// What the page's script needs beside the public API: where each field of
// tesmora_info and tesmora_options lies in this build's memory, so the script
// never guesses.
#include <cstddef>
#include <cstdint>

#include "tesmora/tesmora.h"

namespace {

constexpr uint32_t kInfoLayout[] = {
    sizeof(tesmora_info),
    offsetof(tesmora_info, width),
    offsetof(tesmora_info, height),
    offsetof(tesmora_info, depth),
    offsetof(tesmora_info, expanded_length),
    offsetof(tesmora_info, pixel_bytes),
    offsetof(tesmora_info, pixel_bytes_held),
    offsetof(tesmora_info, pixel_bytes_produced),
    offsetof(tesmora_info, head_bytes_produced),
    offsetof(tesmora_info, complete),
    offsetof(tesmora_info, container_offset),
    offsetof(tesmora_info, stored_length),
    offsetof(tesmora_info, palette),
    offsetof(tesmora_info, flags),
    offsetof(tesmora_info, limit),
    offsetof(tesmora_info, colours),
    offsetof(tesmora_info, transparent_pixels),
};

constexpr uint32_t kOptionsLayout[] = {
    sizeof(tesmora_options),
    offsetof(tesmora_options, flags),
    offsetof(tesmora_options, judge),
};

}  // namespace

// The size of tesmora_info, then the offset of each field in the order above.
extern "C" __attribute__((used)) const uint32_t* web_info_layout(void) { return kInfoLayout; }

// The size of tesmora_options, then the offsets of flags and judge.
extern "C" __attribute__((used)) const uint32_t* web_options_layout(void) { return kOptionsLayout; }
