#include "batch.h"
#include "bmp.h"
#include "commands.h"
#include "job_io.h"
#include "grp_file.h"
#include "plan.h"
#include "png_file.h"
#include "quantise.h"

namespace {

bool LoadPicture(const std::vector<uint8_t>& bytes, bool dither, IndexedPicture* picture_ret,
                 std::string* why_ret) {
    LoadedImage image;
    bool ok;
    if (LooksLikePng(bytes.data(), bytes.size())) {
        ok = DecodePng(bytes.data(), bytes.size(), &image, why_ret);
    } else if (LooksLikeBmp(bytes.data(), bytes.size())) {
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
    if (QuantisePicture(image.truecolor, dither, picture_ret, why_ret)) return true;
    *why_ret = std::string(image.kind) + ": " + *why_ret;
    return false;
}

JobResult PackOne(const Options& o, const Job& job) {
    JobResult skipped;
    if (SkipsExisting(job, o.force, &skipped)) return skipped;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadJobInput(job, &bytes, &why)) return {JobStatus::kFailed, job.inputName + ": " + why, ""};
    IndexedPicture picture;
    if (!LoadPicture(bytes, o.dither, &picture, &why)) return {JobStatus::kFailed, job.inputName + ": " + why, ""};
    std::vector<uint8_t> file;
    if (!EncodeGrp(picture, &file, &why)) return {JobStatus::kFailed, job.inputName + ": " + why, ""};
    const JobResult done{JobStatus::kDone, "", job.inputName + " -> " + job.outputName};
    return DeliverOutput(job, file, o.force, done);
}

}  // namespace

int RunPack(const Options& o) {
    PlanRules rules{"pack", {".png", ".bmp"}, {".grp"}, true};
    Plan plan;
    int status = kExitOk;
    if (!MakePlan(o, rules, &plan, &status)) return status;
    BatchOptions batch;
    batch.threads = o.threads ? o.threads : DefaultThreads();
    batch.verbosity = o.verbosity;
    batch.doneWord = "packed";
    return RunBatch(InputNames(plan.jobs), batch,
                    [&](size_t i) { return PackOne(o, plan.jobs[i]); });
}
