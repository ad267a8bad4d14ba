// What the C library itself makes of GRP files, for the Python tests to
// compare against, and the pictures and timings of the Python benchmark.
//   tesmora_py_reference cases DIR [FILE...]      the standard cases and FILEs, decoded in every format
//   tesmora_py_reference synth KIND W H SEED OUT   a drawn picture (anime, photo, random, flat) as GRP
//   tesmora_py_reference time FILE FORMAT REPEATS  best seconds of a decode (p, rgb, rgba)
//   tesmora_py_reference head-only W H OUT         a W x H picture whose stream ends after its head
//   tesmora_py_reference status-names              tesmora_status_name of every status, one a line
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tesmora/tesmora.h"
#include "testing/grp_fixtures.h"
#include "testing/synth.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Format {
    const char* name;
    tesmora_format format;
};
constexpr Format kFormats[] = {{"p", TESMORA_FORMAT_INDEX8}, {"rgb", TESMORA_FORMAT_RGB8}, {"rgba", TESMORA_FORMAT_RGBA8}};

bool ReadFile(const std::string& path, Bytes* bytes_ret) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    bytes_ret->clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes_ret->insert(bytes_ret->end(), chunk, chunk + n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t length) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(data, 1, length, f) == length;
    return std::fclose(f) == 0 && ok;
}

std::string Explain(tesmora_status status, const tesmora_info& info) {
    char text[512];
    tesmora_explain(status, &info, nullptr, text, sizeof text);
    return text;
}

// One manifest line a case: index, status, width, height, complete, name, explanation;
// for a picture, INDEX.pal, INDEX.p, INDEX.rgb and INDEX.rgba beside INDEX.grp.
bool DumpCase(const std::string& dir, size_t index, const std::string& name, const Bytes& bytes, std::FILE* manifest) {
    const std::string base = dir + "/" + std::to_string(index);
    if (!WriteFile(base + ".grp", bytes.data(), bytes.size())) return false;
    tesmora_info info{};
    info.struct_size = sizeof info;
    const tesmora_status status = tesmora_read_info(bytes.data(), bytes.size(), nullptr, &info);
    if (status == TESMORA_OK) {
        if (!WriteFile(base + ".pal", info.palette, sizeof info.palette)) return false;
        for (const Format& f : kFormats) {
            size_t size = 0;
            if (tesmora_decoded_size(&info, f.format, 0, &size) != TESMORA_OK) return false;
            Bytes out(size);
            if (tesmora_decode(bytes.data(), bytes.size(), nullptr, f.format, 0, 0, out.data(), out.size(), nullptr) != TESMORA_OK ||
                !WriteFile(base + "." + f.name, out.data(), out.size()))
                return false;
        }
    }
    std::fprintf(manifest, "%zu\t%d\t%lu\t%lu\t%d\t%s\t%s\n", index, static_cast<int>(status),
                 static_cast<unsigned long>(info.width), static_cast<unsigned long>(info.height), info.complete,
                 name.c_str(), Explain(status, info).c_str());
    return true;
}

int Cases(int argc, char** argv) {
    const std::string dir = argv[2];
    std::FILE* manifest = std::fopen((dir + "/manifest.tsv").c_str(), "w");
    if (manifest == nullptr) return 1;
    size_t index = 0;
    bool ok = true;
    for (const fixtures::FileCase& c : fixtures::StandardCases()) ok = ok && DumpCase(dir, index++, c.name, c.bytes, manifest);
    for (int i = 3; i < argc; ++i) {
        Bytes bytes;
        ok = ok && ReadFile(argv[i], &bytes) && DumpCase(dir, index++, argv[i], bytes, manifest);
    }
    ok = std::fclose(manifest) == 0 && ok;
    return ok ? 0 : 1;
}

