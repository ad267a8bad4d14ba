// Writes the pictures the desktop loaders are tried on into a folder: every
// standard case, a picture from our own compressor, a large cut one and one
// without pixels, each as NN-name.grp, and cases.tsv naming them with the
// library's verdict:
//   file <TAB> status <TAB> complete <TAB> case name
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "tesmora/tesmora.h"
#include "testing/grp_fixtures.h"

namespace {

using fixtures::Bytes;

struct Written {
    std::string name;
    Bytes bytes;
    int status;
    bool complete;
};

std::string FileName(size_t index, const std::string& name) {
    std::string out = (index < 10 ? "0" : "") + std::to_string(index) + "-";
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        out += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '-';
    }
    return out + ".grp";
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Smooth bands and flat runs, so the compressor uses matches as well as literals.
bool Encoded(uint32_t width, uint32_t height, Written* out) {
    Bytes indices(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            indices[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>(((x / 5) + (y / 3)) % 64 + (x > width / 2 ? 128 : 0));
    const Bytes palette = fixtures::TestPalette();
    size_t bound = 0;
    if (tesmora_encode_bound(width, height, &bound) != TESMORA_OK) return false;
    out->bytes.resize(bound);
    size_t written = 0;
    if (tesmora_encode(indices.data(), indices.size(), width, height, 0, palette.data(), out->bytes.data(),
                       bound, &written) != TESMORA_OK)
        return false;
    out->bytes.resize(written);
    out->name = "encoded 300x200";
    out->status = TESMORA_OK;
    out->complete = true;
    return true;
}

// A whole head declaring 4000 x 3000 and no pixel at all: a viewer shows
// palette entry 0 everywhere.
Written LargeCut() {
    const uint32_t width = 4000, height = 3000;
    Bytes head = fixtures::MakeGrpImage(width, height, fixtures::TestPalette(), {});
    Bytes file = fixtures::MakeSzdd(TESMORA_HEAD_BYTES + width * height,
                                    fixtures::StoreAsLiterals(head.data(), head.size()));
    return {"4000x3000 cut after the head", file, TESMORA_OK, false};
}

// A whole head of a picture 0 pixels wide: the library accepts it, but no
// program can show it.
Written NoPixels() {
    return {"0 x 5 without pixels", fixtures::PackAsLiterals(fixtures::MakeGrpImage(0, 5)), TESMORA_OK, true};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tesmora_desktop_fixtures DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<Written> all;
    for (const fixtures::FileCase& c : fixtures::StandardCases())
        all.push_back({c.name, c.bytes, c.status, c.complete});
    Written encoded;
    if (!Encoded(300, 200, &encoded)) {
        std::fprintf(stderr, "tesmora_desktop_fixtures: the encoder refused the picture\n");
        return 1;
    }
    all.push_back(encoded);
    all.push_back(LargeCut());
    all.push_back(NoPixels());

    FILE* manifest = std::fopen((dir + "/cases.tsv").c_str(), "w");
    if (manifest == nullptr) {
        std::fprintf(stderr, "tesmora_desktop_fixtures: cannot write %s/cases.tsv\n", dir.c_str());
        return 1;
    }
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string file = FileName(i, all[i].name);
        if (!WriteFile(dir + "/" + file, all[i].bytes)) {
            std::fprintf(stderr, "tesmora_desktop_fixtures: cannot write %s/%s\n", dir.c_str(), file.c_str());
            return 1;
        }
        std::fprintf(manifest, "%s\t%d\t%d\t%s\n", file.c_str(), all[i].status, all[i].complete ? 1 : 0,
                     all[i].name.c_str());
    }
    return std::fclose(manifest) == 0 ? 0 : 1;
}
