#include "job_io.h"

#include "console.h"
#include "files.h"

namespace {

JobResult Skipped(const Job& job) {
    return {JobStatus::kSkipped, job.inputName + ": skipped, " + job.outputName + " exists (--force replaces it)", ""};
}

}  // namespace

bool SkipsExisting(const Job& job, bool force, JobResult* result_ret) {
    if (force || job.toStdout || !PathExists(job.output)) return false;
    *result_ret = Skipped(job);
    return true;
}

bool ReadJobInput(const Job& job, std::vector<uint8_t>* bytes_ret, std::string* why_ret) {
    return job.fromStdin ? ReadStandardInput(bytes_ret, why_ret) : ReadWholeFile(job.input, bytes_ret, why_ret);
}

JobResult DeliverOutput(const Job& job, const std::vector<uint8_t>& file, bool force, JobResult done) {
    std::string why;
    if (job.toStdout) {
        if (WriteStandardOutput(file, &why)) return done;
        return {JobStatus::kFailed, job.inputName + ": " + why, ""};
    }
    // Subfolders of an output folder are made as their first file arrives.
    const std::filesystem::path dir = job.output.parent_path();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    switch (WriteFileAtomically(job.output, file.data(), file.size(), force, &why)) {
        case WriteOutcome::kWritten: return done;
        case WriteOutcome::kExists: return Skipped(job);
        case WriteOutcome::kFailed: break;
    }
    return {JobStatus::kFailed, job.inputName + ": " + why, ""};
}
