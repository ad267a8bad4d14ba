#include "exports.h"
#include "head_buffer.h"
#include "szdd.h"

namespace {

// Offset of "GRP" from the signature: the 14-byte header, then the first flag
// byte. A stream that expands to "GRP..." starts with those three as literals,
// because the window holds nothing else they could be copied from.
constexpr size_t kGrpLettersOffset = kSzddHeaderSize + 1;

int LooksLikeGrp(const uint8_t* head) {
    size_t s;
    if (!FindSzddSignature(head, kHeadSize, &s)) return 0;
    if (s + kGrpLettersOffset + 3 > kHeadSize) return 0;
    const uint8_t* letters = head + s + kGrpLettersOffset;
    return letters[0] == 'G' && letters[1] == 'R' && letters[2] == 'P' ? 1 : 0;
}

// Both exports: `dw` up to 0xFFFF names no address, so the file is read by name.
int CheckSupported(const FileName& name, ULONG_PTR dw) {
    const bool fileMode = (dw >> 16) == 0;
    uint8_t* buffer = TakeHeadBuffer();
    int answer = 0;
    if (fileMode) {
        if (buffer != nullptr) {
            ReadFileHead(name, buffer);
            answer = LooksLikeGrp(buffer);
        }
    } else {
        // The host's own copy of the head; only read, never kept.
        answer = LooksLikeGrp(reinterpret_cast<const uint8_t*>(dw));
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
