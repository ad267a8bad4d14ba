#include "gimp/tests/fixtures.h"

#include <cstdio>
#include <fstream>

#include "gimp/tests/png_io.h"
#include "tesmora/tesmora.h"
#include "testing/grp_fixtures.h"
#include "testing/hostile.h"
#include "testing/synth.h"

namespace gimptest {

namespace {

// A file name of letters, digits and dashes, numbered to keep the table's order.
std::string FileName(size_t number, const std::string& caseName) {
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "%02zu-", number);
    std::string name = prefix;
    for (char c : caseName) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // A run of other characters becomes one dash, and the prefix's dash absorbs one at the
        // start: case 3, "cut (header)", gives "03-cut-header".
        if (keep)
            name += c;
        else if (name.back() != '-')
            name += '-';
    }
    if (name.back() == '-') name.pop_back();
    return name;
}

bool WriteFile(const std::string& path, const Bytes& bytes, std::string* why) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) *why = "cannot write " + path;
    return static_cast<bool>(out);
}

// The limits the plug-in judges by, with the test profile's gimprc: GIMP's
// largest side (GIMP_MAX_IMAGE_SIZE) and its maximum new image size, 128 MiB.
constexpr uint64_t kGimpMaxSide = 524288;
constexpr uint64_t kGimpMaxImageBytes = uint64_t{128} << 20;

tesmora_status Judge(const Bytes& bytes, tesmora_info* info) {
    tesmora_options options{};
    options.struct_size = sizeof options;
    options.max_width = options.max_height = kGimpMaxSide;
    options.max_pixels = options.max_output_bytes = kGimpMaxImageBytes;
    *info = tesmora_info{};
    info->struct_size = sizeof *info;
    return tesmora_read_info(bytes.data(), bytes.size(), &options, info);
}

std::string Explain(const Bytes& bytes) {
    tesmora_info info;
    const tesmora_status status = Judge(bytes, &info);
    char text[256];
    tesmora_explain(status, &info, nullptr, text, sizeof text);
    return text;
}

// What the plug-in says of a file it does not load: GIMP's own words for its
// maximum new image size, else the library's sentence; "loads" for one it takes.
std::string Verdict(const std::string& base, const std::string& file, const Bytes& bytes) {
    tesmora_info info;
    const tesmora_status status = Judge(bytes, &info);
    if (status == TESMORA_OK && !(info.flags & TESMORA_INFO_EMPTY)) return "loads\t" + base + "\t\n";
    if (status == TESMORA_ERR_LIMIT && (info.limit == TESMORA_LIMIT_PIXELS || info.limit == TESMORA_LIMIT_OUTPUT_BYTES))
        return "limit\t" + base + "\t" + file + ": a " + std::to_string(info.width) + " x " +
               std::to_string(info.height) + " picture takes\n";
    return "declined\t" + base + "\t" + file + ": " + Explain(bytes) + "\n";
}

bool Encode(const SynthPicture& picture, Bytes* file, std::string* why) {
    size_t bound = 0;
    if (tesmora_encode_bound(picture.width, picture.height, &bound) != TESMORA_OK) return false;
    // Room for the worst case; the resize at the end cuts the buffer to the bytes written, so a
    // Bytes reused between pictures keeps no tail of the last one.
    file->resize(bound);
    size_t written = 0;
    const tesmora_status status =
        tesmora_encode(picture.pixels.data(), picture.pixels.size(), picture.width, picture.height, 0,
                       picture.palette.data(), file->data(), file->size(), &written);
    if (status != TESMORA_OK) {
        *why = tesmora_status_text(status);
        return false;
    }
    file->resize(written);
    return true;
}

Picture AsPng(const SynthPicture& p) {
    Picture png;
    png.width = p.width;
    png.height = p.height;
    png.indexed = true;
    png.palette = p.palette;
    png.pixels = p.pixels;
    return png;
}

// Pictures whose colours GIMP's conversion to indexed keeps exactly: fewer than 256.
Picture Colours(uint32_t width, uint32_t height, int channels) {
    Picture p;
    p.width = width;
    p.height = height;
    p.channels = channels;
    p.pixels.resize(size_t{width} * height * channels);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* px = &p.pixels[(size_t{y} * width + x) * channels];
            // Twelve bands, shifted by three every three rows. At x = 10, y = 7 the band is 2 + 6
            // = 8, giving 165, 119, 40. Three channels make at most 12 colours for each five rows,
            // so 72 at 40 x 30; grey makes at most 12.
            const uint8_t band = static_cast<uint8_t>((x / 4 + 3 * (y / 3)) % 12);
            px[0] = static_cast<uint8_t>(20 * band + 5);
            if (channels == 3) {
                px[1] = static_cast<uint8_t>(255 - 17 * band);
                px[2] = static_cast<uint8_t>((y / 5) * 40);
            }
        }
    return p;
}

// One Script-Fu string: the names we make need no escapes.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

