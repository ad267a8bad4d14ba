/*
 * Reports on GRP inputs one after another, as text lines or as one JSON array. RunInfo plans the
 * inputs, and for each one ReadAndJudge fills the bytes, the verdict and the stored size, which
 * TextLine or JsonObject then formats. Failures do not stop the loop: they are counted and set the
 * exit status. Write errors on standard output are gathered in one flag and reported after the
 * loop.
 */
#include <algorithm>
#include <cstdio>

#include "commands.h"
#include "console.h"
#include "files.h"
#include "grp_file.h"
#include "i18n.h"
#include "job_io.h"
#include "size_limits.h"
#include "plan.h"
#include "text.h"

namespace {

// Expanded bytes for every stored byte, as "2.78:1" and as a JSON number.
std::string Ratio(const tesmora_info& info, uint64_t stored, const char* format) {
    // With nothing stored the ratio is 0 instead of a division by zero, so the text form reads
    // "0.00:1".
    char text[32];
    std::snprintf(text, sizeof text, format, stored ? static_cast<double>(info.expanded_length) / stored : 0.0);
    return text;
}

std::string TextLine(const Job& job, const GrpVerdict& v, uint64_t stored) {
    return Format(_("%s: %s, %s bytes expanded, %s bytes stored, ratio %s"),
                  {job.inputName, v.words, std::to_string(v.info.expanded_length), std::to_string(stored),
                   Ratio(v.info, stored, "%.2f:1")}) +
           "\n";
}

// A null v means the input could not be read: the object then has a name and an error but no
// status. A verdict that is no picture adds its status number.
std::string JsonObject(const Job& job, const GrpVerdict* v, uint64_t stored, const std::string& error) {
    std::string o = "{" + (job.fromStdin ? std::string("\"file\": \"-\"") : JsonNameMembers("file", job.input));
    if (!v || !v->IsPicture()) {
        if (v) o += ", \"status\": " + std::to_string(static_cast<int>(v->status));
        return o + ", \"error\": " + JsonString(error) + "}";
    }
    const tesmora_info& i = v->info;
    o += ", \"width\": " + std::to_string(i.width) + ", \"height\": " + std::to_string(i.height) +
         ", \"depth\": " + std::to_string(i.depth) + ", \"complete\": " + (i.complete ? "true" : "false") +
         ", \"pixelsNeeded\": " + std::to_string(i.pixel_bytes) +
         ", \"pixelsProduced\": " + std::to_string(i.pixel_bytes_produced) +
         ", \"expandedLength\": " + std::to_string(i.expanded_length) + ", \"fileSize\": " + std::to_string(stored) +
         ", \"ratio\": " + Ratio(i, stored, "%.4f") + ", \"summary\": " + JsonString(v->words) + "}";
    return o;
}

// Judges one input from its first bytes, then reads what the library needs of the rest.
bool ReadAndJudge(const Job& job, const tesmora_options& options, std::vector<uint8_t>* bytes, GrpVerdict* v,
                  uint64_t* stored_ret, std::string* why) {
    InputFile in;
    if (!OpenJobInput(job, &in, kJudgeBytes, bytes, why)) return false;
    *v = JudgeGrpHead(*bytes, options);
    *stored_ret = in.Size() ? in.Size() : bytes->size();
    // Being no picture is a finding, not a read error: true is returned and v->words holds the
    // reason. False is kept for inputs that could not be read, with the reason in *why.
    if (!v->IsPicture()) return true;
    // The head gives the length worth reading. The stored size is then taken again, because when
    // Size() is 0 it is the count of bytes read, which may have grown.
    if (!ReadJobRest(&in, GrpBytesNeeded(v->info), bytes, why)) return false;
    *v = JudgeGrp(*bytes, options);
    *stored_ret = in.Size() ? in.Size() : bytes->size();
    return true;
}

}  // namespace

int RunInfo(const Options& o) {
    PlanRules rules{"info", {".grp"}, {}, false};
    Plan plan;
    int status = kExitOk;
    if (!MakePlan(o, rules, &plan, &status)) return status;
    const tesmora_options options = LibraryOptions(LimitsFor(o.maxPixels, o.maxUnreached));
    // Several files, or a folder of them, end with a count as convert and pack do.
    bool summary = !o.json && plan.jobs.size() > 1;
    for (const std::string& arg : o.inputs) summary = summary || (arg != "-" && IsDirectory(PathFromArgument(arg)));
    size_t pictures = 0, cut = 0, failures = 0;
    bool written = true;
    // &= does not short-circuit, so later output is still attempted after a failed write and the
    // flag stays false.
    if (o.json) written &= PrintOutUtf8("[");
    for (size_t k = 0; k < plan.jobs.size(); ++k) {
        const Job& job = plan.jobs[k];
        std::vector<uint8_t> bytes;
        std::string why;
        GrpVerdict v;
        uint64_t stored = 0;
        const bool read = ReadAndJudge(job, options, &bytes, &v, &stored, &why);
        // The counts overlap: under --strict one cut file adds 1 to pictures, 1 to cut and 1 to
        // failures.
        const bool failed = !read || !v.IsPicture() || (o.strict && v.IsCut());
        if (failed) status = kExitFailed;
        failures += failed;
        pictures += read && v.IsPicture();
        cut += read && v.IsPicture() && v.IsCut();
        const std::string error = read ? v.words : why;
        if (o.json) {
            // The separator goes before each object, so no comma trails: two jobs give "[", two
            // indented lines and "]", and an empty plan gives "[]".
            written &= PrintOutUtf8((k ? ",\n " : "\n ") + JsonObject(job, read ? &v : nullptr, stored, error));
        } else if (read && v.IsPicture()) {
            written &= PrintOut(TextLine(job, v, stored));
        } else {
            // In text mode failures go to standard error, so standard output holds only lines for
            // pictures.
            PrintErr(job.inputName + ": " + DisplayText(error) + "\n");
        }
    }
    if (o.json) written &= PrintOutUtf8(plan.jobs.empty() ? "]\n" : "\n]\n");
    if (summary)
        PrintErr(Format(_("files %s, pictures %s (cut %s), failed %s"),
                        {std::to_string(plan.jobs.size()), std::to_string(pictures), std::to_string(cut),
                         std::to_string(failures)}) +
                 "\n");
    // Lost output outranks the verdicts: the run fails even if every file was a picture.
    if (!written) {
        PrintErr("tesmora info: " + Format(_("cannot write standard output: %s"), {OutputError()}) + "\n");
        return kExitFailed;
    }
    return status;
}
