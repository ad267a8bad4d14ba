#include <cstdio>

#include "tools/batch.h"
#include "tools/bmp.h"
#include "tools/commands.h"
#include "tools/files.h"
#include "encode/grp_write.h"
#include "tools/options.h"
#include "tools/png_file.h"
#include "tools/quantise.h"
#include "encode/szdd_write.h"

namespace {

const char kHelp[] =
    "usage: tesmora pack IMAGE... [-o OUT] [--dither] [-f] [-j N]\n"
    "\n"
    "Makes GRP images (SZDD-compressed) from pictures. A palettised PNG or an\n"
    "8-bit BMP keeps its indices and palette exactly; a truecolor picture is\n"
    "quantised to 256 colours (alpha is dropped).\n"
    "\n"
    "  -o, --output OUT   the output file for one input, or an existing directory\n"
    "                     (default: beside each input, as NAME.grp)\n"
    "  --dither           dither when quantising truecolor pictures\n"
    "  -f, --force        replace outputs that exist (they are skipped otherwise)\n"
    "  -j, --jobs N       files packed at once (default: one per processor)\n"
    "  -h, --help         this text\n";

bool LoadPicture(const std::vector<uint8_t>& bytes, bool dither, IndexedPicture* picture_ret, std::string* why_ret) {
    LoadedImage image;
    bool ok;
    if (LooksLikePng(bytes.data(), bytes.size())) {
        ok = DecodePng(bytes.data(), bytes.size(), &image, why_ret);
    } else if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        ok = DecodeBmp(bytes.data(), bytes.size(), &image, why_ret);
    } else {
        *why_ret = "not a PNG or BMP picture";
        return false;
    }
    if (!ok) return false;
    if (image.isIndexed) {
        *picture_ret = std::move(image.indexed);
        return true;
    }
    return QuantisePicture(image.truecolor, dither, picture_ret, why_ret);
}

}  // namespace

int RunPack(int argc, char** argv) {
    Options o;
    OptionSet accepted;
    accepted.dither = true;
    if (!ParseOptions("pack", argc, argv, accepted, &o)) return kExitUsage;
    if (o.help) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    BatchOptions batch;
    batch.threads = o.threads ? o.threads : DefaultThreads();
    batch.doneWord = "packed";
    return RunBatch(o.inputs.size(), batch, [&](size_t i) -> JobResult {
        const std::string& in = o.inputs[i];
        const std::string out = OutputPathFor(o, in, ".grp");
        if (!o.force && PathExists(out))
            return {JobStatus::kSkipped, in + ": skipped, " + out + " exists (--force replaces it)"};
        std::vector<uint8_t> bytes;
        std::string why;
        if (!ReadWholeFile(in, &bytes, &why)) return {JobStatus::kFailed, in + ": " + why};
        IndexedPicture picture;
        if (!LoadPicture(bytes, o.dither, &picture, &why)) return {JobStatus::kFailed, in + ": " + why};
        std::vector<uint8_t> image, container;
        if (!WriteGrpImage(picture.palette.data(), picture.width, picture.height, picture.pixels.data(),
                           picture.pixels.size(), &image))
            return {JobStatus::kFailed, in + ": too large for a GRP image"};
        if (!WriteSzddContainer(image.data(), image.size(), &container))
            return {JobStatus::kFailed, in + ": out of memory while compressing"};
        switch (WriteFileAtomically(out, container.data(), container.size(), o.force, &why)) {
            case WriteOutcome::kWritten: return {};
            case WriteOutcome::kExists:
                return {JobStatus::kSkipped, in + ": skipped, " + out + " exists (--force replaces it)"};
            case WriteOutcome::kFailed: break;
        }
        return {JobStatus::kFailed, in + ": " + why};
    });
}
