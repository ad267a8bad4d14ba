#include "host/exports.h"
#include "host/file_name.h"
#include "fileio/fileio.h"
#include "host/dib.h"
#include "decode/grp.h"
#include "decode/lzss.h"
#include "decode/pixels.h"
#include "platform/module_heap.h"
#include "decode/sizes.h"
#include "host/source.h"
#include "decode/szdd.h"
#include "decode/bytes.h"
#include "decode/verdict.h"
#include "host/result.h"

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
    if (!FindMemoryContainer(buf, len, &s)) return kResultUnusable;
    const auto* bytes = reinterpret_cast<const uint8_t*>(buf);
    if (!ReadSzddContainer(bytes + s, static_cast<size_t>(len) - s, &loaded->container))
        return kResultUnusable;
    return kResultOk;
}

// Expands the pixels straight into the pixel block; on success both blocks
// are the caller's.
int DecodeContainer(const SzddContainer& container, HLOCAL* info_ret, HLOCAL* pixels_ret) {
    const uint32_t expandedLength = container.expandedLength;
    int result = ResultFor(CheckDeclaredLength(expandedLength));
    if (result != kResultOk) return result;
    // Hosts have always had 4 for a declared expanded length no block can
    // hold, before the head is even looked at; asking for such a block, never
    // touched (so never given pages) and given straight back, keeps that answer.
    HLOCAL declared = LocalAlloc(LMEM_FIXED, static_cast<SIZE_T>(expandedLength) + 1);
    if (declared == nullptr) return kResultNoMemory;
    LocalFree(declared);

    GrpPicture picture;
    result = ResultFor(CheckGrpPicture(container, &picture));
    if (result != kResultOk) return result;
    const GrpHead& head = picture.head;
    // The pixel block starts zero-filled: pad bytes and pixels the stream
    // does not reach stay so, and are never written.
    HLOCAL info = LocalAlloc(LPTR, sizeof(BitmapInfo256));
    HLOCAL pixels = LocalAlloc(LPTR, picture.sizes.blockSize);
    const bool anyPixels = picture.sizes.pixelCount > 0;
    // Scratch the expander writes before it reads: no need to clear it.
    auto* window = anyPixels ? static_cast<uint8_t*>(ModuleHeapAllocScratch(kLzssStagedWindowSize)) : nullptr;
    if (info == nullptr || pixels == nullptr || (anyPixels && window == nullptr)) {
        if (info) LocalFree(info);
        if (pixels) LocalFree(pixels);
        ModuleHeapFree(window);
        return kResultNoMemory;
    }
    auto* dib = static_cast<BitmapInfo256*>(info);
    ConvertGrpPalette(head.bytes + kGrpPaletteOffset, dib->bmiColors);
    FillDibHeader(head.width, head.height, head.depth, &dib->bmiHeader);
    if (anyPixels) {
        const PixelTarget target{static_cast<uint8_t*>(pixels), picture.sizes.stride, true,
                                 TESMORA_FORMAT_INDEX8, false};
        DecodeGrpPixels(container, picture, target, window);
        ModuleHeapFree(window);
    }
    *info_ret = info;
    *pixels_ret = pixels;
    return kResultOk;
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

extern "C" TESMORA_ENTRY int WINAPI GetPicture(LPCSTR buf, LONG_PTR len, unsigned int flag,
                                               HLOCAL* pHBInfo, HLOCAL* pHBm,
                                               FARPROC /*lpPrgressCallback*/, LONG_PTR /*lData*/) {
    return RetrievePicture(AnsiFileName(buf), buf, len, flag, pHBInfo, pHBm);
}

extern "C" TESMORA_ENTRY int WINAPI GetPictureW(LPCWSTR buf, LONG_PTR len, unsigned int flag,
                                                HLOCAL* pHBInfo, HLOCAL* pHBm,
                                                FARPROC /*lpPrgressCallback*/, LONG_PTR /*lData*/) {
    return RetrievePicture(WideFileName(buf), reinterpret_cast<LPCSTR>(buf), len, flag, pHBInfo,
                           pHBm);
}
