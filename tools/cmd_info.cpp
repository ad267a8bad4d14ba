#include <cstdio>

#include "tools/commands.h"
#include "tools/files.h"
#include "tools/grp_module.h"
#include "tools/options.h"

namespace {

const char kHelp[] =
    "usage: tesmora info FILE.grp... [--json]\n"
    "\n"
    "Shows width, height, depth and sizes of GRP images, as the plug-in reports\n"
    "them to a viewer.\n"
    "\n"
    "  --json       one JSON array with an object per file (\"error\" for failures)\n"
    "  -h, --help   this text\n"
    "\n"
    "The exit status is 1 when any file is not a readable GRP image.\n";

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

int RunInfo(int argc, char** argv) {
    Options o;
    OptionSet accepted;
    accepted.json = true;
    accepted.output = false;
    accepted.jobs = false;
    if (!ParseOptions("info", argc, argv, accepted, &o)) return kExitUsage;
    if (o.help) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    int status = 0;
    if (o.json) std::fputs("[", stdout);
    for (size_t i = 0; i < o.inputs.size(); ++i) {
        const std::string& in = o.inputs[i];
        std::vector<uint8_t> bytes;
        std::string why;
        GrpFacts f;
        const bool ok = ReadWholeFile(in, &bytes, &why) && QueryGrpFile(in.c_str(), bytes.data(), bytes.size(), &f, &why);
        if (!ok) status = kExitFailed;
        if (o.json) {
            std::string line = (i ? ",\n " : "\n ") + std::string("{\"file\": ") + JsonString(in);
            if (ok) {
                line += ", \"width\": " + std::to_string(f.width) + ", \"height\": " + std::to_string(f.height) +
                        ", \"depth\": " + std::to_string(f.depth) +
                        ", \"expandedLength\": " + std::to_string(f.expandedLength) +
                        ", \"fileSize\": " + std::to_string(f.fileSize) + "}";
            } else {
                line += ", \"error\": " + JsonString(why) + "}";
            }
            std::fputs(line.c_str(), stdout);
        } else if (ok) {
            std::printf("%s: %u x %u, %d bits per pixel, %lu bytes expanded, %lu bytes stored\n", in.c_str(),
                        f.width, f.height, f.depth, static_cast<unsigned long>(f.expandedLength),
                        static_cast<unsigned long>(f.fileSize));
        } else {
            std::fprintf(stderr, "%s: %s\n", in.c_str(), why.c_str());
        }
    }
    if (o.json) std::fputs("\n]\n", stdout);
    return status;
}
