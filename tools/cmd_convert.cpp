#include <cstdio>
#include <filesystem>

#include "tools/batch.h"
#include "tools/bmp.h"
#include "tools/commands.h"
#include "tools/files.h"
#include "tools/grp_module.h"
#include "tools/options.h"
#include "tools/png_file.h"

namespace {

const char kHelp[] =
    "usage: tesmora convert FILE.grp|DIR... [-o OUT] [--format png|bmp] [-f] [-j N]\n"
    "\n"
    "Converts GRP images to PNG (palettised, all 256 colours) or 8-bit BMP, reading\n"
    "them through the plug-in exactly as a viewer does. A folder is searched, with\n"
    "its subfolders, for *.grp in any case; into OUT its files go under the same\n"
    "subfolders.\n"
    "\n"
    "  -o, --output OUT   the output file for one input, or an existing directory\n"
    "                     (default: beside each input, with the new extension)\n"
    "  --format png|bmp   output format (default png, or bmp when OUT ends in .bmp)\n"
    "  -f, --force        replace outputs that exist (they are skipped otherwise)\n"
    "  -j, --jobs N       files converted at once (default: one per processor)\n"
    "  -h, --help         this text\n"
    "\n"
    "Prints one line for each file skipped or failed and a summary line; the exit\n"
    "status is 1 when any file failed, 2 for a wrong command line, else 0.\n";

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(std::filesystem::u8path(a), std::filesystem::u8path(b), ec);
}

}  // namespace

int RunConvert(int argc, char** argv) {
    Options o;
    OptionSet accepted;
    accepted.format = true;
    if (!ParseOptions("convert", argc, argv, accepted, &o)) return kExitUsage;
    if (o.help) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // Folders given on the command line stand for the GRP files below them.
    std::vector<FoundFile> jobs;
    bool walked = false;
    for (const std::string& in : o.inputs) {
        if (!IsDirectory(in)) {
            jobs.push_back({in, ""});
            continue;
        }
        std::vector<FoundFile> found;
        std::string why;
        if (!FindGrpFiles(in, &found, &why)) {
            std::fprintf(stderr, "%s: %s\n", in.c_str(), why.c_str());
            return kExitFailed;
        }
        jobs.insert(jobs.end(), found.begin(), found.end());
        walked = true;
    }
    if (walked && !o.output.empty() && !IsDirectory(o.output)) {
        std::fprintf(stderr, "tesmora convert: -o must name an existing directory when a folder is converted\n");
        return kExitUsage;
    }
    std::string format = o.format;
    if (format.empty()) {
        const std::string ext = std::filesystem::u8path(o.output).extension().u8string();
        format = jobs.size() == 1 && !walked && (ext == ".bmp" || ext == ".BMP") && !IsDirectory(o.output) ? "bmp" : "png";
    }
    const char* extension = format == "bmp" ? ".bmp" : ".png";

    BatchOptions batch;
    batch.threads = o.threads ? o.threads : DefaultThreads();
    batch.doneWord = "converted";
    return RunBatch(jobs.size(), batch, [&](size_t i) -> JobResult {
        const std::string& in = jobs[i].path;
        const std::string out = OutputPathFor(o, in, extension, jobs[i].subdir);
        if (SameFile(in, out)) return {JobStatus::kFailed, in + ": the output would replace the input"};
        if (!o.force && PathExists(out))
            return {JobStatus::kSkipped, in + ": skipped, " + out + " exists (--force replaces it)"};
        std::vector<uint8_t> bytes;
        std::string why;
        if (!ReadWholeFile(in, &bytes, &why)) return {JobStatus::kFailed, in + ": " + why};
        IndexedPicture picture;
        if (!DecodeGrpFile(in.c_str(), bytes.data(), bytes.size(), &picture, &why))
            return {JobStatus::kFailed, in + ": " + why};
        std::vector<uint8_t> file;
        const bool encoded = format == "bmp" ? EncodeBmp(picture, &file) : EncodePng(picture, &file);
        if (!encoded) return {JobStatus::kFailed, in + ": cannot encode the picture as " + format};
        size_t produced;
        uint32_t expected;
        std::string warning;
        if (FindShortStream(bytes.data(), bytes.size(), &produced, &expected))
            warning = in + ": warning: the stream ends after " + std::to_string(produced) + " of " +
                      std::to_string(expected) + " bytes; the rest of the picture is palette index 0";
        if (!jobs[i].subdir.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::u8path(out).parent_path(), ec);
        }
        switch (WriteFileAtomically(out, file.data(), file.size(), o.force, &why)) {
            case WriteOutcome::kWritten: return {JobStatus::kDone, warning};
            case WriteOutcome::kExists:
                return {JobStatus::kSkipped, in + ": skipped, " + out + " exists (--force replaces it)"};
            case WriteOutcome::kFailed: break;
        }
        return {JobStatus::kFailed, in + ": " + why};
    });
}
