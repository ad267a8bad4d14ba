// GetPicture as it was before the staged decode: the whole image expanded
// into a block of the declared length, then its rows copied bottom-up into the
// pixel block. Kept for the benchmarks' same-run comparison only.
#include "bench/baseline/baseline.h"

#include <cstring>

#include "decode/bytes.h"
#include "host/dib.h"
#include "decode/grp.h"
#include "decode/sizes.h"
#include "decode/szdd.h"
#include "decode/verdict.h"
#include "fileio/fileio.h"
#include "host/file_name.h"
#include "host/library.h"
#include "host/source.h"

namespace {

constexpr size_t kPage = 4096;
// A store this close below a later load, modulo a page, stalls the load.
constexpr size_t kAliasBand = 256;
constexpr size_t kLongRow = 2048;

// Rows whose destination lies just above the source modulo 4096 (4096-byte
// rows keep them so): copied forwards, each load waits on a store it only
// seems to depend on, and glibc's copy runs many times slower on some
// processors. Backwards in pieces whose loads all come before their stores,
// no load follows a store to its own page offset.
void CopyRow(uint8_t* to, const uint8_t* from, size_t width) {
    const size_t gap = (reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from)) & (kPage - 1);
    if (width < kLongRow || gap == 0 || gap >= kAliasBand) {
        std::memcpy(to, from, width);
        return;
    }
    size_t left = width;
    while (left > kAliasBand) {
        left -= kAliasBand;
        std::memcpy(to + left, from + left, kAliasBand);
    }
    std::memcpy(to, from, left);
}

}  // namespace

int baseline::CopyRowsBottomUp(const uint8_t* source, uint8_t* destination, uint32_t width,
                     uint32_t height, int32_t depth) {
    if (depth != kGrpDecodedDepth) return kResultUnusable;
    GrpSizes sizes;
    if (!ComputeGrpSizes(width, height, &sizes)) return kResultUnusable;
    // Zero-width rows copy nothing, however many a hostile height asks for.
    if (height == 0 || width == 0) return kResultOk;

    const size_t pad = sizes.stride - width;
    for (uint32_t r = 0; r < height; ++r) {
        uint8_t* row = destination + static_cast<size_t>(height - 1 - r) * sizes.stride;
        CopyRow(row, source + static_cast<size_t>(r) * width, width);
        if (pad) std::memset(row + width, 0, pad);
    }
    return kResultOk;
}

namespace {

// The container held in memory for one call; `fileImage` is ours to free.
struct LoadedContainer {
    HLOCAL fileImage = nullptr;
    SzddContainer container{};
};

// Reads the whole named file into a block of its own; the container starts at
// its first byte, signature or not.
int LoadFromFile(const FileName& name, LoadedContainer* loaded) {
    HANDLE file = OpenNamedFile(name);
    int result = kResultUnusable;
    uint8_t lengthField[4];
    int32_t size = -1;
    if (SeekTo(file, static_cast<int32_t>(kSzddLengthOffset), kSeekFromStart) >= 0 &&
        ReadBytes(file, lengthField, sizeof lengthField) == 4) {
        size = QueryFileSize(file);
    }
    // The size is also checked here, as the file may have shrunk since the read.
    if (size >= static_cast<int32_t>(kSzddHeaderSize)) {
        // One zero byte past the end, which no reader relies on but costs nothing.
        auto* image = static_cast<uint8_t*>(LocalAlloc(LPTR, static_cast<SIZE_T>(size) + 1));
        if (image == nullptr) {
            result = kResultNoMemory;
        } else if (SeekTo(file, 0, kSeekFromStart) == 0 &&
                   ReadBytes(file, image, static_cast<uint32_t>(size)) == size) {
            loaded->fileImage = image;
            loaded->container.expandedLength = ReadLe32(lengthField);
            loaded->container.stream = image + kSzddHeaderSize;
            loaded->container.streamLength = static_cast<size_t>(size) - kSzddHeaderSize;
            result = kResultOk;
        } else {
            LocalFree(image);
        }
    }
    CloseFile(file);
    return result;
}

int LoadFromMemory(LPCSTR buf, LONG_PTR len, LoadedContainer* loaded) {
    size_t s;
    if (len <= 0 || !FindSzddSignature(reinterpret_cast<const uint8_t*>(buf), static_cast<size_t>(len), &s))
        return kResultUnusable;
    const auto* bytes = reinterpret_cast<const uint8_t*>(buf);
    if (!ReadSzddContainer(bytes + s, static_cast<size_t>(len) - s, &loaded->container))
        return kResultUnusable;
    return kResultOk;
}

// Expands and converts; on success both blocks are the caller's.
int DecodeContainer(const SzddContainer& container, HLOCAL* info_ret, HLOCAL* pixels_ret) {
    const uint32_t expandedLength = container.expandedLength;
    int result = ResultFor(CheckDeclaredLength(expandedLength));
    if (result != kResultOk) return result;
    auto* expanded = static_cast<uint8_t*>(LocalAlloc(LPTR, static_cast<SIZE_T>(expandedLength) + 1));
    if (expanded == nullptr) return kResultNoMemory;

    GrpPicture picture;
    result = ResultFor(CheckGrpPicture(container, &picture));
    if (result == kResultOk) {
        baseline::LzssExpand(container.stream, container.streamLength, expanded, expandedLength);
        const GrpHead& head = picture.head;
        HLOCAL info = LocalAlloc(LPTR, sizeof(BitmapInfo256));
        HLOCAL pixels = LocalAlloc(LPTR, picture.sizes.blockSize);
        if (info != nullptr && pixels != nullptr) {
            auto* dib = static_cast<BitmapInfo256*>(info);
            ConvertGrpPalette(head.bytes + kGrpPaletteOffset, dib->bmiColors);
            FillDibHeader(head.width, head.height, head.depth, &dib->bmiHeader);
            result = baseline::CopyRowsBottomUp(expanded + kGrpHeadSize, static_cast<uint8_t*>(pixels),
                                      head.width, head.height, head.depth);
        } else {
            result = kResultNoMemory;
        }
        if (result == kResultOk) {
            *info_ret = info;
            *pixels_ret = pixels;
        } else {
            if (info) LocalFree(info);
            if (pixels) LocalFree(pixels);
        }
    }
    LocalFree(expanded);
    return result;
}

// Both exports: `name` is `buf` read as a file name, `buf` the same read as bytes.
int RetrievePicture(const FileName& name, LPCSTR buf, LONG_PTR len, unsigned int flag,
                    HLOCAL* pHBInfo, HLOCAL* pHBm) {
    LoadedContainer loaded;
    int result = IsMemorySource(flag) ? LoadFromMemory(buf, len, &loaded)
                                      : LoadFromFile(name, &loaded);
    if (result == kResultOk) result = DecodeContainer(loaded.container, pHBInfo, pHBm);
    if (loaded.fileImage) LocalFree(loaded.fileImage);
    return result;
}

}  // namespace

namespace baseline {

int GetPicture(LPCSTR buf, LONG_PTR len, unsigned int flag, HLOCAL* pHBInfo, HLOCAL* pHBm) {
    return RetrievePicture(AnsiFileName(buf), buf, len, flag, pHBInfo, pHBm);
}

}  // namespace baseline
