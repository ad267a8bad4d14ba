/*
 * Expands a zlib stream held in memory into a buffer whose final size the caller knows beforehand.
 * One bit reader runs through the blocks in order; compressed blocks first set up two Huffman
 * tables, then decode symbols with them, while stored blocks are copied. The output doubles as the
 * window that back references copy from, so it is kept whole across blocks. Running out of input
 * raises a flag that is not cleared again, which lets callers test it after several reads. Success
 * needs the exact size and a matching checksum.
 */
#include "tools/inflate.h"

#include "tools/checksums.h"

namespace {

constexpr int kMaxCodeLength = 15;

// Takes bits from the lowest end of each byte. Whole bytes are loaded only when needed, so after a
// successful read fewer than 8 bits are held and `at_` is just past the byte they came from. The
// byte-wise calls rely on this and are for use after SkipToByte.
class BitReader {
public:
    BitReader(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(length) {}

    // `count` bits, first bit lowest; 0 with the overrun flag set past the end.
    uint32_t Bits(int count) {
        // Reading 3 bits from the byte 0xB5 returns 5 and keeps 22 in the buffer with 5 bits held.
        // A count of 0 returns 0 and consumes nothing, which suits symbols without extra bits.
        uint64_t value = buffer_;
        while (held_ < count) {
            if (at_ >= length_) {
                overrun_ = true;
                return 0;
            }
            value |= static_cast<uint64_t>(bytes_[at_++]) << held_;
            held_ += 8;
        }
        buffer_ = value >> count;
        held_ -= count;
        return static_cast<uint32_t>(value & ((uint64_t{1} << count) - 1));
    }
    // Drops only the remainder of the current byte, as `at_` already points to the next one.
    void SkipToByte() {
        buffer_ = 0;
        held_ = 0;
    }
    bool overrun() const { return overrun_; }
    size_t at() const { return at_; }
    const uint8_t* here() const { return bytes_ + at_; }
    size_t left() const { return length_ - at_; }
    void Advance(size_t n) { at_ += n; }

private:
    const uint8_t* bytes_;
    size_t length_;
    size_t at_ = 0;
    uint64_t buffer_ = 0;
    int held_ = 0;
    bool overrun_ = false;
};

// A canonical Huffman code: how many codes of each length, and the symbols
// in code order.
struct Huffman {
    // Entry 0 counts the symbols that have no code; decoding starts at length 1.
    uint16_t count[kMaxCodeLength + 1];
    uint16_t symbol[288];
};

// Lengths 2, 1, 2 for symbols 0, 1, 2 give the symbol order 1, 0, 2 and the codes 10, 0, 11.
// Lengths must not exceed 15, nor `n` 288. A set that leaves codes unused is accepted; Decode
// answers -1 when it meets one.
bool BuildHuffman(Huffman* h, const uint8_t* lengths, int n) {
    for (auto& c : h->count) c = 0;
    for (int s = 0; s < n; ++s) ++h->count[lengths[s]];
    int left = 1;
    for (int len = 1; len <= kMaxCodeLength; ++len) {
        // `left` is the number of codes still free at this length. It doubles with each further
        // bit: three codes of length 1 give 2 - 3 = -1 and are refused.
        left = (left << 1) - h->count[len];
        if (left < 0) return false;  // more codes than the lengths allow
    }
    // Where the symbols of each length begin. The loop also writes the entry after the longest
    // length, hence the two extra places.
    uint16_t offset[kMaxCodeLength + 2];
    offset[1] = 0;
    for (int len = 1; len <= kMaxCodeLength; ++len) offset[len + 1] = static_cast<uint16_t>(offset[len] + h->count[len]);
    for (int s = 0; s < n; ++s)
        if (lengths[s]) h->symbol[offset[lengths[s]]++] = static_cast<uint16_t>(s);
    return true;
}

// One symbol, bit by bit; -1 for a code the table does not hold.
int Decode(BitReader* in, const Huffman& h) {
    // `first` is the first code of the current length and `index` the place of its symbol. With
    // the codes 0, 10, 11, the bits 1, 1 fail at length 1, then give code 3 against first 2, so
    // the symbol is at 1 + 1 = 2. A missing bit reads as 0 and may still complete a code, so
    // callers need overrun() as well.
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxCodeLength; ++len) {
        code |= static_cast<int>(in->Bits(1));
        const int count = h.count[len];
        if (code - first < count) return h.symbol[index + (code - first)];
        index += count;
        first = (first + count) << 1;
        code <<= 1;
        if (in->overrun()) return -1;
    }
    return -1;
}

// Indexed by symbol - 257: symbol 266 is entry 9, base 13 with one extra bit, so a length of 13 or
// 14. The distance tables are indexed by the distance symbol itself.
const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Appends to `out` until the end-of-block symbol 256. `limit` is for the whole output, not for one
// block, and `out` must not be longer than that on entry.
bool InflateCodes(BitReader* in, const Huffman& lit, const Huffman& dist, size_t limit, std::vector<uint8_t>* out,
                  std::string* why) {
    for (;;) {
        const int sym = Decode(in, lit);
        if (sym < 0) {
            *why = "damaged compressed data";
            return false;
        }
        if (sym < 256) {
            if (out->size() >= limit) {
                *why = "more pixel data than the picture holds";
                return false;
            }
            out->push_back(static_cast<uint8_t>(sym));
            continue;
        }
        if (sym == 256) return true;
        // The fixed code also has symbols 286 and 287, which stand for no length and lie beyond
        // the tables.
        if (sym > 285) {
            *why = "damaged compressed data";
            return false;
        }
        const size_t length = kLengthBase[sym - 257] + in->Bits(kLengthExtra[sym - 257]);
        const int dsym = Decode(in, dist);
        if (dsym < 0 || dsym > 29) {
            *why = "damaged compressed data";
            return false;
        }
        const size_t distance = kDistanceBase[dsym] + in->Bits(kDistanceExtra[dsym]);
        // A distance may not reach back before the first byte of output.
        if (in->overrun() || distance > out->size()) {
            *why = "damaged compressed data";
            return false;
        }
        // Written as a subtraction that cannot wrap, because `out` is kept within the limit.
        if (length > limit - out->size()) {
            *why = "more pixel data than the picture holds";
            return false;
        }
        // Copied byte by byte because source and target may overlap: distance 1 and length 5
        // repeat the last byte five times.
        for (size_t k = 0; k < length; ++k) out->push_back((*out)[out->size() - distance]);
    }
}

bool ReadDynamicCodes(BitReader* in, Huffman* lit, Huffman* dist) {
    static const uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const int nlen = static_cast<int>(in->Bits(5)) + 257;
    const int ndist = static_cast<int>(in->Bits(5)) + 1;
    const int ncode = static_cast<int>(in->Bits(4)) + 4;
    if (nlen > 286 || ndist > 30) return false;
    // Holds the lengths of the code-length code first, then those of both tables, at most 286 + 30
    // = 316. Code lengths the stream leaves out stay 0.
    uint8_t lengths[320] = {};
    for (int k = 0; k < ncode; ++k) lengths[kOrder[k]] = static_cast<uint8_t>(in->Bits(3));
    Huffman lencode;
    if (!BuildHuffman(&lencode, lengths, 19)) return false;
    int k = 0;
    // Both tables are read as one run, since a repeat may cross from the first into the second.
    while (k < nlen + ndist) {
        const int sym = Decode(in, lencode);
        if (sym < 0) return false;
        if (sym < 16) {
            lengths[k++] = static_cast<uint8_t>(sym);
            continue;
        }
        uint8_t value = 0;
        int repeat;
        if (sym == 16) {
            // Symbol 16 repeats the previous length, and at the start there is none.
            if (k == 0) return false;
            value = lengths[k - 1];
            repeat = 3 + static_cast<int>(in->Bits(2));
        } else if (sym == 17) {
            repeat = 3 + static_cast<int>(in->Bits(3));
        } else {
            repeat = 11 + static_cast<int>(in->Bits(7));
        }
        // With 258 lengths in all and 250 read, even the shortest run of symbol 18 would end at
        // 261 and is refused.
        if (k + repeat > nlen + ndist) return false;
        while (repeat--) lengths[k++] = value;
    }
    if (lengths[256] == 0) return false;  // no end-of-block code
    // Bits past the end read as zeros and could still form valid tables, so the overrun flag has
    // its say too.
    return BuildHuffman(lit, lengths, nlen) && BuildHuffman(dist, lengths + nlen, ndist) && !in->overrun();
}

// Symbols 286 and 287 are given lengths although data may not use them: without them the 9-bit
// codes would start at the wrong value. These lengths always fit, so the results of BuildHuffman
// are not needed.
void FixedCodes(Huffman* lit, Huffman* dist) {
    uint8_t lengths[288];
    for (int s = 0; s < 144; ++s) lengths[s] = 8;
    for (int s = 144; s < 256; ++s) lengths[s] = 9;
    for (int s = 256; s < 280; ++s) lengths[s] = 7;
    for (int s = 280; s < 288; ++s) lengths[s] = 8;
    BuildHuffman(lit, lengths, 288);
    for (int s = 0; s < 30; ++s) lengths[s] = 5;
    BuildHuffman(dist, lengths, 30);
}

}  // namespace

