/*
 * Plays the host for the plug-in's exports: it offers the head of a file, asks for the picture's
 * facts, then fetches the picture and turns the DIB into top-down indices with an RGB palette.
 * Each step runs only when the one before it succeeded. The exports answer with bare result codes,
 * so a refusal is explained by parsing the same bytes again with the decoder's own functions.
 * Nothing is kept between calls.
 */
#include "tools/grp_module.h"

#include <cstring>
#include <vector>

#include "host/exports.h"
#include "decode/grp.h"
#include "decode/lzss.h"
#include "decode/sizes.h"
#include "decode/szdd.h"

namespace {

constexpr size_t kHostHeadSize = 2048;
constexpr unsigned kMemorySource = 1;

// Bytes a host may hand over in memory: the length travels as a LONG_PTR.
bool FitsHostLength(size_t length) {
    // The largest LONG_PTR: all bits set, shifted right once to clear the sign bit. With 32-bit
    // pointers that is 0x7FFFFFFF.
    return length <= static_cast<size_t>(static_cast<LONG_PTR>(~static_cast<ULONG_PTR>(0) >> 1));
}

// A host reads the first 2048 bytes of the file and passes their address.
bool AskIsSupported(const char* name, const uint8_t* bytes, size_t length) {
    // IsSupported gets an address but no length, so the buffer has its full 2048 bytes even for a
    // shorter file, the rest being zeros.
    std::vector<uint8_t> head(kHostHeadSize, 0);
    std::memcpy(head.data(), bytes, length < kHostHeadSize ? length : kHostHeadSize);
    return IsSupported(name, reinterpret_cast<ULONG_PTR>(head.data())) != 0;
}

}  // namespace

// Tests go from the container inwards, and the first that fails names the reason. Later steps lean
// on earlier ones, so their order matters.
std::string ExplainDecline(const uint8_t* bytes, size_t length) {
    size_t at;
    // Format detection looks only at the first 2048 bytes, as a host hands them over.
    const size_t headLength = length < kHostHeadSize ? length : kHostHeadSize;
    if (!FindSzddSignature(bytes, headLength, &at)) return "not a GRP image (no SZDD container)";
    SzddContainer c;
    if (!ReadSzddContainer(bytes + at, length - at, &c)) return "truncated: the SZDD header is cut short";
    // The stream opens with a flag byte, so the letters are looked for from its second byte,
    // without expanding anything. Flag byte and letters must also lie within the 2048 bytes a host
    // hands over. The length test comes first because it keeps memcmp inside the stream.
    if (c.streamLength < 4 || at + kSzddHeaderSize + 4 > kHostHeadSize || std::memcmp(c.stream + 1, "GRP", 3) != 0)
        return "not a GRP image (the container holds something else)";
    if (c.expandedLength == UINT32_MAX) return "expanded length 4294967295 cannot be held in memory";
    uint8_t head[kGrpHeadSize] = {};
    // An image shorter than its head is expanded only as far as it claims to go; the zeroed buffer
    // gives the rest a defined value.
    const size_t want = c.expandedLength < kGrpHeadSize ? c.expandedLength : kGrpHeadSize;
    const size_t produced = LzssExpand(c.stream, c.streamLength, head, want);
    GrpImageInfo info;
    const int32_t depth = ParseGrpHeader(head, want, &info);
    if (c.expandedLength < kGrpHeadSize)
        return "truncated: the image is " + std::to_string(c.expandedLength) + " bytes, less than its 781-byte head";
    if (depth != kGrpDecodedDepth)
        return "unsupported depth: " + std::to_string(depth) + " bits per pixel (only 8-bit images are read)";
    if (produced < kGrpHeadSize)
        return "truncated: the stream ends after " + std::to_string(produced) + " bytes of the 781-byte head";
    if (info.width > 0x7FFFFFFFu || info.height > 0x7FFFFFFFu)
        return "width " + std::to_string(info.width) + " or height " + std::to_string(info.height) + " too large";
    GrpSizes sizes;
    if (!ComputeGrpSizes(info.width, info.height, &sizes))
        return "too large: " + std::to_string(info.width) + " × " + std::to_string(info.height) +
               " does not fit in 32 bits";
    // Cannot wrap, since images shorter than the head were turned away above. An expanded length
    // of 1000 leaves 1000 - 781 = 219 bytes, too few for the 256 pixels of a 16 × 16 picture.
    const uint32_t holds = c.expandedLength - static_cast<uint32_t>(kGrpHeadSize);
    if (sizes.pixelCount > holds)
        return "truncated: " + std::to_string(info.width) + " × " + std::to_string(info.height) + " needs " +
               std::to_string(sizes.pixelCount) + " bytes, image holds " + std::to_string(holds);
    // Reached when none of the tests above accounts for the refusal.
    return "not a GRP image the plug-in accepts";
}

