#include "host/exports.h"
#include "host/head_buffer.h"
#include "tesmora/tesmora.h"

namespace {

// Both exports: `dw` up to 0xFFFF names no address, so the file is read by name.
int CheckSupported(const FileName& name, ULONG_PTR dw) {
    const bool fileMode = (dw >> 16) == 0;
    uint8_t* buffer = TakeHeadBuffer();
    int answer = 0;
    if (fileMode) {
        if (buffer != nullptr) {
            ReadFileHead(name, buffer);
            answer = tesmora_probe(buffer, kHeadSize);
        }
    } else {
        // The host's own copy of the head; only read, never kept.
        answer = tesmora_probe(reinterpret_cast<const void*>(dw), kHeadSize);
    }
    ReleaseHeadBuffer(buffer);
    return answer;
}

}  // namespace

extern "C" TESMORA_ENTRY int WINAPI IsSupported(LPCSTR filename, ULONG_PTR dw) {
    return CheckSupported(AnsiFileName(filename), dw);
}

extern "C" TESMORA_ENTRY int WINAPI IsSupportedW(LPCWSTR filename, ULONG_PTR dw) {
    return CheckSupported(WideFileName(filename), dw);
}
