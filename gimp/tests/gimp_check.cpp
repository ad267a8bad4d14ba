// What the GIMP batch test runs around GIMP itself:
//   tesmora_gimp_check fixtures DIR        writes the files the batch loads
//   tesmora_gimp_check same A B            A and B hold the same indices and 256-entry palette
//   tesmora_gimp_check colours A B         A and B show the same colours at every pixel
//   tesmora_gimp_check expanded GRP IMAGE  IMAGE (msexpand's output) is GRP's image, byte for byte
//   tesmora_gimp_check decode-time GRP PNG the fastest of five decodes of each from memory, in ms
// A and B are GRP files (read by the library) or PNG files; a palette shorter
// than 256 entries counts as padded with black.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "gimp/tests/fixtures.h"
#include "gimp/tests/png_io.h"
#include "tesmora/tesmora.h"

namespace {

using gimptest::Bytes;
using gimptest::Picture;

// The length test comes first because s.size() - n would wrap for a string shorter than the tail.
// The match is case-sensitive: "a.png" ends with ".png", "a.PNG" does not.
bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool ReadBytes(const std::string& path, Bytes* bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The iterators work on the stream buffer, so the flags here still tell how the open went: a
    // file that could not be opened has failbit without eof and gives false, an empty file gives
    // true with no bytes.
    return static_cast<bool>(in) || in.eof();
}

// Judges, sizes and decodes in turn. The first failing status skips the steps after it and reaches
// the one place that words it, with the numbers info holds by then. The null options mean the
// library's default limits apply.
bool ReadGrp(const std::string& path, Picture* picture, std::string* why) {
    Bytes file;
    if (!ReadBytes(path, &file)) {
        *why = "cannot read " + path;
        return false;
    }
    tesmora_info info{};
    // Must be set before the first call: the library fills only as many bytes of info as this
    // says.
    info.struct_size = sizeof info;
    tesmora_status status = tesmora_read_info(file.data(), file.size(), nullptr, &info);
    size_t size = 0;
    if (status == TESMORA_OK) status = tesmora_decoded_size(&info, TESMORA_FORMAT_INDEX8, 0, &size);
    if (status == TESMORA_OK) {
        // With INDEX8 and stride 0 the rows lie without padding, so pixel i of the picture is
        // pixels[i].
        picture->pixels.assign(size, 0);
        status = tesmora_decode(file.data(), file.size(), nullptr, TESMORA_FORMAT_INDEX8, 0, 0,
                                picture->pixels.data(), size, &info);
    }
    if (status != TESMORA_OK) {
        char text[256];
        tesmora_explain(status, &info, nullptr, text, sizeof text);
        *why = path + ": " + text;
        return false;
    }
    picture->width = info.width;
    picture->height = info.height;
    picture->indexed = true;
    picture->channels = 1;
    // A GRP picture brings all 256 entries, whereas ReadPng keeps as many as the PNG has; Compare
    // evens that out.
    picture->palette.assign(info.palette, info.palette + TESMORA_PALETTE_BYTES);
    return true;
}

// The extension alone picks the reader: whatever does not end in ".png" is taken for a GRP file.
// The reason for a failure is printed here, so callers just return.
bool Read(const std::string& path, Picture* picture) {
    std::string why;
    const bool read = EndsWith(path, ".png") ? gimptest::ReadPng(path, picture, &why)
                                             : ReadGrp(path, picture, &why);
    if (!read) std::fprintf(stderr, "check: %s\n", why.c_str());
    return read;
}

// The colour of pixel i: its palette entry or its own samples, as RGB.
void ColourAt(const Picture& p, size_t i, uint8_t rgb[3]) {
    if (p.indexed) {
        // Index 20 starts at byte 60; a 16-entry palette ends at byte 48, so that pixel is black.
        const size_t at = size_t{p.pixels[i]} * 3;
        for (int c = 0; c < 3; ++c) rgb[c] = at + c < p.palette.size() ? p.palette[at + c] : 0;
    } else {
        // Grey repeats its one sample for red, green and blue; in RGB, pixel 2 is bytes 6 to 8.
        for (int c = 0; c < 3; ++c) rgb[c] = p.pixels[i * p.channels + (p.channels == 3 ? c : 0)];
    }
}

// Returns the failing exit code, so a caller can report and leave in one statement.
int Different(const char* what, const std::string& a, const std::string& b, const std::string& detail) {
    std::fprintf(stderr, "check: %s and %s differ in %s%s\n", a.c_str(), b.c_str(), what, detail.c_str());
    return 1;
}

// Stops at the first difference. With indices set, both pictures must be palettised and agree
// entry by entry, used or not; without it a palettised picture may match an RGB one, since only
// the resulting colours count.
int Compare(const std::string& pathA, const std::string& pathB, bool indices) {
    Picture a, b;
    if (!Read(pathA, &a) || !Read(pathB, &b)) return 1;
    if (a.width != b.width || a.height != b.height)
        return Different("size", pathA, pathB,
                         ": " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
                             std::to_string(b.width) + "x" + std::to_string(b.height));
    // Widened before multiplying, so the product is formed in size_t and not in 32 bits.
    const size_t count = size_t{a.width} * a.height;
    if (indices) {
        if (!a.indexed || !b.indexed) return Different("kind", pathA, pathB, ": not both palettised");
        // Padding both to 768 bytes lets the loop read up to entry 255, bytes 765 to 767, whatever
        // the file stored.
        a.palette.resize(TESMORA_PALETTE_BYTES, 0);
        b.palette.resize(TESMORA_PALETTE_BYTES, 0);
        for (size_t k = 0; k < 256; ++k)
            if (std::memcmp(&a.palette[3 * k], &b.palette[3 * k], 3) != 0)
                return Different("palette", pathA, pathB, " at entry " + std::to_string(k));
        for (size_t i = 0; i < count; ++i)
            if (a.pixels[i] != b.pixels[i])
                return Different("indices", pathA, pathB, " at pixel " + std::to_string(i));
    } else {
        for (size_t i = 0; i < count; ++i) {
            uint8_t ca[3], cb[3];
            ColourAt(a, i, ca);
            ColourAt(b, i, cb);
            if (std::memcmp(ca, cb, 3) != 0)
                return Different("colours", pathA, pathB, " at pixel " + std::to_string(i));
        }
    }
    return 0;
}

// The GRP image itself: letters, depth 8, the unread byte, palette, sizes, indices.
int CompareExpanded(const std::string& grpPath, const std::string& imagePath) {
    Picture p;
    Bytes image;
    if (!Read(grpPath, &p) || !ReadBytes(imagePath, &image)) return 1;
    // Builds the expected image from the decoded picture. The 781-byte head is the letters at 0,
    // depth at 3, the unread byte at 4, palette from 5, width from 773 and height from 777; the
    // indices follow it.
    Bytes want(TESMORA_HEAD_BYTES, 0);
    std::memcpy(want.data(), "GRP\x08", 4);
    std::memcpy(&want[5], p.palette.data(), TESMORA_PALETTE_BYTES);
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: a width of 640 (0x280) is stored as 80 02 00 00 in hexadecimal.
        want[773 + i] = static_cast<uint8_t>(p.width >> (8 * i));
        want[777 + i] = static_cast<uint8_t>(p.height >> (8 * i));
    }
    want.insert(want.end(), p.pixels.begin(), p.pixels.end());
    // The lengths must agree before the loop below, which indexes both buffers by the length of
    // one.
    if (image.size() != want.size())
        return Different("length", grpPath, imagePath,
                         ": " + std::to_string(image.size()) + " bytes, the image has " +
                             std::to_string(want.size()));
    if (image.size() > 4) want[4] = image[4];  // the unread byte may hold anything
    for (size_t i = 0; i < want.size(); ++i)
        if (image[i] != want[i]) return Different("expanded bytes", grpPath, imagePath, " at " + std::to_string(i));
    return 0;
}

