// Writes the files the page is tested on into a folder:
//   cases/NN.grp and cases.json  every standard case, with the library's verdict
//   large.grp                    a 4096 x 4096 drawing, for the decode time
//   folder/NNNN.grp              1000 small drawings, for the thumbnail grid
// or, with --bench, only the pictures bench/web/ times: KIND-WxH.grp for
// anime, photo and random at 640 x 480 and 4096 x 4096.
#include <cstdio>
#include <string>
#include <vector>

#include "tesmora/tesmora.h"
#include "testing/grp_fixtures.h"
#include "testing/synth.h"

namespace {

// Creates no folders, so the target folder must exist. The file is closed before ok is looked at,
// so a short write does not leave it open, and a failed close counts as a failed write because
// buffered bytes may be lost there.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Escapes just quotes and backslashes, so the text must have no control characters for the result
// to be valid JSON.
std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Sizes the buffer for the worst case, encodes into it, then cuts it to the bytes written. The
// caller's vector can be reused, since its old content is overwritten; after a failure its content
// is not a usable file.
bool Encode(const SynthPicture& p, std::vector<uint8_t>* file) {
    size_t bound = 0;
    if (tesmora_encode_bound(p.width, p.height, &bound) != TESMORA_OK) return false;
    file->resize(bound);
    size_t written = 0;
    if (tesmora_encode(p.pixels.data(), p.pixels.size(), p.width, p.height, 0, p.palette.data(), file->data(),
                       file->size(), &written) != TESMORA_OK)
        return false;
    file->resize(written);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Needs exactly three arguments; "--bench" without a folder is taken below as the name of an
    // output folder.
    if (argc == 3 && std::string(argv[1]) == "--bench") {
        const std::string dir = argv[2];
        const struct { SynthKind kind; const char* name; } kinds[] = {
            {SynthKind::kAnime, "anime"}, {SynthKind::kPhoto, "photo"}, {SynthKind::kRandom, "random"}};
        const uint32_t sizes[][2] = {{640, 480}, {4096, 4096}};
        for (const auto& k : kinds) {
            for (const auto& size : sizes) {
                std::vector<uint8_t> grp;
                const std::string file = dir + "/" + k.name + "-" + std::to_string(size[0]) + "x" +
                                         std::to_string(size[1]) + ".grp";
                // Three kinds at two sizes make six files. The || keeps a failed encode from being
                // written, and the first failure ends the run with files already written left in
                // place.
                if (!Encode(MakeSynthPicture(k.kind, size[0], size[1], 7), &grp) || !WriteFile(file, grp)) {
                    std::fprintf(stderr, "tesmora_web_fixtures: cannot make %s\n", file.c_str());
                    return 1;
                }
            }
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: tesmora_web_fixtures OUTDIR (with cases/ and folder/ in it)\n"
                             "       tesmora_web_fixtures --bench OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The manifest is built up in memory and written after the last case file, so a run that stops
    // in this loop writes no new cases.json.
    std::string manifest = "[\n";
    const std::vector<fixtures::FileCase> cases = fixtures::StandardCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const fixtures::FileCase& c = cases[i];
        char file[32];
        std::snprintf(file, sizeof file, "%02zu.grp", i);
        // The bytes go out as the case holds them, without passing through Encode, so that the
        // file matches the status recorded for it.
        if (!WriteFile(dir + "/cases/" + file, c.bytes)) {
            std::fprintf(stderr, "tesmora_web_fixtures: cannot write %s/cases/%s\n", dir.c_str(), file);
            return 1;
        }
        // The separator comes before each entry but the first, which avoids a trailing comma that
        // JSON would reject. The file name is relative to cases/.
        manifest += std::string(i ? ",\n" : "") + "  {\"file\": " + JsonString(file) + ", \"name\": " +
                    JsonString(c.name) + ", \"status\": " + std::to_string(c.status) +
                    ", \"complete\": " + (c.complete ? "true" : "false") + "}";
    }
    manifest += "\n]\n";
    if (!WriteFile(dir + "/cases.json", std::vector<uint8_t>(manifest.begin(), manifest.end()))) return 1;

    std::vector<uint8_t> grp;
    if (!Encode(MakeSynthPicture(SynthKind::kAnime, 4096, 4096, 7), &grp) || !WriteFile(dir + "/large.grp", grp)) {
        std::fprintf(stderr, "tesmora_web_fixtures: cannot make large.grp\n");
        return 1;
    }
    for (uint32_t i = 0; i < 1000; ++i) {
        // Every third drawing is a photo, which makes 334 of the 1000.
        const SynthKind kind = i % 3 == 0 ? SynthKind::kPhoto : SynthKind::kAnime;
        char file[32];
        std::snprintf(file, sizeof file, "/folder/%04u.grp", i);
        // Widths run from 96 to 159 and heights from 64 to 111. Drawing 100 is 132 x 68, from 96 +
        // 36 and 64 + 4. The pair of sizes repeats every 192 drawings, while the last argument
        // differs for each one.
        if (!Encode(MakeSynthPicture(kind, 96 + i % 64, 64 + i % 48, i), &grp) || !WriteFile(dir + file, grp)) {
            std::fprintf(stderr, "tesmora_web_fixtures: cannot make %s\n", file);
            return 1;
        }
    }
    return 0;
}
