// Writes the seed corpus of every fuzz target, made by our own code: valid
// pictures of several sizes (stored as literals and with matches), the same
// cut short, hostile headers and hand-built edge streams, each with the
// trailing option bytes its target reads. Usage: make_corpus OUTDIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/grp_fixtures.h"

namespace {

using fixtures::Bytes;
namespace fs = std::filesystem;

// Literals, and a match one cell behind for every run of three or more equal
// bytes: enough to give the corpus real match tokens.
Bytes PackWithRuns(const Bytes& expanded) {
    Bytes stream;
    // Place in the stream of the flag byte now being filled. It is pushed as zero before its
    // tokens, and its bits are set afterwards, as each token's kind becomes known.
    size_t flagAt = 0;
    // Starting at 8, as if a flag byte had just been filled, makes the first token open one, while
    // an empty input gives an empty stream.
    int bit = 8;
    // Next window cell to be written. It must start at 0xFF0 and advance exactly as the expander's
    // does, because matches name cells and not distances.
    unsigned w = 0xFF0;
    auto token = [&](bool literal) {
        if (bit == 8) {
            flagAt = stream.size();
            stream.push_back(0);
            bit = 0;
        }
        if (literal) stream[flagAt] |= static_cast<uint8_t>(1u << bit);
        ++bit;
    };
    for (size_t i = 0; i < expanded.size();) {
        // Counts the bytes from i on that equal the byte before them, so position 0 has to be a
        // literal. The cap of 18 is the longest match: the length is stored less 3 in four bits.
        size_t run = 0;
        while (i > 0 && i + run < expanded.size() && run < 18 && expanded[i + run] == expanded[i - 1]) ++run;
        if (run >= 3) {
            token(false);
            // One cell behind the write position. The match then reads cells it has just written
            // itself, which is how one byte becomes a run. Eight equal bytes at the start become
            // flag 0x01, the literal, then F0 F4: source 0xFF0, length 4 + 3 = 7.
            const unsigned source = (w - 1) & 0xFFF;
            stream.push_back(static_cast<uint8_t>(source & 0xFF));
            // The high nibble holds bits 8 to 11 of the source, the low nibble the length less 3.
            stream.push_back(static_cast<uint8_t>(((source >> 4) & 0xF0) | (run - 3)));
            i += run;
            w = (w + static_cast<unsigned>(run)) & 0xFFF;
        } else {
            token(true);
            stream.push_back(expanded[i++]);
            w = (w + 1) & 0xFFF;
        }
    }
    return fixtures::MakeSzdd(static_cast<uint32_t>(expanded.size()), stream);
}

Bytes FlatImage(uint32_t width, uint32_t height) {
    Bytes pixels(static_cast<size_t>(width) * height, 7);
    // A different byte every 37 pixels breaks the runs, so literals and matches alternate. The 36
    // sevens between two of them pack as one literal and matches of 18 and 17.
    for (size_t i = 0; i < pixels.size(); i += 37) pixels[i] = 200;
    return fixtures::MakeGrpImage(width, height, fixtures::TestPalette(), pixels);
}

// Overwrites the little-endian expanded length in bytes 10 to 13 and leaves the stream alone, so
// the two can disagree. The file must hold at least 14 bytes.
Bytes WithLength(Bytes file, uint32_t expandedLength) {
    for (int i = 0; i < 4; ++i) file[10 + i] = static_cast<uint8_t>(expandedLength >> (8 * i));
    return file;
}

// The sizes in the head are claims with no pixels behind them, so huge values cost nothing to
// write.
Bytes HeadOnly(uint32_t width, uint32_t height, uint32_t expandedLength) {
    Bytes img = fixtures::MakeGrpImage(width, height, fixtures::TestPalette(), {});
    return fixtures::MakeSzdd(expandedLength, fixtures::StoreAsLiterals(img.data(), img.size()));
}

struct Seed {
    std::string name;
    Bytes file;
};

std::vector<Seed> Containers() {
    std::vector<Seed> seeds;
    for (const fixtures::FileCase& c : fixtures::StandardCases()) seeds.push_back({"case " + c.name, c.bytes});
    // Except for 64, these widths are not multiples of four, so their DIB rows need padding: 17 is
    // stored as 20.
    const uint32_t sizes[][2] = {{1, 1}, {3, 2}, {5, 3}, {17, 9}, {64, 64}, {101, 7}};
    for (const auto& s : sizes) {
        const std::string dims = std::to_string(s[0]) + "x" + std::to_string(s[1]);
        seeds.push_back({"literals " + dims, fixtures::PackAsLiterals(fixtures::MakeGrpImage(s[0], s[1]))});
        seeds.push_back({"runs " + dims, PackWithRuns(FlatImage(s[0], s[1]))});
    }
    const Bytes whole = PackWithRuns(FlatImage(40, 30));
    // 14 leaves the container header without a stream, and 15 adds only the first flag byte. Cuts
    // longer than the file are clamped to all of it.
    for (size_t cut : {14u, 15u, 18u, 100u, 600u, 800u, 900u}) {
        Bytes b(whole.begin(), whole.begin() + static_cast<long>(cut < whole.size() ? cut : whole.size()));
        seeds.push_back({"cut at " + std::to_string(cut), b});
    }
    // Pixels start at byte 781 of the expanded image: 780 is one byte short of the head and 781
    // leaves no room for a pixel. The last two are the top of the 32-bit range.
    for (uint32_t length : {0u, 780u, 781u, 0xFFFFFFFEu, 0xFFFFFFFFu})
        seeds.push_back({"expanded length " + std::to_string(length),
                         WithLength(fixtures::PackAsLiterals(fixtures::MakeGrpImage(4, 3)), length)});
    seeds.push_back({"width 2^31", HeadOnly(0x80000000u, 1, 2000)});
    seeds.push_back({"height 2^31", HeadOnly(1, 0x80000000u, 2000)});
    // The product is 2^32, which is 0 in 32 bits.
    seeds.push_back({"width x height overflows", HeadOnly(0x10000, 0x10000, 2000)});
    // The width rounds up to a stride of 0x40000000, and four such rows are again 2^32.
    seeds.push_back({"stride x height overflows", HeadOnly(0x3FFFFFFF, 4, 0xFFFFFFF0u)});
    // Rounding this width up to a multiple of four gives 2^32, a stride of 0 in 32 bits.
    seeds.push_back({"width near 2^32", HeadOnly(0xFFFFFFFDu, 1, 2000)});
    seeds.push_back({"zero width", HeadOnly(0, 7, 781)});
    seeds.push_back({"zero height", HeadOnly(7, 0, 781)});
    for (size_t n : {0u, 1u, 13u, 14u}) seeds.push_back({std::to_string(n) + " bytes", Bytes(whole.begin(), whole.begin() + static_cast<long>(n))});
    // The worked example of the token rules, in a container.
    seeds.push_back({"worked example",
                     fixtures::MakeSzdd(15, {0x1F, 0x47, 0x52, 0x50, 0x08, 0x41, 0xF4, 0xF1, 0x00, 0x00, 0xF0, 0xF0})});
    return seeds;
}

std::vector<Seed> Streams() {
    std::vector<Seed> seeds;
    // Flags 0x1F announce five literals, then three matches: F4 F1 repeats the fifth literal four
    // times, 00 00 takes three bytes from cell 0, not yet written, and F0 F0 repeats the first
    // three literals. 5 + 4 + 3 + 3 = 15 bytes.
    const Bytes example = {0x1F, 0x47, 0x52, 0x50, 0x08, 0x41, 0xF4, 0xF1, 0x00, 0x00, 0xF0, 0xF0};
    seeds.push_back({"worked example", example});
    // Three whole groups of a flag byte and eight matches, 17 bytes each, giving 24 x 3 = 72 bytes
    // from the initial window.
    seeds.push_back({"all zero", Bytes(51, 0)});
    {
        // Sixteen literals reach cell 4095; a match from 4095 wraps to cell 0.
        Bytes s = {0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 9, 10, 11, 12, 13, 14, 15, 16, 0x00, 0xFF, 0xF0};
        // Only the first byte read, 16, comes from a literal; cells 0 and 1 are filled by the
        // match as it runs, so it gives 16 three times.
        seeds.push_back({"wrap at 4095", s});
    }
    // The longest match, 15 + 3 = 18 bytes, after one literal.
    seeds.push_back({"length nibble 15", {0x01, 0x41, 0xF0, 0xFF}});
    // A match needs both its bytes, so only the literal is produced.
    seeds.push_back({"cut between match bytes", {0x01, 0x41, 0xF0}});
    // The first match reads the very cells it is about to write, starting at 0xFF0. The second
    // starts there too, after the write position has wrapped to cell 2.
    seeds.push_back({"self copy", {0x00, 0xF0, 0xFF, 0xF0, 0xFF}});
    // Drops the 14-byte header. Files no longer than that are skipped, as they have no stream to
    // take.
    for (const Seed& c : Containers())
        if (c.file.size() > 14) seeds.push_back({"stream of " + c.name, Bytes(c.file.begin() + 14, c.file.end())});
    return seeds;
}

// Names that differ only in punctuation or spaces become the same file, and the later write
// replaces the earlier, so seeds of one target must differ in letters or digits.
std::string FileName(std::string name) {
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// Takes the bytes by value, so the options added at the end do not reach the seed, which the
// caller writes again for other targets.
void Write(const fs::path& dir, const std::string& name, Bytes bytes, const Bytes& options) {
    bytes.insert(bytes.end(), options.begin(), options.end());
    std::ofstream(dir / FileName(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const fs::path out(argv[1]);
    // Must come before the seeds, since Write opens files in these directories without creating
    // them.
    for (const char* t : {"lzss", "measure", "picture", "picture_info", "is_supported", "decode_api",
                          "decode_scaled_api", "encode_api", "pack_api", "stream_api"})
        fs::create_directories(out / t);

    for (const Seed& s : Streams()) {
        // Output counts: the example's 15, 7 and 20, a head's 2048, and more than any stream gives.
        for (unsigned count : {7u, 15u, 20u, 2048u, 40000u})
            for (const char* t : {"lzss", "measure"})
                Write(out / t, s.name + " count " + std::to_string(count), s.file,
                      {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)});
    }
    for (const Seed& s : Containers()) {
        // Memory mode with len whole, 40 bytes short or negative, file mode, failing allocations.
        Write(out / "picture", s.name + " memory", s.file, {0x01, 0x00, 0x00});
        // The low bits of 0x02 select a shortened `len`, by 40 here; a file of fewer than 40 bytes
        // gets 0.
        Write(out / "picture", s.name + " memory short len", s.file, {0x04, 0x02, 40});
        Write(out / "picture", s.name + " file", s.file, {0x10, 0x00, 0x00});
        Write(out / "picture", s.name + " memory, allocation 2 fails", s.file, {0x01, 0x08, 0x00});
        // The low three bits of 0x10 are zero, which selects file mode; 0x0C shifted right by two
        // is allocation 3.
        Write(out / "picture", s.name + " file, allocation 3 fails", s.file, {0x10, 0x0C, 0x00});
        Write(out / "picture_info", s.name + " memory", s.file, {0x02, 0x00, 0x00});
        // Mode 3 with an amount of 0xFF gives -2147483648 and not -255.
        Write(out / "picture_info", s.name + " negative len", s.file, {0x01, 0x03, 0xFF});
        // The 0x10 in the second byte becomes bit 8, so `flag` is 0x108, still file mode.
        Write(out / "picture_info", s.name + " file", s.file, {0x08, 0x10, 0x00});
        Write(out / "picture_info", s.name + " memory, allocation 2 fails", s.file, {0x01, 0x08, 0x00});
        Write(out / "is_supported", s.name + " memory", s.file, {0x00});
        Write(out / "is_supported", s.name + " file", s.file, {0x01});
        // Indices top-down, RGB bottom-up with a wider stride, RGBA with pixels kept; the
        // first signature anywhere, the container at byte 0; no limits, small limits; a
        // failing allocator.
        Write(out / "decode_api", s.name + " indices", s.file, {0x00, 0x00, 0x00, 0, 0, 0, 0, 0});
        Write(out / "decode_api", s.name + " rgb bottom-up", s.file, {0x01, 0x01, 0x05, 0, 0, 0, 0, 0});
        Write(out / "decode_api", s.name + " rgba kept", s.file, {0x02, 0x02, 0x00, 0, 0, 0, 0, 0});
        Write(out / "decode_api", s.name + " search", s.file, {0x00, 0x04, 0x00, 0, 0, 0, 0, 0});
        Write(out / "decode_api", s.name + " at 0", s.file, {0x00, 0x08, 0x00, 0, 0, 0, 0, 0});
        Write(out / "decode_api", s.name + " no limits", s.file, {0x00, 0x00, 0x00, 0, 0x55, 0, 0, 0});
        Write(out / "decode_api", s.name + " small limits", s.file, {0x02, 0x00, 0x00, 0, 0xAA, 0x10, 0, 0});
        Write(out / "decode_api", s.name + " allocation fails", s.file, {0x00, 0x00, 0x00, 0, 0, 0, 0, 3});
        // Down to 16 x 9 as RGB, up to 200 x 1 as RGBA.
        Write(out / "decode_scaled_api", s.name + " rgb 16x9", s.file, {0x00, 15, 8});
        Write(out / "decode_scaled_api", s.name + " rgba 200x1", s.file, {0x01, 199, 0});
        Write(out / "stream_api", s.name + " indices", s.file, {0x01, 0, 0, 1});
        Write(out / "stream_api", s.name + " rgba kept, length stated", s.file, {0x17, 0, 0, 2});
        // Sizes are written as they are, 16 and 9, where the decode_scaled_api seeds write one
        // less, 15 and 8.
        Write(out / "stream_api", s.name + " rgb 16x9 searched", s.file, {0x0A, 16, 9, 3});
    }
    for (uint32_t width : {0u, 1u, 7u, 64u}) {
        // Rows of a picture, with and without a palette of its own.
        Bytes rows = fixtures::TestPixels(width ? width : 1, 9);
        Bytes withPalette = fixtures::TestPalette();
        // Must run before the width is put in front of `rows`, or that byte would land between
        // palette and pixels.
        withPalette.insert(withPalette.end(), rows.begin(), rows.end());
        rows.insert(rows.begin(), static_cast<uint8_t>(width));
        withPalette.insert(withPalette.begin(), static_cast<uint8_t>(width));
        Write(out / "encode_api", "width " + std::to_string(width), rows, {});
        Write(out / "encode_api", "width " + std::to_string(width) + " palette", withPalette, {});
    }
    // Pixels to pack: few colours, RGBA with some transparency, flattened, padded rows.
    for (uint8_t mode : {0x00, 0x01, 0x03, 0x04, 0x0D}) {
        const unsigned channels = (mode & 1) ? 4 : 3;
        // Width and mode lead the input because pack_api reads them from the front; its options
        // stay empty.
        Bytes px = {7, mode};
        for (unsigned k = 0; k < 7 * 5; ++k) {
            // Five values of v and a constant third byte keep the picture at five colours, far
            // below the 256 a palette holds.
            const uint8_t v = static_cast<uint8_t>((k % 5) * 40);
            px.insert(px.end(), {v, static_cast<uint8_t>(255 - v), 9});
            // Pixels 0, 11, 22 and 33 get an alpha of 100.
            if (channels == 4) px.push_back(k % 11 == 0 ? 100 : 255);
            // Pads after each seventh pixel with the count the target reads from bits 2-3. Mode
            // 0x0D gives rows of 7 x 4 + 3 = 31 bytes, so the target finds five rows again.
            if ((k + 1) % 7 == 0) px.insert(px.end(), (mode >> 2) & 3, 0);
        }
        Write(out / "pack_api", "mode " + std::to_string(mode), px, {});
    }
    return 0;
}
