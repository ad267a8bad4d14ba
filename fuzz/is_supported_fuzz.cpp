// IsSupported on any head. The last input byte is the option: bit 0 set
// names a file holding the payload (`dw` from the other bits, below 65536);
// clear hands the payload in memory as the host's 2048 bytes, zero-padded,
// in a block of exactly 2048 bytes. The answer is 0 or 1, the host's bytes
// stay as they were and nothing is held afterwards.
#include <cstring>

#include "host/exports.h"
#include "fuzz/fuzz_input.h"
#include "platform/seams.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Split in = fuzz::SplitOptions(data, size, 1);
    int answer;
    if (in.option[0] & 1) {
        const char* name = fuzz::WriteScratchFile(in.payload, in.payloadSize);
        answer = IsSupported(name, in.option[0] >> 1);
    } else {
        uint8_t head[2048] = {};
        if (in.payloadSize) std::memcpy(head, in.payload, in.payloadSize < sizeof head ? in.payloadSize : sizeof head);
        fuzz::ExactCopy host(head, sizeof head);
        answer = IsSupported("", reinterpret_cast<ULONG_PTR>(host.bytes()));
        fuzz::Require(std::memcmp(host.bytes(), head, sizeof head) == 0, "host bytes changed");
    }
    fuzz::Require(answer == 0 || answer == 1, "answer");
    fuzz::Require(seams::OpenFileHandles() == 0, "file left open");
    fuzz::Require(seams::LiveModuleHeapBlocks() == 0, "module heap block left");
    return 0;
}