// What the two loaders spend inside their decoders, without GIMP around them.
int DecodeTime(const std::string& grpPath, const std::string& pngPath) {
    Bytes grp, png;
    if (!ReadBytes(grpPath, &grp) || !ReadBytes(pngPath, &png)) return 1;
    // Takes the fastest run, as the one least disturbed by other work: 9, 7, 8, 7 and 12 ms give
    // 7. A failed decode ends the runs with -1, which no measured time can be.
    auto best = [](auto decode) {
        double fastest = 0;
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (!decode()) return -1.0;
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // The first run always counts, since no time would be below the initial 0.
            if (i == 0 || ms < fastest) fastest = ms;
        }
        return fastest;
    };
    // The time covers judging the file and allocating the pixels as well as decoding, as the PNG
    // run below also starts from bare bytes. Reading from disk is done before either clock starts.
    const double grpMs = best([&] {
        tesmora_info info{};
        info.struct_size = sizeof info;
        size_t size = 0;
        if (tesmora_read_info(grp.data(), grp.size(), nullptr, &info) != TESMORA_OK ||
            tesmora_decoded_size(&info, TESMORA_FORMAT_INDEX8, 0, &size) != TESMORA_OK)
            return false;
        Bytes pixels(size);
        return tesmora_decode(grp.data(), grp.size(), nullptr, TESMORA_FORMAT_INDEX8, 0, 0, pixels.data(), size,
                              &info) == TESMORA_OK;
    });
    const double pngMs = best([&] {
        Picture picture;
        std::string why;
        return gimptest::DecodePng(png, &picture, &why);
    });
    if (grpMs < 0 || pngMs < 0) {
        std::fprintf(stderr, "check: %s or %s does not decode\n", grpPath.c_str(), pngPath.c_str());
        return 1;
    }
    // The two numbers go to stdout, GRP first, while messages go to stderr, so a script can read
    // them apart.
    std::printf("%.1f %.1f\n", grpMs, pngMs);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // argc counts the program name, so 4 means a command and two paths. A wrong count falls
    // through to the usage text and exit code 2, distinct from 1 for a difference or failure.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "fixtures" && argc == 3) {
        std::string why;
        if (gimptest::WriteFixtures(argv[2], &why)) return 0;
        std::fprintf(stderr, "check: %s\n", why.c_str());
        return 1;
    }
    if (command == "same" && argc == 4) return Compare(argv[2], argv[3], true);
    if (command == "colours" && argc == 4) return Compare(argv[2], argv[3], false);
    if (command == "expanded" && argc == 4) return CompareExpanded(argv[2], argv[3]);
    if (command == "decode-time" && argc == 4) return DecodeTime(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: tesmora_gimp_check fixtures DIR | same A B | colours A B | expanded GRP IMAGE |"
                 " decode-time GRP PNG\n");
    return 2;
}
