#include "host/source.h"

#include "host/exports.h"
#include "decode/szdd.h"

bool IsMemorySource(unsigned int flag) { return (flag & kSourceMask) != 0; }

bool FindMemoryContainer(LPCSTR buf, LONG_PTR len, size_t* offset_ret) {
    if (len <= 0) return false;
    return FindSzddSignature(reinterpret_cast<const uint8_t*>(buf), static_cast<size_t>(len),
                             offset_ret);
}
