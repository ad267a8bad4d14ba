// The head of a file or container: 2048 bytes in a zero-filled scratch buffer
// of 2049 from the module heap, so the byte behind the head is always zero.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/file_name.h"

constexpr size_t kHeadSize = 2048;

// A zero-filled 2049-byte buffer, or null.
uint8_t* TakeHeadBuffer();
void ReleaseHeadBuffer(uint8_t* head);

// Reads up to kHeadSize bytes from the start of the named file into `head`
// with one read. Returns how many bytes it holds; 0 when the file cannot be
// opened or read, leaving the head zero.
size_t ReadFileHead(const FileName& name, uint8_t* head);
