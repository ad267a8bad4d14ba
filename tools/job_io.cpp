/*
 * Carries a job's bytes in and out and turns the outcome into a JobResult. OpenJobInput fills the
 * start of a buffer, and ReadJobRest goes on with the same InputFile and the same buffer, whose
 * size tells how much has been read so far. SkipsExisting looks at the output path beforehand;
 * DeliverOutput writes the finished bytes and can still end in the same Skipped result, or in
 * Failed.
 */
#include "job_io.h"

#include <algorithm>

#include "console.h"
#include "files.h"
#include "i18n.h"
#include "text.h"

namespace {

JobResult Skipped(const Job& job) {
    return {JobStatus::kSkipped, Format(_("%s: skipped, %s exists (--force replaces it)"), {job.inputName, job.outputName}),
            ""};
}

}  // namespace

JobResult Failed(const Job& job, const std::string& why, bool tooLarge) {
    JobResult r{JobStatus::kFailed, job.inputName + ": " + DisplayText(why), ""};
    r.tooLarge = tooLarge;
    return r;
}

bool RefuseTerminalOutput(const Options& o, const Plan& plan, const char* command, int* exit_ret) {
    if (o.force || !StdoutIsTerminal()) return true;
    // One job bound for standard output is enough to refuse the whole run; a plan that writes only
    // files passes.
    for (const Job& j : plan.jobs) {
        if (!j.toStdout) continue;
        PrintErr(std::string("tesmora ") + command + ": " +
                 _("binary data is not written to a terminal; redirect standard output, or give --force") + "\n");
        *exit_ret = kExitUsage;
        return false;
    }
    return true;
}

bool SkipsExisting(const Job& job, bool force, JobResult* result_ret) {
    if (force || job.toStdout || !PathExists(job.output)) return false;
    *result_ret = Skipped(job);
    return true;
}

bool OpenJobInput(const Job& job, InputFile* in, uint64_t count, std::vector<uint8_t>* bytes_ret,
                  std::string* why_ret) {
    bytes_ret->clear();
    if (job.fromStdin) {
        in->OpenStandardInput();
    } else if (!in->Open(job.input, why_ret)) {
        return false;
    }
    return in->Read(count, bytes_ret, why_ret);
}

bool ReadJobRest(InputFile* in, uint64_t limit, std::vector<uint8_t>* bytes, std::string* why_ret) {
    if (bytes->size() >= limit) return true;
    // Room is made once, but not beyond limit, however large the file is. With 4096 bytes held, a
    // limit of 10000 and a file of 50000, 10000 are reserved and 5904 more are asked for.
    if (in->Size() > bytes->size()) bytes->reserve(static_cast<size_t>(std::min<uint64_t>(in->Size(), limit)));
    return in->Read(limit - bytes->size(), bytes, why_ret);
}

JobResult DeliverOutput(const Job& job, const std::vector<uint8_t>& file, bool force, JobResult done) {
    std::string why;
    if (job.toStdout) {
        if (WriteStandardOutput(file, &why)) return done;
        return Failed(job, why);
    }
    // An output folder removed during the run is not made again: its files are lost, and said so.
    if (!job.outputRoot.empty()) {
        if (!IsDirectory(job.outputRoot))
            return Failed(job, Format(_("not written: the output folder %s was removed during the run"),
                                      {DisplayName(job.outputRoot)}));
        // Subfolders of an output folder are made as their first file arrives.
        std::error_code ec;
        std::filesystem::create_directories(job.output.parent_path(), ec);
    }
    switch (WriteFileAtomically(job.output, file.data(), file.size(), force, &why)) {
        case WriteOutcome::kWritten: return done;
        // The file may have appeared after SkipsExisting looked, so the result is the same as that
        // check gives.
        case WriteOutcome::kExists: return Skipped(job);
        case WriteOutcome::kFailed: break;
    }
    return Failed(job, why);
}
