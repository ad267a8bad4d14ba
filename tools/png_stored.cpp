/*
 * Writes an indexed picture as a PNG without compressing it, and recognises the PNG signature. The
 * rows, each behind a filter byte, are cut into stored deflate blocks inside a zlib stream, and
 * PutChunk then frames that stream and the other parts with length and checksum. The picture must
 * bring 768 palette bytes and width * height indices.
 */
#include "tools/png_file.h"

#include <cstring>

#include "tools/checksums.h"

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The length field of a stored block has 16 bits, so this is the most it can state.
constexpr size_t kStoredBlockMax = 65535;

void PutBe32(std::vector<uint8_t>* out, uint32_t v) {
    for (int k = 3; k >= 0; --k) out->push_back(static_cast<uint8_t>(v >> (8 * k)));
}

void PutChunk(std::vector<uint8_t>* out, const char* type, const uint8_t* data, size_t length) {
    PutBe32(out, static_cast<uint32_t>(length));
    const size_t typeAt = out->size();
    out->insert(out->end(), type, type + 4);
    if (length) out->insert(out->end(), data, data + length);
    // `typeAt` is an offset and not a pointer because the inserts above may move the buffer.
    PutBe32(out, Crc32(out->data() + typeAt, length + 4));
}

}  // namespace

bool EncodePngStored(const IndexedPicture& picture, std::vector<uint8_t>* file_ret) {
    const uint64_t rowBytes = uint64_t{picture.width} + 1;
    const uint64_t raw64 = rowBytes * picture.height;
    // One IDAT chunk holds at most 2^31 - 1 bytes.
    if (picture.width == 0 || picture.height == 0 || raw64 > 0x70000000u) return false;
    const size_t rawLength = static_cast<size_t>(raw64);

    std::vector<uint8_t> raw(rawLength);
    for (uint32_t y = 0; y < picture.height; ++y) {
        uint8_t* row = &raw[y * rowBytes];
        row[0] = 0;  // filter type None
        std::memcpy(row + 1, &picture.pixels[size_t{y} * picture.width], picture.width);
    }
    std::vector<uint8_t> zlib;
    // Each block adds 5 bytes; the 16 covers the last partial block, the 2 header bytes and the 4
    // of the checksum. 70000 bytes reserve 70021 and use 70016.
    zlib.reserve(rawLength + rawLength / kStoredBlockMax * 5 + 16);
    zlib.push_back(0x78);  // deflate, 32 KiB window
    zlib.push_back(0x01);  // no preset dictionary; check bits make 0x7801 a multiple of 31
    for (size_t at = 0; at < rawLength; at += kStoredBlockMax) {
        const size_t n = rawLength - at < kStoredBlockMax ? rawLength - at : kStoredBlockMax;
        zlib.push_back(at + n == rawLength ? 1 : 0);  // BFINAL on the last, BTYPE 00 stored
        zlib.push_back(static_cast<uint8_t>(n));
        zlib.push_back(static_cast<uint8_t>(n >> 8));
        // The length is repeated with its bits inverted, low byte first: 4465 is written as 71 11
        // 8E EE in hex.
        zlib.push_back(static_cast<uint8_t>(~n));
        zlib.push_back(static_cast<uint8_t>(~n >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    // Taken over the uncompressed rows with their filter bytes, and stored high byte first, unlike
    // the block lengths.
    PutBe32(&zlib, Adler32(raw.data(), raw.size()));

    std::vector<uint8_t>& f = *file_ret;
    f.assign(kPngSignature, kPngSignature + sizeof kPngSignature);
    uint8_t ihdr[13];
    for (int k = 0; k < 4; ++k) {
        // Highest byte first: a width of 300 gives 0, 0, 1, 44.
        ihdr[k] = static_cast<uint8_t>(picture.width >> (24 - 8 * k));
        ihdr[4 + k] = static_cast<uint8_t>(picture.height >> (24 - 8 * k));
    }
    ihdr[8] = 8;   // bits per index
    ihdr[9] = 3;   // colour type: palette
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering
    ihdr[12] = 0;  // not interlaced
    PutChunk(&f, "IHDR", ihdr, sizeof ihdr);
    PutChunk(&f, "PLTE", picture.palette.data(), 768);
    PutChunk(&f, "IDAT", zlib.data(), zlib.size());
    PutChunk(&f, "IEND", nullptr, 0);
    return true;
}

bool LooksLikePng(const uint8_t* bytes, size_t length) {
    // The length is tested first, so memcmp does not read past a short input.
    return length >= sizeof kPngSignature && std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0;
}
