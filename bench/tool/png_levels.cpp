// PNG outputs of `tesmora convert`: libpng's writer at each zlib level and
// strategy, ours at each libdeflate level, and the tool's default choice on
// each: the bytes written and the median time to write them, per kind of
// picture, against the choice on libpng (the tool's before). Every file is
// read back and checked.
//   tesmora_bench_png_levels [WIDTH HEIGHT [RUNS]]
//   tesmora_bench_png_levels --write DIR COUNT WIDTH HEIGHT [KIND,...]
// The second writes COUNT GRP files of the kinds named (anime, photo, random,
// flat; all four by default) in turn into DIR, for bench/doors/tool.sh and
// bench/tool/convert.sh to convert.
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

// Writes COUNT GRP files of the named kinds in turn into DIR.
int WriteGrps(const char* dir, int count, uint32_t width, uint32_t height, const std::string& kindList) {
    const struct {
        const char* name;
        SynthKind kind;
    } known[] = {{"anime", SynthKind::kAnime}, {"photo", SynthKind::kPhoto}, {"random", SynthKind::kRandom},
                 {"flat", SynthKind::kFlat}};
    std::vector<size_t> kinds;
    for (size_t at = 0; at <= kindList.size();) {
        const size_t end = std::min(kindList.find(',', at), kindList.size());
        const std::string name = kindList.substr(at, end - at);
        size_t k = 0;
        while (k < 4 && name != known[k].name) ++k;
        if (k == 4) {
            std::fprintf(stderr, "no kind of picture called '%s' (anime, photo, random, flat)\n", name.c_str());
            return 2;
        }
        kinds.push_back(k);
        at = end + 1;
    }
    for (int i = 0; i < count; ++i) {
        const size_t k = kinds[static_cast<size_t>(i) % kinds.size()];
        const IndexedPicture p = SynthAs<IndexedPicture>(MakeSynthPicture(known[k].kind, width, height, 100 + i));
        size_t bound = 0, written = 0;
        tesmora_encode_bound(p.width, p.height, &bound);
        std::vector<uint8_t> file(bound);
        if (tesmora_encode(p.pixels.data(), p.pixels.size(), p.width, p.height, 0, p.palette.data(), file.data(),
                           file.size(), &written) != TESMORA_OK)
            return 1;
        const std::string path = std::string(dir) + "/" + std::to_string(i) + "-" + known[k].name + ".grp";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(file.data(), 1, written, f) != written || std::fclose(f) != 0) return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if ((argc == 6 || argc == 7) && std::string(argv[1]) == "--write")
        return WriteGrps(argv[2], std::atoi(argv[3]), static_cast<uint32_t>(std::atoi(argv[4])),
                         static_cast<uint32_t>(std::atoi(argv[5])), argc == 7 ? argv[6] : "anime,photo,random,flat");
    const uint32_t width = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[1])) : 1024;
    const uint32_t height = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 768;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 7;
    const struct {
        const char* name;
        SynthKind kind;
    } kinds[] = {{"anime", SynthKind::kAnime}, {"photo", SynthKind::kPhoto}, {"random", SynthKind::kRandom},
                 {"flat", SynthKind::kFlat}};
    // zlib's levels and strategies through libpng (the writer before), then
    // libdeflate's levels through ours, then the tool's choice with each.
    enum Writer { kLibpng, kDeflate, kChoiceBefore, kChoice };
    struct Setting {
        std::string name;
        Writer writer;
        int level, strategy;
    };
    std::vector<Setting> settings = {{"before", kChoiceBefore, -1, 0}};
    for (int level = 1; level <= 9; ++level)
        settings.push_back({"zlib " + std::to_string(level), kLibpng, level, Z_DEFAULT_STRATEGY});
    settings.push_back({"zlib 6 rle", kLibpng, 6, Z_RLE});
    // strategy: the rows' filter, -1 the one JudgeFilters picks.
    for (int level = 0; level <= 12; ++level) settings.push_back({"ldf " + std::to_string(level), kDeflate, level, 0});
    for (int level = 1; level <= 12; ++level)
        settings.push_back({"ldf " + std::to_string(level) + " filt", kDeflate, level, -1});
    settings.push_back({"default", kChoice, -1, 0});
    std::vector<double> totalMs(settings.size()), totalBytes(settings.size());
    std::printf("%ux%u, median of %d runs; size and time relative to the tool's choice on libpng (before)\n", width,
                height, runs);
    std::printf("%-7s %-13s %10s %7s %9s %7s\n", "kind", "setting", "bytes", "size", "ms", "time");
    for (const auto& k : kinds) {
        const IndexedPicture picture = SynthAs<IndexedPicture>(MakeSynthPicture(k.kind, width, height, 7));
        const double ratio = GrpRatio(picture);
        const PngCompression choice = ChoosePngCompression(-1, ratio);
        double baseMs = 0, baseBytes = 0;
        for (size_t s = 0; s < settings.size(); ++s) {
            const Setting& set = settings[s];
            std::vector<double> times;
            std::vector<uint8_t> file;
            for (int r = -1; r < runs; ++r) {  // run -1 warms up
                const auto t0 = std::chrono::steady_clock::now();
                bool ok = false;
                switch (set.writer) {
                    case kLibpng: ok = EncodePngLibpng(picture, &file, PngCompression{set.level, set.strategy}); break;
                    case kDeflate: {
                        const PngFilter f = set.strategy < 0 ? JudgeFilters(picture).filter
                                                             : static_cast<PngFilter>(set.strategy);
                        ok = EncodePngDeflate(picture, &file, {set.level, f});
                        break;
                    }
                    case kChoiceBefore: ok = EncodePngLibpng(picture, &file, choice); break;
                    case kChoice: ok = EncodePng(picture, &file, choice); break;
                }
                if (!ok) return 1;
                if (r >= 0) times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            }
            std::sort(times.begin(), times.end());
            const double ms = times[times.size() / 2], bytes = static_cast<double>(file.size());
            LoadedImage back;
            std::string why;
            if (!DecodePng(file.data(), file.size(), &back, &why) || !back.isIndexed ||
                back.indexed.pixels != picture.pixels) {
                std::fprintf(stderr, "%s: the PNG does not read back: %s\n", set.name.c_str(), why.c_str());
                return 1;
            }
            if (s == 0) baseMs = ms, baseBytes = bytes;
            totalMs[s] += ms;
            totalBytes[s] += bytes;
            std::string name = set.name;
            if (set.writer == kChoiceBefore)
                name += " (" + std::to_string(choice.level) + (choice.strategy == Z_RLE ? " rle)" : ")");
            if (set.writer == kChoice) {
                const DeflateChoice d = ChooseDeflate(picture, choice);
                name += " (ldf " + std::to_string(d.level) + " f" + std::to_string(static_cast<int>(d.filter)) + ")";
            }
            std::printf("%-7s %-13s %10.0f %7.3f %9.2f %7.3f\n", k.name, name.c_str(), bytes, bytes / baseBytes, ms,
                        ms / baseMs);
        }
        std::printf("        (GRP ratio %.3f)\n", ratio);
    }
    for (size_t s = 0; s < settings.size(); ++s)
        std::printf("%-7s %-13s %10.0f %7.3f %9.2f %7.3f\n", "all", settings[s].name.c_str(), totalBytes[s],
                    totalBytes[s] / totalBytes[0], totalMs[s], totalMs[s] / totalMs[0]);
    return 0;
}
