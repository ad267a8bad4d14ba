// PNG outputs of `tesmora convert` at each zlib level and strategy, and with
// the tool's default choice: the bytes written and the median time to write
// them, per kind of picture, against level 6 with the default strategy (the
// tool's before). Every file is read back and checked.
//   tesmora_bench_png_levels [WIDTH HEIGHT [RUNS]]
//   tesmora_bench_png_levels --write DIR COUNT WIDTH HEIGHT
// The second writes COUNT GRP files of the four kinds in turn into DIR, for
// bench/doors/tool.sh to convert.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "png_file.h"
#include "testing/synth.h"

namespace {

// Expanded bytes per stored byte of the picture's GRP file, as convert sees it.
double GrpRatio(const IndexedPicture& p) {
    size_t bound = 0, written = 0;
    tesmora_encode_bound(p.width, p.height, &bound);
    std::vector<uint8_t> file(bound);
    tesmora_encode(p.pixels.data(), p.pixels.size(), p.width, p.height, 0, p.palette.data(), file.data(), file.size(),
                   &written);
    // The bound only sizes the buffer; the divisor is the length actually written. A 1024x768
    // picture has 786432 pixel bytes, so a file of about 196608 gives a ratio near 4.
    return static_cast<double>(p.pixels.size() + TESMORA_HEAD_BYTES) / static_cast<double>(written);
}

}  // namespace

// Returns 1 at the first failure, leaving earlier files in place. dir must exist already, since
// fopen does not create it.
int WriteGrps(const char* dir, int count, uint32_t width, uint32_t height) {
    const SynthKind kinds[] = {SynthKind::kAnime, SynthKind::kPhoto, SynthKind::kRandom, SynthKind::kFlat};
    const char* names[] = {"anime", "photo", "random", "flat"};
    for (int i = 0; i < count; ++i) {
        // The kind repeats after four files but the seed does not: files 0 and 4 are both anime,
        // drawn with seeds 100 and 104.
        const IndexedPicture p = SynthAs<IndexedPicture>(MakeSynthPicture(kinds[i % 4], width, height, 100 + i));
        size_t bound = 0, written = 0;
        tesmora_encode_bound(p.width, p.height, &bound);
        std::vector<uint8_t> file(bound);
        if (tesmora_encode(p.pixels.data(), p.pixels.size(), p.width, p.height, 0, p.palette.data(), file.data(),
                           file.size(), &written) != TESMORA_OK)
            return 1;
        const std::string path = std::string(dir) + "/" + std::to_string(i) + "-" + names[i % 4] + ".grp";
        FILE* f = std::fopen(path.c_str(), "wb");
        // fclose is checked too, because buffered bytes may be written only then and a full disk
        // would show up there.
        if (!f || std::fwrite(file.data(), 1, written, f) != written || std::fclose(f) != 0) return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--write")
        return WriteGrps(argv[2], std::atoi(argv[3]), static_cast<uint32_t>(std::atoi(argv[4])),
                         static_cast<uint32_t>(std::atoi(argv[5])));
    // The size is taken only when both numbers are given; a lone width leaves 1024x768.
    const uint32_t width = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[1])) : 1024;
    const uint32_t height = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 768;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 7;
    const struct {
        const char* name;
        SynthKind kind;
    } kinds[] = {{"anime", SynthKind::kAnime}, {"photo", SynthKind::kPhoto}, {"random", SynthKind::kRandom},
                 {"flat", SynthKind::kFlat}};
    struct Setting {
        std::string name;
        int level, strategy;  // level -1: the tool's default choice
    };
    // Level 6 must stay first: entry 0 is the base of the ratios, both per kind and in the totals.
    // The loop below skips 6 so that it is not measured twice.
    std::vector<Setting> settings = {{"6 (before)", 6, Z_DEFAULT_STRATEGY}};
    for (int level = 1; level <= 9; ++level)
        if (level != 6) settings.push_back({std::to_string(level), level, Z_DEFAULT_STRATEGY});
    settings.push_back({"6 rle", 6, Z_RLE});
    settings.push_back({"default", -1, 0});
    std::vector<double> totalMs(settings.size()), totalBytes(settings.size());
    std::printf("%ux%u, median of %d runs; size and time relative to level 6\n", width, height, runs);
    std::printf("%-7s %-11s %10s %7s %9s %7s\n", "kind", "setting", "bytes", "size", "ms", "time");
    for (const auto& k : kinds) {
        const IndexedPicture picture = SynthAs<IndexedPicture>(MakeSynthPicture(k.kind, width, height, 7));
        const double ratio = GrpRatio(picture);
        double baseMs = 0, baseBytes = 0;
        for (size_t s = 0; s < settings.size(); ++s) {
            // The default is chosen from this picture's GRP ratio, once per kind and outside the
            // timed part. The strategy stored beside level -1 is not read.
            const PngCompression how = settings[s].level < 0 ? ChoosePngCompression(-1, ratio)
                                                             : PngCompression{settings[s].level, settings[s].strategy};
            std::vector<double> times;
            std::vector<uint8_t> file;
            for (int r = 0; r < runs; ++r) {
                const auto t0 = std::chrono::steady_clock::now();
                if (!EncodePng(picture, &file, how)) return 1;
                times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            }
            std::sort(times.begin(), times.end());
            // Takes the middle of the sorted times, index 3 of 7; an even count takes the upper of
            // the two middle ones. The size is that of the last run.
            const double ms = times[times.size() / 2], bytes = static_cast<double>(file.size());
            LoadedImage back;
            std::string why;
            // The order matters: back is looked at only after a successful decode, and its pixels
            // only if it is indexed. A mismatch ends the whole program before this setting's row
            // is printed.
            if (!DecodePng(file.data(), file.size(), &back, &why) || !back.isIndexed ||
                back.indexed.pixels != picture.pixels) {
                std::fprintf(stderr, "%s: the PNG does not read back: %s\n", settings[s].name.c_str(), why.c_str());
                return 1;
            }
            // Set before the row is printed, so level 6 shows 1.000 in both ratio columns and
            // later settings of this kind divide by it.
            if (s == 0) baseMs = ms, baseBytes = bytes;
            totalMs[s] += ms;
            totalBytes[s] += bytes;
            // A copy is extended, so the summary still prints the plain name; the choice can
            // differ between kinds.
            std::string name = settings[s].name;
            if (settings[s].level < 0)
                name += " (" + std::to_string(how.level) + (how.strategy == Z_RLE ? " rle)" : ")");
            std::printf("%-7s %-11s %10.0f %7.3f %9.2f %7.3f\n", k.name, name.c_str(), bytes, bytes / baseBytes, ms,
                        ms / baseMs);
        }
        std::printf("        (GRP ratio %.3f)\n", ratio);
    }
    // Totals are sums over the kinds, so large files weigh more: 80 + 900 bytes against 100 + 900
    // gives 0.980, though the first kind alone shrank to 0.8.
    for (size_t s = 0; s < settings.size(); ++s)
        std::printf("%-7s %-11s %10.0f %7.3f %9.2f %7.3f\n", "all", settings[s].name.c_str(), totalBytes[s],
                    totalBytes[s] / totalBytes[0], totalMs[s], totalMs[s] / totalMs[0]);
    return 0;
}
