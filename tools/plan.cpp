/*
 * Turns the parsed options into a checked list of jobs, nearly all of it in MakePlan. Arguments
 * become found entries, repeats are dropped by Key, and each entry left gives the job at the same
 * index. For commands with outputs, -o and --format then settle one extension and a destination:
 * standard output, one file, one folder, or beside each input. Refusals go through Refuse or
 * Usage, which print and set the exit status. Making the output folder and probing for write
 * access come last, so an earlier refusal has made no folder.
 */
#include "plan.h"

#include <algorithm>
#include <map>
#include <set>

#include "console.h"
#include "files.h"
#include "i18n.h"
#include "text.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

bool EndsWithSeparator(const std::string& s) {
#if defined(_WIN32)
    return !s.empty() && (s.back() == '/' || s.back() == '\\');
#else
    return !s.empty() && s.back() == '/';
#endif
}

// One spelling for every name of a file: absolute, with links and dots
// resolved as far as the path exists, and case folded where the system
// ignores case.
fs::path::string_type Key(const fs::path& path) {
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    if (ec) full = path;
    fs::path resolved = fs::weakly_canonical(full, ec);
    // Resolving links can fail, for instance on a folder that may not be read; the dots are then
    // removed from the text alone, so there is still a key to compare.
    if (ec) resolved = full.lexically_normal();
    fs::path::string_type key = resolved.native();
#if defined(_WIN32)
    if (!key.empty()) CharLowerBuffW(&key[0], static_cast<DWORD>(key.size()));
#endif
    return key;
}

// Two tests, because each sees what the other misses. fs::equivalent recognises hard links, whose
// paths differ, but gives false with an error when the output does not exist yet; comparing keys
// covers that case.
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return Key(a) == Key(b);
}

std::string Extension(const fs::path& path) { return AsciiLower(PathBytes(path.extension())); }

// Returns false in every case, so MakePlan can print, set the status and leave in one return
// statement.
bool Refuse(const PlanRules& rules, const std::string& what, int status, int* exit_ret) {
    PrintErr("tesmora " + std::string(rules.command) + ": " + what + "\n");
    *exit_ret = status;
    return false;
}

bool Usage(const PlanRules& rules, const std::string& what, int* exit_ret) {
    return Refuse(rules, what + Format(_(" (see tesmora help %s)"), {rules.command}), kExitUsage, exit_ret);
}

// Builds the list for a sentence: ".png" and ".bmp" give ".png or .bmp" in English, and a single
// extension stands alone.
std::string Joined(const std::vector<std::string>& extensions) {
    std::string out;
    for (size_t k = 0; k < extensions.size(); ++k)
        out += (k ? (k + 1 == extensions.size() ? _(" or ") : ", ") : "") + extensions[k];
    return out;
}

// Folders the outputs go into, each with the nearest part of it that exists
// (what the probe writes into when the rest is still to be made).
fs::path ExistingAncestor(fs::path dir) {
    // Climbs one parent at a time: for a/b/c with only a present the answer is a. A relative path
    // with no existing part runs out and gives ".", and a root is its own parent, which ends the
    // loop.
    for (;;) {
        if (dir.empty()) return ".";
        if (IsDirectory(dir)) return dir;
        fs::path up = dir.parent_path();
        if (up == dir) return dir;
        dir = std::move(up);
    }
}

}  // namespace

std::vector<std::string> InputNames(const std::vector<Job>& jobs) {
    std::vector<std::string> names;
    names.reserve(jobs.size());
    for (const Job& j : jobs) names.push_back(j.inputName);
    return names;
}

