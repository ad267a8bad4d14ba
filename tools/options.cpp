/*
 * Turns a subcommand's arguments into Options in one pass from left to right, then checks the
 * combination as a whole, and works out where an input's output goes. An option the subcommand
 * does not accept falls through the chain and is reported as unknown. The first mistake prints a
 * line and ends the parse, leaving the options read so far in place.
 */
#include "tools/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tools/files.h"

namespace fs = std::filesystem;

namespace {

// Returns false every time, so a caller can report and give up in one return statement.
bool Fail(const char* command, const std::string& what) {
    std::fprintf(stderr, "tesmora %s: %s (see tesmora %s --help)\n", command, what.c_str(), command);
    return false;
}

}  // namespace

// Reading starts at argv[0], so the caller passes only what follows the subcommand's name.
bool ParseOptions(const char* command, int argc, char** argv, const OptionSet& accepted, Options* options_ret) {
    Options& o = *options_ret;
    bool onlyFiles = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument whatever it looks like and moves `i` past it, so `-o --json`
        // names an output called --json.
        auto value = [&](std::string* into) {
            if (i + 1 >= argc) return Fail(command, a + " needs a value");
            *into = argv[++i];
            return true;
        };
        // A lone "-" and an empty argument count as inputs, as does everything after "--".
        if (onlyFiles || a.empty() || a[0] != '-' || a == "-") {
            o.inputs.push_back(a);
        } else if (a == "--") {
            onlyFiles = true;
        } else if (a == "-h" || a == "--help") {
            // Parsing goes on after help, so a bad option further along still fails.
            o.help = true;
        } else if ((a == "-o" || a == "--output") && accepted.output) {
            if (!value(&o.output)) return false;
        } else if ((a == "-f" || a == "--force") && accepted.output) {
            o.force = true;
        } else if ((a == "-j" || a == "--jobs") && accepted.jobs) {
            std::string n;
            if (!value(&n)) return false;
            char* end = nullptr;
            const long v = std::strtol(n.c_str(), &end, 10);
            // "12x" leaves `end` at the x and is refused; a number too large for long is clamped
            // by strtol and then fails the upper bound.
            if (n.empty() || *end != 0 || v < 1 || v > 1024) return Fail(command, "-j takes a number from 1 to 1024");
            o.threads = static_cast<unsigned>(v);
        } else if (a == "--format" && accepted.format) {
            if (!value(&o.format)) return false;
            if (o.format != "png" && o.format != "bmp") return Fail(command, "--format is png or bmp");
        } else if (a == "--json" && accepted.json) {
            o.json = true;
        } else if (a == "--dither" && accepted.dither) {
            o.dither = true;
        } else {
            return Fail(command, "unknown option " + a);
        }
    }
    // Help needs no inputs, so it returns before the checks that demand them.
    if (o.help) return true;
    if (o.inputs.empty()) return Fail(command, "no input files");
    if (o.inputs.size() > 1 && !o.output.empty() && !IsDirectory(o.output))
        return Fail(command, "-o must name an existing directory when there are several inputs");
    return true;
}

// With no -o the output lies beside its input under the new extension. With a folder, input
// a/b.grp, subdir s and extension .png give OUT/s/b.png. Otherwise the -o name is used as it
// stands and `extension` is ignored.
std::string OutputPathFor(const Options& options, const std::string& input, const char* extension,
                          const std::string& subdir) {
    const fs::path in = fs::u8path(input);
    if (options.output.empty()) return fs::path(in).replace_extension(extension).u8string();
    const fs::path out = fs::u8path(options.output);
    if (IsDirectory(options.output))
        return (out / fs::u8path(subdir) / in.filename()).replace_extension(extension).u8string();
    return out.u8string();
}
