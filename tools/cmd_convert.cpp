#include "batch.h"
#include "bmp.h"
#include "commands.h"
#include "job_io.h"
#include "grp_file.h"
#include "plan.h"
#include "png_file.h"
#include "text.h"

namespace {

JobResult ConvertOne(const Options& o, const std::string& format, const Job& job) {
    JobResult skipped;
    if (SkipsExisting(job, o.force, &skipped)) return skipped;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadJobInput(job, &bytes, &why)) return {JobStatus::kFailed, job.inputName + ": " + why, ""};
    IndexedPicture picture;
    const GrpVerdict v = DecodeGrp(bytes, &picture);
    if (!v.IsPicture()) return {JobStatus::kFailed, job.inputName + ": " + DisplayText(v.words), ""};
    const std::string cut = job.inputName + ": " + (o.strict ? "" : "warning: ") + v.words;
    if (v.IsCut() && o.strict) return {JobStatus::kFailed, cut + " (--strict: not written)", ""};

    std::vector<uint8_t> file;
    const bool encoded = format == "bmp" ? EncodeBmp(picture, &file) : EncodePng(picture, &file);
    if (!encoded) return {JobStatus::kFailed, job.inputName + ": cannot encode the picture as " + format, ""};
    JobResult done{JobStatus::kDone, "", job.inputName + " -> " + job.outputName};
    if (v.IsCut()) done = {JobStatus::kWarned, cut + "; the rest of the picture is palette index 0", done.done};
    return DeliverOutput(job, file, o.force, done);
}

}  // namespace

int RunConvert(const Options& o) {
    PlanRules rules{"convert", {".grp"}, {".png", ".bmp"}, true};
    Plan plan;
    int status = kExitOk;
    if (!MakePlan(o, rules, &plan, &status)) return status;
    BatchOptions batch;
    batch.threads = o.threads ? o.threads : DefaultThreads();
    batch.verbosity = o.verbosity;
    batch.doneWord = "converted";
    return RunBatch(InputNames(plan.jobs), batch,
                    [&](size_t i) { return ConvertOne(o, plan.format, plan.jobs[i]); });
}
