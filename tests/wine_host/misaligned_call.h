// Calls a stdcall function with its arguments on a stack that is 16-byte
// aligned less `shift` bytes, as MSVC and Delphi hosts may leave it. Stores
// in `stackLeft` how many argument bytes the callee did not remove: 0 for a
// proper stdcall function.
#pragma once

#include <cstdint>

extern "C" int CallMisaligned(const void* function, const uint32_t* args, int argCount,
                              int shift, int* stackLeft);
