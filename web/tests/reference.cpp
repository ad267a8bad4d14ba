// The library's native answer for each file, as the page must show it: one
// JSON line per file with the verdict and the sentence tesmora_explain gives,
// and for a picture its RGB pixels into FILE.rgb (top row first), unless
// --verdict-only. With --time N, also the best of N decodes into RGBA8, as
// the page decodes; with --language L, the sentences in that language.
// --explain STATUS COLOURS TRANSPARENT prints the sentence of a packing
// outcome with those counts. With --thumbnail MAX, a picture's thumbnail as
// the page scales it (at most MAX on its longer side) into FILE.thumb.rgb.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tesmora/tesmora.h"

namespace {

// Appends to bytes, so the caller passes an empty vector. fread returns 0 both at the end and on
// an error, and ferror tells the two apart after the loop.
bool ReadFile(const char* path, std::vector<uint8_t>* bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

std::string JsonString(const char* s) {
    std::string out = "\"";
    for (; *s; ++s) {
        if (*s == '"' || *s == '\\') out += '\\';
        out += *s;
    }
    return out + "\"";
}

// Best wall time of `runs` RGBA8 decodes, in milliseconds.
double TimeDecode(const std::vector<uint8_t>& file, const tesmora_info& info, int runs) {
    size_t size = 0;
    tesmora_decoded_size(&info, TESMORA_FORMAT_RGBA8, 0, &size);
    // Allocated once, outside the timed part, so the figure covers decoding alone.
    std::vector<uint8_t> rgba(size);
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        tesmora_decode(file.data(), file.size(), nullptr, TESMORA_FORMAT_RGBA8, 0, 0, rgba.data(), rgba.size(), nullptr);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        // The best run is kept instead of the mean, because other work on the machine can only
        // make a decode slower.
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 0;
    bool pixels = true;
    const char* language = nullptr;
    double thumbnail = 0;
    int first = 1;
    // Options must come before the files: the loop stops at the first argument without a leading
    // dash. An option that lacks its value matches no branch and ends in the break, so the check
    // after the loop prints the usage.
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "--time") == 0 && first + 1 < argc) {
            // Text that is not a number gives 0, which means no timing; the thumbnail size below
            // works the same way.
            runs = std::atoi(argv[++first]);
        } else if (std::strcmp(argv[first], "--thumbnail") == 0 && first + 1 < argc) {
            thumbnail = std::atof(argv[++first]);
        } else if (std::strcmp(argv[first], "--language") == 0 && first + 1 < argc) {
            language = argv[++first];
        } else if (std::strcmp(argv[first], "--explain") == 0 && first + 3 < argc) {
            // Prints and exits from inside the loop, so --language takes effect only when it
            // stands before --explain. Apart from the two counts and the size, the info stays
            // zero.
            tesmora_info info{};
            info.struct_size = sizeof info;
            info.colours = static_cast<uint32_t>(std::strtoul(argv[first + 2], nullptr, 10));
            info.transparent_pixels = static_cast<uint32_t>(std::strtoul(argv[first + 3], nullptr, 10));
            char text[512];
            tesmora_explain(static_cast<tesmora_status>(std::atoi(argv[first + 1])), &info, language, text, sizeof text);
            std::printf("%s\n", text);
            return 0;
        } else if (std::strcmp(argv[first], "--verdict-only") == 0) {
            pixels = false;
        } else {
            break;
        }
    }
    if (first >= argc || argv[first][0] == '-') {
        std::fprintf(stderr, "usage: tesmora_web_reference [--language L] [--time N] [--verdict-only] FILE...\n"
                             "       tesmora_web_reference [--language L] --explain STATUS COLOURS TRANSPARENT\n");
        return 2;
    }
    // A file the library rejects is still an answer: its line carries the status and the sentence,
    // and the run goes on. Only a file that cannot be read, decoded or written out stops the run
    // with 1, after the lines of earlier files have been printed.
    for (int a = first; a < argc; ++a) {
        std::vector<uint8_t> file;
        if (!ReadFile(argv[a], &file)) {
            std::fprintf(stderr, "tesmora_web_reference: cannot read %s\n", argv[a]);
            return 1;
        }
        tesmora_info info{};
        info.struct_size = sizeof info;
        const tesmora_status status = tesmora_read_info(file.data(), file.size(), nullptr, &info);
        char text[512];
        tesmora_explain(status, &info, language, text, sizeof text);
        // The object stays open while members are added below; the closing brace comes with the
        // final printf.
        std::string line = "{\"file\": " + JsonString(argv[a]) + ", \"status\": " + std::to_string(status) +
                           ", \"text\": " + JsonString(text);
        if (status == TESMORA_OK) {
            line += ", \"width\": " + std::to_string(info.width) + ", \"height\": " + std::to_string(info.height) +
                    ", \"complete\": " + (info.complete ? "true" : "false");
        }
        // Thumbnails and timings sit inside this branch, so --verdict-only turns them off as well.
        if (status == TESMORA_OK && pixels) {
            size_t size = 0;
            std::vector<uint8_t> rgb;
            if (tesmora_decoded_size(&info, TESMORA_FORMAT_RGB8, 0, &size) == TESMORA_OK) rgb.resize(size);
            // The header has already been accepted, so a failure here means the two calls disagree
            // about the file, and the run ends instead of printing a line.
            if (tesmora_decode(file.data(), file.size(), nullptr, TESMORA_FORMAT_RGB8, 0, 0, rgb.data(), rgb.size(),
                               &info) != TESMORA_OK) {
                std::fprintf(stderr, "tesmora_web_reference: %s reads but does not decode\n", argv[a]);
                return 1;
            }
            const std::string out = std::string(argv[a]) + ".rgb";
            std::FILE* f = std::fopen(out.c_str(), "wb");
            if (f == nullptr || std::fwrite(rgb.data(), 1, rgb.size(), f) != rgb.size() || std::fclose(f) != 0) {
                std::fprintf(stderr, "tesmora_web_reference: cannot write %s\n", out.c_str());
                return 1;
            }
            if (thumbnail > 0 && info.width > 0 && info.height > 0) {
                // The cap of 1.0 keeps small pictures at their own size. With MAX 160, a 640 x 480
                // picture has scale 0.25 and becomes 160 x 120.
                const double scale = std::min(1.0, thumbnail / std::max(info.width, info.height));
                // At least 1, because a thin picture can round to nothing: 4000 x 10 at MAX 160
                // has scale 0.04, and its height of 0.4 rounds to 0.
                const auto tw = static_cast<uint32_t>(std::max(1L, std::lround(info.width * scale)));
                const auto th = static_cast<uint32_t>(std::max(1L, std::lround(info.height * scale)));
                // Three bytes a pixel with no padding between rows; the cast makes the product
                // size_t instead of 32 bits.
                std::vector<uint8_t> thumb(static_cast<size_t>(tw) * th * 3);
                const std::string name = std::string(argv[a]) + ".thumb.rgb";
                std::FILE* t = nullptr;
                // The order matters: the file is opened only once the scaled decode has succeeded,
                // so a failed decode does not create or empty a thumbnail file.
                if (tesmora_decode_scaled(file.data(), file.size(), nullptr, TESMORA_FORMAT_RGB8, tw, th, 0, thumb.data(),
                                          thumb.size(), nullptr) != TESMORA_OK ||
                    (t = std::fopen(name.c_str(), "wb")) == nullptr ||
                    std::fwrite(thumb.data(), 1, thumb.size(), t) != thumb.size() || std::fclose(t) != 0) {
                    std::fprintf(stderr, "tesmora_web_reference: cannot make %s\n", name.c_str());
                    return 1;
                }
            }
            // Timed after the RGB decode above has succeeded, so the file is known to decode.
            if (runs > 0) line += ", \"decode_ms\": " + std::to_string(TimeDecode(file, info, runs));
        }
        std::printf("%s}\n", line.c_str());
    }
    return 0;
}