// Expands twice: first the head, to learn the picture's size, then head and pixels together, to
// count what the stream yields. Both results include the head: a 16 × 16 picture expects 781 + 256
// = 1037 bytes, and a stream ending early might give 900. A container or head that cannot be used
// also returns false, with the results left alone.
bool FindShortStream(const uint8_t* bytes, size_t length, size_t* produced_ret, uint32_t* expected_ret) {
    size_t at;
    SzddContainer c;
    if (!FindSzddSignature(bytes, length, &at) || !ReadSzddContainer(bytes + at, length - at, &c)) return false;
    GrpImageInfo info;
    uint8_t head[kGrpHeadSize] = {};
    if (c.expandedLength < kGrpHeadSize) return false;
    LzssExpand(c.stream, c.streamLength, head, kGrpHeadSize);
    GrpSizes sizes;
    if (ParseGrpHeader(head, kGrpHeadSize, &info) != kGrpDecodedDepth || !ComputeGrpSizes(info.width, info.height, &sizes))
        return false;
    // Only the head and the pixels count; bytes behind them are not part of the picture.
    const size_t needed = kGrpHeadSize + size_t{sizes.pixelCount};
    std::vector<uint8_t> scratch(needed);
    const size_t produced = LzssExpand(c.stream, c.streamLength, scratch.data(), needed);
    if (produced >= needed) return false;
    *produced_ret = produced;
    *expected_ret = static_cast<uint32_t>(needed);
    return true;
}

bool QueryGrpFile(const char* name, const uint8_t* bytes, size_t length, GrpFacts* facts_ret,
                  std::string* why_ret) {
    // Must come before the casts to LONG_PTR below, where a greater length would turn negative.
    if (!FitsHostLength(length)) {
        *why_ret = "file too large";
        return false;
    }
    if (!AskIsSupported(name, bytes, length)) {
        *why_ret = ExplainDecline(bytes, length);
        return false;
    }
    PictureInfo info{};
    const int result = GetPictureInfo(reinterpret_cast<LPCSTR>(bytes), static_cast<LONG_PTR>(length),
                                      kMemorySource, &info);
    // Lack of memory says nothing about the file, so only other failures are explained from its
    // bytes.
    if (result != kResultOk) {
        *why_ret = result == kResultNoMemory ? "out of memory" : ExplainDecline(bytes, length);
        return false;
    }
    // The expanded length is taken from the container itself. It stays 0 when no signature is
    // found.
    size_t at = 0;
    SzddContainer c{};
    if (FindSzddSignature(bytes, length, &at)) ReadSzddContainer(bytes + at, length - at, &c);
    facts_ret->width = static_cast<uint32_t>(info.width);
    facts_ret->height = static_cast<uint32_t>(info.height);
    facts_ret->depth = info.colorDepth;
    facts_ret->expandedLength = c.expandedLength;
    facts_ret->fileSize = length;
    return true;
}

bool DecodeGrpFile(const char* name, const uint8_t* bytes, size_t length, IndexedPicture* picture_ret,
                   std::string* why_ret) {
    GrpFacts facts;
    if (!QueryGrpFile(name, bytes, length, &facts, why_ret)) return false;
    HLOCAL infoBlock = nullptr;
    HLOCAL pixelBlock = nullptr;
    const int result = GetPicture(reinterpret_cast<LPCSTR>(bytes), static_cast<LONG_PTR>(length), kMemorySource,
                                  &infoBlock, &pixelBlock, nullptr, 0);
    if (result != kResultOk) {
        *why_ret = result == kResultNoMemory ? "out of memory" : ExplainDecline(bytes, length);
        return false;
    }
    // The handles are used directly as addresses, without LocalLock, which holds for fixed local
    // memory.
    const auto* dib = static_cast<const BitmapInfo256*>(infoBlock);
    const auto width = static_cast<uint32_t>(dib->bmiHeader.biWidth);
    const auto height = static_cast<uint32_t>(dib->bmiHeader.biHeight);
    GrpSizes sizes;
    // The order counts: ComputeGrpSizes fills `sizes`, and only then can the block be measured
    // against it.
    bool ok = dib->bmiHeader.biBitCount == 8 && ComputeGrpSizes(width, height, &sizes) &&
              LocalSize(pixelBlock) >= sizes.blockSize;
    if (ok) {
        picture_ret->width = width;
        picture_ret->height = height;
        picture_ret->palette.resize(768);
        // A DIB colour entry lies in memory as blue, green, red; the picture wants red first.
        for (int k = 0; k < 256; ++k) {
            picture_ret->palette[3 * k] = dib->bmiColors[k].rgbRed;
            picture_ret->palette[3 * k + 1] = dib->bmiColors[k].rgbGreen;
            picture_ret->palette[3 * k + 2] = dib->bmiColors[k].rgbBlue;
        }
        picture_ret->pixels.resize(sizes.pixelCount);
        const auto* rows = static_cast<const uint8_t*>(pixelBlock);
        // DIB rows run from the bottom up and are `stride` bytes apart, while the picture's rows
        // are packed. With a height of 3, row 0 is copied from 2 * stride. The test of `width`
        // keeps an empty pixel vector from being indexed.
        for (uint32_t y = 0; y < height && width; ++y)
            std::memcpy(&picture_ret->pixels[size_t{y} * width], rows + size_t{height - 1 - y} * sizes.stride, width);
    } else {
        *why_ret = "the plug-in gave a picture this tool cannot read";
    }
    // The host owns both blocks now.
    LocalFree(infoBlock);
    LocalFree(pixelBlock);
    return ok;
}
