#include <cstdio>

#include "commands.h"
#include "console.h"
#include "files.h"
#include "grp_file.h"
#include "plan.h"
#include "text.h"

namespace {

// Expanded bytes for every stored byte, as "2.78:1" and as a JSON number.
std::string Ratio(const tesmora_info& info, size_t stored, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, stored ? static_cast<double>(info.expanded_length) / stored : 0.0);
    return text;
}

std::string TextLine(const Job& job, const GrpVerdict& v, size_t stored) {
    return job.inputName + ": " + v.words + ", " + std::to_string(v.info.expanded_length) + " bytes expanded, " +
           std::to_string(stored) + " bytes stored, ratio " + Ratio(v.info, stored, "%.2f:1") + "\n";
}

std::string JsonObject(const Job& job, const GrpVerdict* v, size_t stored, const std::string& error) {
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

}  // namespace

int RunInfo(const Options& o) {
    PlanRules rules{"info", {".grp"}, {}, false};
    Plan plan;
    int status = kExitOk;
    if (!MakePlan(o, rules, &plan, &status)) return status;
    if (o.json) PrintOut("[");
    for (size_t k = 0; k < plan.jobs.size(); ++k) {
        const Job& job = plan.jobs[k];
        std::vector<uint8_t> bytes;
        std::string why;
        const bool read = job.fromStdin ? ReadStandardInput(&bytes, &why) : ReadWholeFile(job.input, &bytes, &why);
        GrpVerdict v;
        if (read) v = JudgeGrp(bytes);
        const bool failed = !read || !v.IsPicture() || (o.strict && v.IsCut());
        if (failed) status = kExitFailed;
        const std::string error = read ? v.words : why;
        if (o.json) {
            PrintOut((k ? ",\n " : "\n ") + JsonObject(job, read ? &v : nullptr, bytes.size(), error));
        } else if (read && v.IsPicture()) {
            PrintOut(TextLine(job, v, bytes.size()));
        } else {
            PrintErr(job.inputName + ": " + DisplayText(error) + "\n");
        }
    }
    if (o.json) PrintOut(plan.jobs.empty() ? "]\n" : "\n]\n");
    return status;
}
