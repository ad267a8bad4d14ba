// The identities of the codec: its decoder class, its property handler
// class, the container format it reads, and its vendor. Fixed for good: programs and the registry keep them.
#pragma once

#include <windows.h>

namespace wic {

// {6DD9555F-33CB-45D8-BD49-AE26869A53F6}: the decoder class, CoCreateInstance'd by WIC.
constexpr GUID kDecoderClsid = {0x6dd9555f, 0x33cb, 0x45d8, {0xbd, 0x49, 0xae, 0x26, 0x86, 0x9a, 0x53, 0xf6}};
// {E19AC7C1-8604-4098-A05B-043989BDD66F}: the property handler, CoCreateInstance'd by Explorer.
constexpr GUID kPropertyHandlerClsid = {0xe19ac7c1, 0x8604, 0x4098, {0xa0, 0x5b, 0x04, 0x39, 0x89, 0xbd, 0xd6, 0x6f}};
// {4FDE33A2-5E31-41E8-A2AD-47FB759A2E5D}: the GRP container format.
constexpr GUID kContainerFormat = {0x4fde33a2, 0x5e31, 0x41e8, {0xa2, 0xad, 0x47, 0xfb, 0x75, 0x9a, 0x2e, 0x5d}};
// {9D1C208F-8E34-4CF2-88D0-C6E52B23C521}: the Tesmora developers as a WIC vendor.
constexpr GUID kVendor = {0x9d1c208f, 0x8e34, 0x4cf2, {0x88, 0xd0, 0xc6, 0xe5, 0x2b, 0x23, 0xc5, 0x21}};

}  // namespace wic
