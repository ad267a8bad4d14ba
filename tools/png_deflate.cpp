// The tool's PNG writer where libdeflate is (Linux): the rows of the whole
// picture packed in one call, the file's chunks around them.
#include <libdeflate.h>

#include <cstring>
#include <vector>

#include "png_file.h"
#include "png_filter.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kMaxChunk = 0x7FFFFFFF;  // the most one chunk may hold
constexpr uint8_t kPalette = 3;            // colour type
// The level for rows with few matches (bench/README.md).
constexpr int kFewMatchesLevel = 1;

void PutBe32(uint8_t* at, uint32_t v) {
    for (int k = 0; k < 4; ++k) at[k] = static_cast<uint8_t>(v >> (24 - 8 * k));
}

void PutChunk(std::vector<uint8_t>* out, const char* type, const uint8_t* data, size_t length) {
    const size_t at = out->size();
    out->resize(at + 12 + length);
    uint8_t* chunk = out->data() + at;
    PutBe32(chunk, static_cast<uint32_t>(length));
    std::memcpy(chunk + 4, type, 4);
    if (length) std::memcpy(chunk + 8, data, length);
    PutBe32(chunk + 8 + length, libdeflate_crc32(0, chunk + 4, length + 4));
}

// What a worker thread keeps from one picture to the next: its compressors,
// and room for the rows and their packed bytes. Fresh memory costs a page
// fault per page, as much as packing a flat picture; room above kKeptBytes
// is given back after each picture.
constexpr size_t kKeptBytes = size_t{8} << 20;

class Scratch {
public:
    Scratch() = default;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        for (libdeflate_compressor* c : compressors_)
            if (c) libdeflate_free_compressor(c);
    }
    libdeflate_compressor* Compressor(int level) {
        if (!compressors_[level]) compressors_[level] = libdeflate_alloc_compressor(level);
        return compressors_[level];
    }
    // `bytes` bytes of room in `buffer` (0 the rows, 1 the packed bytes), left as they were.
    uint8_t* Room(int buffer, size_t bytes) {
        std::vector<uint8_t>& b = buffers_[buffer];
        if (b.size() < bytes) b.resize(bytes);
        return b.data();
    }
    void GiveBackRoom() {
        for (std::vector<uint8_t>& b : buffers_)
            if (b.size() > kKeptBytes) std::vector<uint8_t>().swap(b);
    }

private:
    libdeflate_compressor* compressors_[13] = {};
    std::vector<uint8_t> buffers_[2];
};

thread_local Scratch scratch;

}  // namespace

DeflateChoice ChooseDeflate(const IndexedPicture& picture, PngCompression how) {
    // libdeflate's level that writes no more bytes than zlib's at `how.level`
    // did, and in less time (bench/README.md); 9 its smallest.
    constexpr int kLevelFor[10] = {0, 2, 3, 4, 5, 6, 6, 8, 10, 12};
    const int level = kLevelFor[how.level < 0 ? 6 : how.level > 9 ? 9 : how.level];
    if (how.fewMatches) {
        // The stream is mostly literals: how many bits a byte takes decides,
        // and a filter may take fewer. Noise packs to nothing: stored as it is.
        const FilterJudgement j = JudgeFilters(picture);
        if (j.NothingToPack()) return {0, PngFilter::kNone};
        return {how.level >= 9 ? level : kFewMatchesLevel, j.filter};
    }
    return {level, PngFilter::kNone};
}

bool EncodePngDeflate(const IndexedPicture& picture, std::vector<uint8_t>* file_ret, DeflateChoice how) {
    if (picture.width == 0 || picture.height == 0 || picture.palette.size() != TESMORA_PALETTE_BYTES ||
        picture.pixels.size() != size_t{picture.width} * picture.height || how.level < 0 || how.level > 12)
        return false;
    const uint64_t raw64 = (uint64_t{picture.width} + 1) * picture.height;
    if (raw64 > UINT32_MAX || raw64 > SIZE_MAX / 2) return false;
    const size_t rowBytes = size_t{picture.width} + 1, rawBytes = static_cast<size_t>(raw64);
    libdeflate_compressor* compressor = scratch.Compressor(how.level);
    if (!compressor) return false;
    const size_t bound = libdeflate_zlib_compress_bound(compressor, rawBytes);
    uint8_t* raw = scratch.Room(0, rawBytes);
    uint8_t* packed = scratch.Room(1, bound);
    for (uint32_t y = 0; y < picture.height; ++y) {
        const uint8_t* row = &picture.pixels[size_t{y} * picture.width];
        FilterRow(row, y ? row - picture.width : nullptr, picture.width, how.filter, raw + y * rowBytes);
    }
    const size_t packedLength = libdeflate_zlib_compress(compressor, raw, rawBytes, packed, bound);
    if (packedLength == 0) {
        scratch.GiveBackRoom();
        return false;
    }

    std::vector<uint8_t>& f = *file_ret;
    f.clear();
    f.reserve(sizeof kSignature + 25 + 12 + TESMORA_PALETTE_BYTES + packedLength + 12 * (packedLength / kMaxChunk + 2));
    f.assign(kSignature, kSignature + sizeof kSignature);
    uint8_t ihdr[13];
    PutBe32(ihdr, picture.width);
    PutBe32(ihdr + 4, picture.height);
    ihdr[8] = 8;         // bits per index
    ihdr[9] = kPalette;  // colour type
    ihdr[10] = 0;        // deflate
    ihdr[11] = 0;        // adaptive filtering
    ihdr[12] = 0;        // not interlaced
    PutChunk(&f, "IHDR", ihdr, sizeof ihdr);
    PutChunk(&f, "PLTE", picture.palette.data(), TESMORA_PALETTE_BYTES);
    for (size_t at = 0; at < packedLength; at += kMaxChunk)
        PutChunk(&f, "IDAT", packed + at, packedLength - at < kMaxChunk ? packedLength - at : kMaxChunk);
    PutChunk(&f, "IEND", nullptr, 0);
    scratch.GiveBackRoom();
    return true;
}

bool EncodePng(const IndexedPicture& picture, std::vector<uint8_t>* file_ret, PngCompression how) {
    return EncodePngDeflate(picture, file_ret, ChooseDeflate(picture, how));
}
