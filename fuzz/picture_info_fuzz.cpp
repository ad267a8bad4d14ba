// GetPictureInfo on any input, with call options from the last three bytes
// as in the GetPicture target. The record sits in a larger area: on success
// exactly its bytes are written, with the values a host expects; on failure
// nothing is.
#include <cstring>

#include "host/exports.h"
#include "fuzz/fuzz_input.h"
#include "platform/seams.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    seams::SetLocalAllocLimit(fuzz::kFuzzLocalAllocLimit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Split in = fuzz::SplitOptions(data, size, 3);
    fuzz::ExactCopy bytes(in.payload, in.payloadSize);
    const fuzz::CallOptions call = fuzz::DecodeCallOptions(in, bytes.size());
    const unsigned flag = call.flag;
    const LONG_PTR len = static_cast<LONG_PTR>(call.len);
    const bool memory = call.memory;
    const char* buf = memory ? bytes.chars() : fuzz::WriteScratchFile(bytes.bytes(), bytes.size());

    constexpr uint8_t kFill = 0xA5;
    uint8_t area[64];
    std::memset(area, kFill, sizeof area);
    seams::FailAllocationAt(call.failAllocation);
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
