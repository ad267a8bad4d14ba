// GetPicture on any input. The last three bytes are call options: byte 0 is
// the low byte of `flag` (low three bits 0: file mode, the payload written to
// a file), byte 1 gives its higher bits, which allocation fails and how `len`
// is chosen, byte 2 the amount. The payload is held in a block of exactly its size. Checks the
// promises a host relies on, that GetPictureInfo agrees on a success, and that
// the pixel block holds the rows of a plain byte-at-a-time expansion of the
// whole image, zero where the stream does not reach.
#include <cstring>
#include <vector>

#include "decode/szdd.h"
#include "host/exports.h"
#include "host/source.h"
#include "fuzz/fuzz_input.h"
#include "platform/seams.h"
#include "testing/reference_lzss.h"

namespace {

// Width, height and the pad bytes of a delivered picture must match its blocks.
void CheckDelivered(HLOCAL info, HLOCAL pixels) {
    fuzz::Require(info != nullptr && pixels != nullptr, "null block delivered");
    fuzz::Require(LocalSize(info) == sizeof(BitmapInfo256), "BITMAPINFO block size");
    const auto* dib = static_cast<const BitmapInfo256*>(info);
    const BITMAPINFOHEADER& h = dib->bmiHeader;
    fuzz::Require(h.biSize == 40 && h.biPlanes == 1 && h.biBitCount == 8 && h.biCompression == BI_RGB,
                  "header fields");
    fuzz::Require(h.biWidth >= 0 && h.biHeight >= 0, "negative DIB size");
    const uint64_t width = static_cast<uint32_t>(h.biWidth), height = static_cast<uint32_t>(h.biHeight);
    const uint64_t stride = (width + 3) & ~uint64_t{3};
    fuzz::Require(LocalSize(pixels) == stride * height, "pixel block size");
    fuzz::Require(h.biSizeImage == stride * height, "biSizeImage");
    for (int k = 0; k < 256; ++k) fuzz::Require(dib->bmiColors[k].rgbReserved == 0, "rgbReserved");
    const auto* px = static_cast<const uint8_t*>(pixels);
    if (stride == width) return;
    for (uint64_t r = 0; r < height; ++r)
        for (uint64_t x = width; x < stride; ++x) fuzz::Require(px[r * stride + x] == 0, "pad byte not zero");
}

// The rows of the whole image as the reference expands it from the container
// the call read: in memory the first one within `len`, by name the file's bytes.
void CheckRows(const uint8_t* bytes, size_t size, bool memory, long long len, HLOCAL info, HLOCAL pixels) {
    size_t offset = 0;
    if (memory) {
        fuzz::Require(len > 0 && FindSzddSignature(bytes, static_cast<size_t>(len), &offset),
                      "a picture from memory without a container");
        size = static_cast<size_t>(len);
    }
    SzddContainer container{};
    fuzz::Require(ReadSzddContainer(bytes + offset, size - offset, &container), "a picture without a header");
    const auto* dib = static_cast<const BitmapInfo256*>(info);
    const size_t width = static_cast<uint32_t>(dib->bmiHeader.biWidth);
    const size_t height = static_cast<uint32_t>(dib->bmiHeader.biHeight);
    // Rows of no pixels, however many, hold nothing to compare.
    if (width == 0 || height == 0) return;
    const size_t stride = (width + 3) & ~size_t{3};
    // The declared length was granted, so the whole image is small here.
    std::vector<uint8_t> image(781 + width * height, 0);
    ReferenceLzssExpand(container.stream, container.streamLength, image.data(), image.size());
    const auto* px = static_cast<const uint8_t*>(pixels);
    for (size_t r = 0; r < height; ++r)
        fuzz::Require(std::memcmp(px + (height - 1 - r) * stride, &image[781 + r * width], width) == 0,
                      "pixel rows differ from the reference expansion");
}

}  // namespace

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

    const HLOCAL kHostInfo = reinterpret_cast<HLOCAL>(uintptr_t{0x1111});
    const HLOCAL kHostPixels = reinterpret_cast<HLOCAL>(uintptr_t{0x2222});
    HLOCAL info = kHostInfo, pixels = kHostPixels;
    seams::FailAllocationAt(call.failAllocation);
    const int result = GetPicture(buf, len, flag, &info, &pixels, nullptr, 0);
    seams::FailAllocationAt(0);
    fuzz::Require(result == 0 || result == 4 || result == 8, "result code");
    fuzz::Require(seams::OpenFileHandles() == 0, "file left open");
    fuzz::Require(seams::LiveModuleHeapBlocks() == 0, "module heap block left");
    if (result != 0) {
        fuzz::Require(info == kHostInfo && pixels == kHostPixels, "handles written on failure");
        fuzz::Require(seams::LiveLocalBlocks() == 0, "local block left on failure");
        return 0;
    }
    fuzz::Require(seams::LiveLocalBlocks() == 2, "blocks beside the two delivered");
    CheckDelivered(info, pixels);
    CheckRows(bytes.bytes(), bytes.size(), memory, call.len, info, pixels);

    // The head of a picture that decodes is within the first 2048 container
    // bytes, so the information query must give the same size.
    uint8_t record[sizeof(PictureInfo)];
    fuzz::Require(GetPictureInfo(buf, len, flag, reinterpret_cast<PictureInfo*>(record)) == 0,
                  "GetPictureInfo declines a picture GetPicture decodes");
    PictureInfo pi;
    std::memcpy(&pi, record, sizeof pi);
    const auto* dib = static_cast<const BitmapInfo256*>(info);
    fuzz::Require(pi.width == dib->bmiHeader.biWidth && pi.height == dib->bmiHeader.biHeight,
                  "GetPictureInfo and GetPicture disagree on the size");
    LocalFree(info);
    LocalFree(pixels);
    fuzz::Require(seams::LiveLocalBlocks() == 0, "local block left");
    return 0;
}
