/*
 * Plans GRP-to-PNG/BMP conversions, then runs them as jobs that share one memory budget.
 * RunConvert settles every output name and destination first, then gives RunBatch a callback that
 * calls ConvertOne by job index. ConvertOne goes from cheap to costly: skip test, verdict on the
 * first bytes, reservation, then the full read, decode, encode and delivery. Plan, settings and
 * budget are borrowed from RunConvert's stack, so they must outlive RunBatch.
 */
#include "batch.h"
#include "bmp.h"
#include "commands.h"
#include "console.h"
#include "grp_file.h"
#include "i18n.h"
#include "job_io.h"
#include "size_limits.h"
#include "plan.h"
#include "png_file.h"
#include "resources.h"
#include "text.h"

namespace {

struct ConvertSettings {
    std::string format;
    tesmora_options options;
    MemoryBudget* budget;
};

JobResult ConvertOne(const Options& o, const ConvertSettings& s, const Job& job) {
    JobResult skipped;
    if (SkipsExisting(job, o.force, &skipped)) return skipped;
    InputFile in;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!OpenJobInput(job, &in, kJudgeBytes, &bytes, &why)) return Failed(job, why);
    // The first bytes judge the file and its size before anything else is read or held.
    const GrpVerdict head = JudgeGrpHead(bytes, s.options);
    // The last argument marks a failure as caused by a limit; a file that is simply no picture
    // passes false.
    if (!head.IsPicture()) return Failed(job, head.words, head.status == TESMORA_ERR_LIMIT);
    if (head.info.flags & TESMORA_INFO_EMPTY)
        return Failed(job, Format(_("%s; a picture with no pixels is not converted (no PNG or BMP reader opens one)"),
                                  {head.words}));
    if (s.format == "png") {
        const std::string refusal = PngWriteRefusal(head.info.width, head.info.height);
        if (!refusal.empty()) return Failed(job, refusal, true);
    }
    const uint64_t fileBytes = GrpBytesNeeded(head.info);
    // One reservation covers stored bytes, pixel buffers and overhead together, because the
    // vectors below grow without asking the budget again.
    const uint64_t peak = fileBytes + kConvertBytesPerPixel * head.info.pixel_bytes + kJobOverheadBytes;
    Reservation memory(s.budget);
    if (!memory.Take(peak))
        return Failed(job,
                      Format(_("too large: converting it takes about %s MiB, above the memory budget of %s MiB "
                               "(--max-memory)"),
                             {std::to_string(peak >> 20), std::to_string(s.budget->Total() >> 20)}),
                      true);
    if (!ReadJobRest(&in, fileBytes, &bytes, &why)) return Failed(job, why);

    IndexedPicture picture;
    // The head verdict came from the first bytes alone; this one comes from decoding the bytes
    // read, so cuts are tested on v.
    const GrpVerdict v = DecodeGrp(bytes, s.options, &picture);
    const size_t stored = bytes.size();
    // Swapping with an empty vector releases the memory, which clear() need not do. The size is
    // saved first because the ratio below still needs it.
    std::vector<uint8_t>().swap(bytes);
    if (!v.IsPicture()) return Failed(job, v.words, v.status == TESMORA_ERR_LIMIT);
    if (v.IsCut() && o.strict)
        return {JobStatus::kFailed, Format(_("%s: %s (--strict: not written)"), {job.inputName, v.words}), ""};

    std::vector<uint8_t> file;
    // 1000 expanded bytes from 250 stored give 4.0; a stored size of 0 divides by 1 instead.
    const double ratio = static_cast<double>(v.info.expanded_length) / static_cast<double>(stored ? stored : 1);
    const bool encoded = s.format == "bmp" ? EncodeBmp(picture, &file)
                                           : EncodePng(picture, &file, ChoosePngCompression(o.pngLevel, ratio));
    if (!encoded) return Failed(job, Format(_("cannot encode the picture as %s"), {s.format}));
    std::vector<uint8_t>().swap(picture.pixels);
    JobResult done{JobStatus::kDone, "", job.inputName + " -> " + job.outputName};
    // Without --strict a cut picture is still delivered, with its status raised to a warning and
    // the "in -> out" line carried over.
    if (v.IsCut())
        done = {JobStatus::kWarned,
                Format(_("%s: warning: %s; the rest of the picture is palette index 0"), {job.inputName, v.words}),
                done.done};
    return DeliverOutput(job, file, o.force, done);
}

}  // namespace

int RunConvert(const Options& o) {
    PlanRules rules{"convert", {".grp"}, {".png", ".bmp"}, true};
    Plan plan;
    int status = kExitOk;
    if (!MakePlan(o, rules, &plan, &status)) return status;
    if (!RefuseTerminalOutput(o, plan, "convert", &status)) return status;
    // 0 stands for an option that was not given, both here and for the thread count below.
    MemoryBudget budget(o.maxMemory ? o.maxMemory : DefaultMemoryBudget());
    const ConvertSettings settings{plan.format, LibraryOptions(LimitsFor(o.maxPixels, o.maxUnreached)), &budget};
    BatchOptions batch;
    batch.threads = o.threads ? o.threads : DefaultThreads(budget.Total());
    batch.verbosity = o.verbosity;
    batch.doneWord = N_("converted");
    batch.skippedBefore = plan.skippedEntries;
    batch.limitHint = _(" (%s above the limits: see --max-pixels, --max-unreached and --max-memory)");
    return RunBatch(InputNames(plan.jobs), batch,
                    [&](size_t i) { return ConvertOne(o, settings, plan.jobs[i]); });
}