// Jobs are filled in stages, so the plan is complete only when this returns true; after false it
// may hold jobs without outputs.
bool MakePlan(const Options& o, const PlanRules& rules, Plan* plan, int* exit_ret) {
    // Inputs: folders stand for the files below them.
    struct Found {
        fs::path path, subdir;
        bool fromStdin;
    };
    std::vector<Found> found;
    bool walked = false;
    plan->skippedEntries = 0;
    for (const std::string& arg : o.inputs) {
        if (arg == "-") {
            found.push_back({{}, {}, true});
            continue;
        }
        const fs::path in = PathFromArgument(arg);
        if (!IsDirectory(in)) {
            found.push_back({in, {}, false});
            continue;
        }
        std::vector<FoundFile> files;
        std::vector<std::string> skipped;
        std::string why;
        if (!FindFiles(in, rules.walked, &files, &skipped, &why))
            return Refuse(rules, DisplayName(in) + ": " + why, kExitFailed, exit_ret);
        for (const std::string& line : skipped) PrintErr(line + "\n");
        plan->skippedEntries += skipped.size();
        if (files.empty()) PrintErr(Format(_("%s: no %s files in this folder"), {DisplayName(in), Joined(rules.walked)}) + "\n");
        for (FoundFile& f : files) found.push_back({std::move(f.path), std::move(f.subdir), false});
        walked = true;
    }

    // A file named twice (or named and found in a folder) is taken once.
    {
        std::set<fs::path::string_type> seen;
        std::vector<Found> once;
        for (Found& f : found) {
            // The first mention wins and the order of the rest is kept. Standard input has no path
            // to compare, so it passes by the set.
            if (!f.fromStdin && !seen.insert(Key(f.path)).second) {
                PrintErr(Format(_("%s: named more than once, taken once"), {DisplayName(f.path)}) + "\n");
                continue;
            }
            once.push_back(std::move(f));
        }
        found = std::move(once);
    }

    plan->jobs.clear();
    for (const Found& f : found) {
        Job j;
        j.fromStdin = f.fromStdin;
        j.input = f.path;
        j.inputName = f.fromStdin ? "-" : DisplayName(f.path);
        plan->jobs.push_back(std::move(j));
    }
    // Past this point rules.writable must not be empty, as its first entry is the default
    // extension. Entries carry their leading dot.
    if (!rules.outputs) return true;

    // Where the outputs go, and in which format.
    const std::string defaultExt = rules.writable.front();
    std::string ext = o.format.empty() ? defaultExt : "." + o.format;
    const bool toStdout = o.output == "-";
    const fs::path out = toStdout || o.output.empty() ? fs::path() : PathFromArgument(o.output);
    // A walked folder counts as several inputs even if it held a single file, so the meaning of -o
    // does not depend on how many files happened to be there.
    const bool several = plan->jobs.size() > 1 || walked;
    std::string badExtension;
    // A trailing separator or an existing folder settles it at once. Otherwise "-o out" is a
    // folder for several inputs but a plain file name for one, and "-o out.png" is refused for
    // several.
    bool intoFolder = !out.empty() && (EndsWithSeparator(o.output) || IsDirectory(out));
    if (toStdout && several) return Usage(rules, _("-o - takes one input"), exit_ret);
    if (!out.empty() && !intoFolder) {
        const std::string outExt = Extension(out);
        if (several && !outExt.empty())
            return Usage(rules, Format(_("-o %s names a file, but there are several inputs; a folder is made for them "
                                         "when -o ends in /"), {DisplayName(out)}), exit_ret);
        if (several) {
            intoFolder = true;
        } else if (!outExt.empty()) {
            // Told after the checks below, which name a worse mistake.
            if (std::find(rules.writable.begin(), rules.writable.end(), outExt) == rules.writable.end())
                badExtension = Format(_("cannot write %s files: %s writes %s"),
                                      {DisplayText(outExt), rules.command, Joined(rules.writable)});
            else if (!o.format.empty() && outExt != ext)
                return Usage(rules, Format(_("-o %s and --format %s disagree"), {DisplayName(out), o.format}), exit_ret);
            // The name given to -o picks the format when --format is absent: "-o a.bmp" makes ext
            // ".bmp" and plan->format "bmp". A name without an extension keeps the default or the
            // --format one.
            if (badExtension.empty()) ext = outExt;
        }
    }
    plan->format = ext.substr(1);

    for (size_t i = 0; i < plan->jobs.size(); ++i) {
        Job& j = plan->jobs[i];
        // Relies on jobs and found having the same length and order; found also holds the
        // subfolder, which Job does not.
        const Found& f = found[i];
        // Standard input has no folder to put an output beside, so without -o its result goes to
        // standard output.
        if (toStdout || (o.output.empty() && j.fromStdin)) {
            j.toStdout = true;
            j.outputName = _("(standard output)");
            continue;
        }
        if (intoFolder) {
            j.outputRoot = out;
            const fs::path name = j.fromStdin ? fs::path("stdin") : f.path.filename();
            // The subfolder is kept, so files of the same name in different subfolders stay apart:
            // out, x and a.grp with ".png" give out/x/a.png. Only the last extension is replaced,
            // so a.b.grp becomes a.b.png.
            j.output = (out / f.subdir / name).replace_extension(ext);
        } else if (!out.empty()) {
            j.output = out;
        } else {
            j.output = fs::path(f.path).replace_extension(ext);
        }
        j.outputName = DisplayName(j.output);
    }

    // Nothing is written when any output would land on an input or on another output.
    bool clash = false;
    // Both map a key to a job's index, so a message can name the other file. All inputs are
    // entered before any output is checked, since the first job's output may land on the last
    // job's input.
    std::map<fs::path::string_type, size_t> inputs, outputs;
    for (size_t i = 0; i < plan->jobs.size(); ++i)
        if (!plan->jobs[i].fromStdin) inputs.emplace(Key(plan->jobs[i].input), i);
    for (size_t i = 0; i < plan->jobs.size(); ++i) {
        const Job& j = plan->jobs[i];
        if (j.toStdout) continue;
        const auto key = Key(j.output);
        if (!j.fromStdin && SameFile(j.input, j.output)) {
            PrintErr(Format(_("%s: the output %s would replace the input itself"), {j.inputName, j.outputName}) + "\n");
            clash = true;
        } else if (auto in = inputs.find(key); in != inputs.end()) {
            PrintErr(Format(_("%s: the output %s would replace the input %s"),
                            {j.inputName, j.outputName, plan->jobs[in->second].inputName}) +
                     "\n");
            clash = true;
        }
        // emplace leaves an earlier entry in place, so at then points to the job that claimed the
        // name first. With ".grp" as the extension, a.bmp and a.png in one folder meet here as
        // a.grp.
        const auto [at, fresh] = outputs.emplace(key, i);
        if (!fresh) {
            PrintErr(Format(_("%s and %s would both be written to %s"),
                            {plan->jobs[at->second].inputName, j.inputName, j.outputName}) +
                     "\n");
            clash = true;
        }
    }
    // Refused only after the loop, so one run reports every clash it finds.
    if (clash) return Refuse(rules, _("nothing was written"), kExitFailed, exit_ret);
    if (!badExtension.empty()) return Usage(rules, badExtension, exit_ret);

    // A file named by -o goes into a folder that is there already.
    if (!out.empty() && !intoFolder && !out.parent_path().empty() && !IsDirectory(out.parent_path()))
        return Refuse(rules, Format(_("cannot write %s: the folder %s does not exist"),
                                    {DisplayName(out), DisplayName(out.parent_path())}),
                      kExitFailed, exit_ret);

    // Only the top folder is made here; subfolders wait for DeliverOutput, and ExistingAncestor
    // allows for their absence below.
    if (intoFolder && !IsDirectory(out)) {
        std::error_code ec;
        fs::create_directories(out, ec);
        if (ec)
            return Refuse(rules, Format(_("cannot make the folder %s: %s"), {DisplayName(out), ec.message()}), kExitFailed,
                          exit_ret);
    }

    // An output folder that cannot be written is one error, before any file.
    std::set<fs::path::string_type> probed;
    for (const Job& j : plan->jobs) {
        // Without --force an existing output will be skipped, so its folder need not be writable.
        if (j.toStdout || (!o.force && PathExists(j.output))) continue;
        const fs::path dir = ExistingAncestor(j.output.parent_path());
        // Many jobs share a folder, and one probe for each distinct key is enough.
        if (!probed.insert(Key(dir)).second) continue;
        std::string why;
        if (!CanWriteInto(dir, &why))
            return Refuse(rules, Format(_("cannot write into the folder %s: %s; nothing was written"), {DisplayName(dir), why}),
                          kExitFailed, exit_ret);
    }
    return true;
}
