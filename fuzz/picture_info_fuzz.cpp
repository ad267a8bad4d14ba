// GetPictureInfo on any input, with call options from the last three bytes
// as in the GetPicture target. The record sits in a larger area: on success
// exactly its bytes are written, with the values a host expects; on failure
// nothing is.
#include <cstring>

#include "exports.h"
#include "fuzz_input.h"
#include "seams.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    seams::SetLocalAllocLimit(fuzz::kFuzzLocalAllocLimit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Split in = fuzz::SplitOptions(data, size, 3);
    const unsigned flag = in.option[0] | static_cast<unsigned>(in.option[1] & 0xF0) << 4;
    fuzz::ExactCopy bytes(in.payload, in.payloadSize);
    const LONG_PTR held = static_cast<LONG_PTR>(bytes.size());
    LONG_PTR len = held;
    switch (in.option[1] & 3) {
        case 2: len = held - (in.option[2] < held ? in.option[2] : held); break;
        case 3: len = in.option[2] == 0xFF ? LONG_PTR{INT32_MIN} : -LONG_PTR{in.option[2]}; break;
        default: break;
    }
    const bool memory = (flag & 7) != 0;
    const char* buf = memory ? bytes.chars() : fuzz::WriteScratchFile(bytes.bytes(), bytes.size());

    constexpr uint8_t kFill = 0xA5;
    uint8_t area[64];
    std::memset(area, kFill, sizeof area);
    // Bits 2-3 of option byte 1, when not 0, fail that allocation of the call.
    seams::FailAllocationAt((in.option[1] >> 2) & 3);
    const int result = GetPictureInfo(buf, len, flag, reinterpret_cast<PictureInfo*>(area));
    seams::FailAllocationAt(0);
    fuzz::Require(result == 0 || result == 4 || result == 8, "result code");
    fuzz::Require(seams::OpenFileHandles() == 0, "file left open");
    fuzz::Require(seams::LiveModuleHeapBlocks() == 0 && seams::LiveLocalBlocks() == 0, "block left");
    const size_t written = result == 0 ? sizeof(PictureInfo) : 0;
    for (size_t i = written; i < sizeof area; ++i) fuzz::Require(area[i] == kFill, "wrote outside the record");
    if (result == 0) {
        PictureInfo pi;
        std::memcpy(&pi, area, sizeof pi);
        fuzz::Require(pi.left == 0 && pi.top == 0 && pi.x_density == 0 && pi.y_density == 0 &&
                          pi.colorDepth == 8 && pi.hInfo == nullptr,
                      "record fields");
    }
    return 0;
}