// On failure the output may hold what was expanded up to that point. The header must name method
// 8, be a multiple of 31 when read as a big-endian number (0x789C is 31 × 996) and ask for no
// preset dictionary. Six bytes are the two of the header and four of the checksum.
bool InflateZlib(const uint8_t* stream, size_t length, size_t expectedLength, std::vector<uint8_t>* output_ret,
                 std::string* why_ret) {
    std::vector<uint8_t>& out = *output_ret;
    out.clear();
    if (length < 6 || (stream[0] & 0x0F) != 8 || ((stream[0] << 8) | stream[1]) % 31 != 0 || (stream[1] & 0x20)) {
        *why_ret = "not a zlib stream";
        return false;
    }
    out.reserve(expectedLength);
    BitReader in(stream + 2, length - 2);
    for (bool last = false; !last;) {
        last = in.Bits(1) != 0;
        const uint32_t type = in.Bits(2);
        if (type == 0) {
            in.SkipToByte();
            // Leaving the loop here ends in "cut short" below, since the checksum would need four
            // bytes as well.
            if (in.left() < 4) break;
            const uint8_t* h = in.here();
            const size_t n = h[0] | (h[1] << 8);
            // The length is followed by its complement: 5 is stored as 05 00 FA FF.
            if ((n ^ 0xFFFF) != static_cast<size_t>(h[2] | (h[3] << 8))) {
                *why_ret = "damaged compressed data";
                return false;
            }
            in.Advance(4);
            if (n > in.left() || n > expectedLength - out.size()) {
                *why_ret = n > in.left() ? "compressed data cut short" : "more pixel data than the picture holds";
                return false;
            }
            out.insert(out.end(), in.here(), in.here() + n);
            in.Advance(n);
            continue;
        }
        Huffman lit, dist;
        if (type == 1) {
            FixedCodes(&lit, &dist);
        } else if (type != 2 || !ReadDynamicCodes(&in, &lit, &dist)) {
            *why_ret = "damaged compressed data";
            return false;
        }
        if (!InflateCodes(&in, lit, dist, expectedLength, &out, why_ret)) return false;
        if (in.overrun()) break;
    }
    if (in.overrun() || out.size() != expectedLength) {
        *why_ret = "compressed data cut short";
        return false;
    }
    // The checksum starts at the next whole byte and, unlike the lengths of stored blocks, has its
    // highest byte first. Bytes after it are ignored.
    in.SkipToByte();
    if (in.left() < 4) {
        *why_ret = "compressed data cut short";
        return false;
    }
    const uint8_t* a = in.here();
    const uint32_t adler = (static_cast<uint32_t>(a[0]) << 24) | (a[1] << 16) | (a[2] << 8) | a[3];
    if (adler != Adler32(out.data(), out.size())) {
        *why_ret = "compressed data fails its checksum";
        return false;
    }
    return true;
}
