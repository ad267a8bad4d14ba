#include "fileio/fileio.h"
#include "host/dib.h"
#include "host/exports.h"
#include "host/file_name.h"
#include "host/library.h"
#include "host/source.h"

namespace {

// The SZDD header: the expanded length is its last four bytes.
constexpr int32_t kHeaderSize = TESMORA_CONTAINER_HEADER_BYTES;
constexpr int32_t kLengthFieldOffset = kHeaderSize - 4;

// The bytes one call decodes from; `fileImage` is ours to free.
struct Source {
    HLOCAL fileImage = nullptr;
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    bool fromMemory = false;
};

// Reads the whole named file into a block of its own. A file too short for a
// container header, or one that cannot be read whole, is no picture.
int LoadFromFile(const FileName& name, Source* source) {
    HANDLE file = OpenNamedFile(name);
    int result = kResultUnusable;
    uint8_t lengthField[4];
    int32_t size = -1;
    if (SeekTo(file, kLengthFieldOffset, kSeekFromStart) >= 0 && ReadBytes(file, lengthField, sizeof lengthField) == 4)
        size = QueryFileSize(file);
    // The size is also checked here, as the file may have shrunk since the read.
    if (size >= kHeaderSize) {
        // One zero byte past the end, which no reader relies on but costs nothing.
        auto* image = static_cast<uint8_t*>(LocalAlloc(LPTR, static_cast<SIZE_T>(size) + 1));
        if (image == nullptr) {
            result = kResultNoMemory;
        } else if (SeekTo(file, 0, kSeekFromStart) == 0 && ReadBytes(file, image, static_cast<uint32_t>(size)) == size) {
            source->fileImage = image;
            source->bytes = image;
            source->length = static_cast<size_t>(size);
            result = kResultOk;
        } else {
            LocalFree(image);
        }
    }
    CloseFile(file);
    return result;
}

// Hosts have always had 4 for a declared expanded length no block can hold,
// before the head is even looked at: asking for such a block, never touched
// (so never given pages) and given straight back, keeps that answer.
int ProbeDeclaredBlock(const Source& source) {
    const tesmora_options container = OptionsFor(source.fromMemory, TESMORA_JUDGE_CONTAINER);
    tesmora_info info{};
    info.struct_size = sizeof info;
    if (tesmora_read_info(source.bytes, source.length, &container, &info) != TESMORA_OK) return kResultUnusable;
    if (info.expanded_length == UINT32_MAX) return kResultNoMemory;
    HLOCAL declared = LocalAlloc(LMEM_FIXED, static_cast<SIZE_T>(info.expanded_length) + 1);
    if (declared == nullptr) return kResultNoMemory;
    LocalFree(declared);
    return kResultOk;
}

// Decodes straight into the pixel block; on success both blocks are the caller's.
int Decode(const Source& source, tesmora_info* info, HLOCAL* info_ret, HLOCAL* pixels_ret) {
    int result = ProbeDeclaredBlock(source);
    if (result != kResultOk) return result;
    const tesmora_options picture = OptionsFor(source.fromMemory, TESMORA_JUDGE_PICTURE);
    result = ResultFor(tesmora_read_info(source.bytes, source.length, &picture, info));
    if (result != kResultOk) return result;
    DibSizes sizes;
    if (!ComputeDibSizes(info->width, info->height, &sizes)) return kResultUnusable;
    // The pixel block starts zero-filled: pad bytes and pixels the stream
    // does not reach stay so, and are never written.
    HLOCAL dibInfo = LocalAlloc(LPTR, sizeof(BitmapInfo256));
    HLOCAL pixels = LocalAlloc(LPTR, sizes.blockSize);
    if (dibInfo == nullptr || pixels == nullptr) {
        if (dibInfo) LocalFree(dibInfo);
        if (pixels) LocalFree(pixels);
        return kResultNoMemory;
    }
    if (sizes.blockSize > 0) {
        result = ResultFor(tesmora_decode(source.bytes, source.length, &picture, TESMORA_FORMAT_INDEX8,
                                          TESMORA_DECODE_BOTTOM_UP, sizes.stride, pixels, sizes.blockSize, info));
        if (result != kResultOk) {
            LocalFree(dibInfo);
            LocalFree(pixels);
            return result;
        }
    }
    auto* dib = static_cast<BitmapInfo256*>(dibInfo);
    ConvertGrpPalette(info->palette, dib->bmiColors);
    FillDibHeader(info->width, info->height, info->depth, &dib->bmiHeader);
    *info_ret = dibInfo;
    *pixels_ret = pixels;
    return kResultOk;
}

// Both exports: `name` is `buf` read as a file name, `buf` the same read as bytes.
int RetrievePicture(const FileName& name, LPCSTR buf, LONG_PTR len, unsigned int flag, HLOCAL* pHBInfo,
                    HLOCAL* pHBm) {
    Source source;
    source.fromMemory = IsMemorySource(flag);
    int result = kResultUnusable;
    if (!source.fromMemory) {
        result = LoadFromFile(name, &source);
    } else if (len > 0) {
        source.bytes = reinterpret_cast<const uint8_t*>(buf);
        source.length = static_cast<size_t>(len);
        result = kResultOk;
    }
    if (result == kResultOk) {
        tesmora_info info{};
        info.struct_size = sizeof info;
        result = Decode(source, &info, pHBInfo, pHBm);
    }
    if (source.fileImage) LocalFree(source.fileImage);
    return result;
}

}  // namespace

extern "C" TESMORA_ENTRY int WINAPI GetPicture(LPCSTR buf, LONG_PTR len, unsigned int flag, HLOCAL* pHBInfo,
                                               HLOCAL* pHBm, FARPROC /*lpPrgressCallback*/, LONG_PTR /*lData*/) {
    return RetrievePicture(AnsiFileName(buf), buf, len, flag, pHBInfo, pHBm);
}

extern "C" TESMORA_ENTRY int WINAPI GetPictureW(LPCWSTR buf, LONG_PTR len, unsigned int flag, HLOCAL* pHBInfo,
                                                HLOCAL* pHBm, FARPROC /*lpPrgressCallback*/, LONG_PTR /*lData*/) {
    return RetrievePicture(WideFileName(buf), reinterpret_cast<LPCSTR>(buf), len, flag, pHBInfo, pHBm);
}