int Synth(char** argv) {
    const std::string kind = argv[2];
    SynthKind k;
    if (kind == "anime") k = SynthKind::kAnime;
    else if (kind == "photo") k = SynthKind::kPhoto;
    else if (kind == "random") k = SynthKind::kRandom;
    else if (kind == "flat") k = SynthKind::kFlat;
    else return 2;
    const auto width = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const auto height = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
    const SynthPicture p = MakeSynthPicture(k, width, height, static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10)));
    size_t bound;
    if (tesmora_encode_bound(width, height, &bound) != TESMORA_OK) return 1;
    Bytes file(bound);
    size_t written;
    if (tesmora_encode(p.pixels.data(), p.pixels.size(), width, height, 0, p.palette.data(), file.data(), file.size(),
                       &written) != TESMORA_OK)
        return 1;
    return WriteFile(argv[6], file.data(), written) ? 0 : 1;
}

// A few hundred bytes that are a picture of any size: a cut stream, every
// pixel missing, so decoding it takes width x height bytes of memory.
int HeadOnly(char** argv) {
    const auto width = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const auto height = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const Bytes head = fixtures::MakeGrpImage(width, height, fixtures::TestPalette(), {});
    const Bytes file = fixtures::MakeSzdd(static_cast<uint32_t>(head.size() + uint64_t{width} * height),
                                          fixtures::StoreAsLiterals(head.data(), head.size()));
    return WriteFile(argv[4], file.data(), file.size()) ? 0 : 1;
}

// What tesmora.decode does, in C: the size from a decode into no buffer, fresh
// memory, the decode; and the decode alone into a buffer kept between runs.
// Best of REPEATS of each, in seconds.
int Time(char** argv) {
    Bytes bytes;
    if (!ReadFile(argv[2], &bytes)) return 1;
    const Format* format = nullptr;
    for (const Format& f : kFormats)
        if (std::strcmp(f.name, argv[3]) == 0) format = &f;
    const int repeats = std::atoi(argv[4]);
    if (format == nullptr || repeats < 1) return 2;
    using Clock = std::chrono::steady_clock;
    double fresh = 1e9;
    double kept = 1e9;
    tesmora_info info{};
    info.struct_size = sizeof info;
    size_t size = 0;
    if (tesmora_read_info(bytes.data(), bytes.size(), nullptr, &info) != TESMORA_OK ||
        tesmora_decoded_size(&info, format->format, 0, &size) != TESMORA_OK)
        return 1;
    // One loop after the other: alternating two buffers would time the caches, not the decode.
    for (int r = 0; r < repeats; ++r) {
        auto t0 = Clock::now();
        tesmora_info i{};
        i.struct_size = sizeof i;
        size_t n;
        const tesmora_status judged = tesmora_decode(bytes.data(), bytes.size(), nullptr, format->format, 0, 0, nullptr, 0, &i);
        if ((judged != TESMORA_OK && judged != TESMORA_ERR_BUFFER_SIZE) ||
            tesmora_decoded_size(&i, format->format, 0, &n) != TESMORA_OK)
            return 1;
        void* out = std::malloc(n ? n : 1);
        if (out == nullptr ||
            tesmora_decode(bytes.data(), bytes.size(), nullptr, format->format, 0, 0, out, n, nullptr) != TESMORA_OK)
            return 1;
        std::free(out);
        fresh = std::min(fresh, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    Bytes buffer(size);
    for (int r = 0; r < repeats; ++r) {
        auto t0 = Clock::now();
        if (tesmora_decode(bytes.data(), bytes.size(), nullptr, format->format, 0, 0, buffer.data(), size, nullptr) !=
            TESMORA_OK)
            return 1;
        kept = std::min(kept, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::printf("%.6f %.6f\n", fresh, kept);
    return 0;
}

int StatusNames() {
    for (int k = 0; const char* name = tesmora_status_name(static_cast<tesmora_status>(k)); ++k)
        std::printf("%d %s\n", k, name);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "cases" && argc >= 3) return Cases(argc, argv);
    if (command == "synth" && argc == 7) return Synth(argv);
    if (command == "time" && argc == 5) return Time(argv);
    if (command == "head-only" && argc == 5) return HeadOnly(argv);
    if (command == "status-names" && argc == 2) return StatusNames();
    std::fprintf(stderr, "usage: %s cases DIR [FILE...] | synth KIND W H SEED OUT | time FILE p|rgb|rgba REPEATS | head-only W H OUT | status-names\n",
                 argv[0]);
    return 2;
}
