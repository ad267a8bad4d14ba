// Writing an SZDD container: the signature, the classic magic that other SZDD
// tools look for, the expanded length and our LZSS stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bytes 4 to 9 of every container we write: the classic magic, compression
// mode 'A' and no stored last letter of the file name.
constexpr uint8_t kSzddClassicMagic[6] = {0x88, 0xF0, 0x27, 0x33, 'A', 0x00};

// Writes the 14-byte header of a container whose stream expands to
// `expandedLength` bytes into `head`.
void WriteSzddHeader(uint32_t expandedLength, uint8_t* head);

// Compresses `expanded` into a whole container. False when the length does
// not fit the 32-bit header field or memory runs out.
bool WriteSzddContainer(const uint8_t* expanded, size_t expandedLength,
                        std::vector<uint8_t>* container_ret);