bool WriteFixtures(const std::string& dir, std::string* why) {
    std::ofstream scm(dir + "/cases.scm");
    std::ofstream expected(dir + "/expected.txt");
    std::ofstream messages(dir + "/messages.tsv");
    std::string pictures, declined, hostileNames;

    auto picture = [&](const std::string& base, const Bytes& bytes) {
        tesmora_info info{};
        info.struct_size = sizeof info;
        tesmora_read_info(bytes.data(), bytes.size(), nullptr, &info);
        pictures += " " + Quoted(base);
        expected << "picture " << base << " type 2 colors 256 layers 1 name " << base << ".grp size "
                 << info.width << "x" << info.height << "\n";
        if (!info.complete) messages << "cut\t" << base << "\t" << base << ".grp: " << Explain(bytes) << "\n";
        return WriteFile(dir + "/" + base + ".grp", bytes, why);
    };

    const std::vector<fixtures::FileCase> cases = fixtures::StandardCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const fixtures::FileCase& c = cases[i];
        const std::string base = FileName(i, c.name);
        if (c.status == TESMORA_OK) {
            if (!picture(base, c.bytes)) return false;
        } else {
            declined += " " + Quoted(base);
            messages << Verdict(base, base + ".grp", c.bytes);
            if (!WriteFile(dir + "/" + base + ".grp", c.bytes, why)) return false;
        }
    }

    // A picture the library takes but GIMP cannot hold: refused with the sizes, before any allocation.
    {
        const Bytes bytes = fixtures::PackAsLiterals(fixtures::MakeGrpImage(0, 5));
        declined += " " + Quoted("zero-width");
        messages << "declined\tzero-width\tzero-width.grp: a 0 x 5 picture has no pixels, and a GIMP image has at "
                    "least one\n";
        if (!WriteFile(dir + "/zero-width.grp", bytes, why)) return false;
    }

    // The hostile-size table: tiny files declaring huge pictures, refused with the numbers, or,
    // when GIMP can hold the picture, loaded at what their streams give.
    for (const HostileFile& f : HostileGrpFiles()) {
        const std::string base = f.name.substr(0, f.name.size() - 4);
        declined += " " + Quoted(base);
        messages << Verdict(base, f.name, f.bytes);
        hostileNames += " " + Quoted(base);
        if (!WriteFile(dir + "/" + f.name, f.bytes, why)) return false;
    }

    // Pictures as our compressor packs them, with matches and not only literals.
    Bytes file;
    const SynthPicture anime = MakeSynthPicture(SynthKind::kAnime, 317, 203, 7);
    const SynthPicture photo = MakeSynthPicture(SynthKind::kPhoto, 128, 96, 8);
    if (!Encode(anime, &file, why) || !picture("anime-317x203", file)) return false;
    if (!Encode(photo, &file, why) || !picture("photo-128x96", file)) return false;

    // Palettised PNGs to export as GRP: a short colormap and a full one.
    SynthPicture sixteen = MakeSynthPicture(SynthKind::kAnime, 37, 23, 9);
    for (uint8_t& index : sixteen.pixels) index %= 16;
    sixteen.palette.resize(16 * 3);
    if (!WritePng(dir + "/palette16.png", AsPng(sixteen), why)) return false;
    if (!WritePng(dir + "/palette256.png", AsPng(MakeSynthPicture(SynthKind::kPhoto, 64, 48, 10)), why))
        return false;
    if (!WritePng(dir + "/truecolor.png", Colours(40, 30, 3), why)) return false;
    if (!WritePng(dir + "/grey.png", Colours(33, 21, 1), why)) return false;
    // 300 colours: refused with the count until GIMP's own conversion picks a palette.
    Picture many = Colours(30, 10, 3);
    for (size_t i = 0; i < 300; ++i) {
        many.pixels[3 * i] = static_cast<uint8_t>(i);
        many.pixels[3 * i + 1] = static_cast<uint8_t>(i >> 8);
        many.pixels[3 * i + 2] = 7;
    }
    if (!WritePng(dir + "/many-colours.png", many, why)) return false;

    // The same 4096 x 4096 picture as GRP and PNG, to time the two loads, and a
    // tiny one for what a load costs whatever the picture (the plug-in's start).
    const SynthPicture big = MakeSynthPicture(SynthKind::kAnime, 4096, 4096, 11);
    if (!Encode(big, &file, why) || !WriteFile(dir + "/big.grp", file, why)) return false;
    if (!WritePng(dir + "/big.png", AsPng(big), why)) return false;
    const SynthPicture tiny = MakeSynthPicture(SynthKind::kAnime, 8, 8, 12);
    if (!Encode(tiny, &file, why) || !WriteFile(dir + "/tiny.grp", file, why)) return false;
    if (!WritePng(dir + "/tiny.png", AsPng(tiny), why)) return false;

    scm << "(define grp-pictures '(" << pictures << "))\n";
    scm << "(define grp-declined '(" << declined << "))\n";
    scm << "(define grp-hostile '(" << hostileNames << "))\n";
    if (!scm || !expected || !messages) {
        *why = "cannot write the lists in " + dir;
        return false;
    }
    return true;
}

}  // namespace gimptest
