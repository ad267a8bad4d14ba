// The same files through every door, and each difference pinned to the rule
// that makes it: the library with its default options, the tesmora tool
// (`info --json`, started as a user starts it), the Susie module's exports by
// file name and from memory (the native build of the module), and the Python
// module (`tesmora.decode` in Debian's interpreter). Every door takes its
// verdict from the library; what differs is where each says the container
// starts, how far it judges and which limits it names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/exports.h"
#include "platform/platform.h"
#include "tesmora/tesmora.h"
#include "testing/grp_fixtures.h"
#include "testing/hostile.h"
#include "tests/temp_files.h"

namespace {

using fixtures::Bytes;

// A door's outcome, spelled alike for every door: "OK 7x5" (", cut" when the
// stream stops short, ", empty" for no pixels) or the status's name; for the
// exports, their two results.
std::string Outcome(int status, uint32_t width, uint32_t height, bool complete) {
    if (status != TESMORA_OK) {
        // When the library has no name for a status, the number takes its place, so a failing row
        // still shows what the door answered. A failing status also returns before the size is
        // used, which lets callers pass zeros for it.
        const char* name = tesmora_status_name(static_cast<tesmora_status>(status));
        return name ? name : "status " + std::to_string(status);
    }
    std::string s = "OK " + std::to_string(width) + "x" + std::to_string(height);
    // Rows compare the whole string, so the suffixes keep this order: a picture both empty and cut
    // reads "OK 0x0, empty, cut".
    if (width == 0 || height == 0) s += ", empty";
    if (!complete) s += ", cut";
    return s;
}

std::string Library(const Bytes& file) {
    tesmora_info info{};
    // The record states its own size, so this must be set before the call.
    info.struct_size = sizeof info;
    // The null argument stands for the default options, the baseline that the tool and Python rows
    // are held against.
    const tesmora_status s = tesmora_read_info(file.data(), file.size(), nullptr, &info);
    return Outcome(s, info.width, info.height, info.complete == 1);
}

std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    // A failed start comes back as ordinary text. It holds neither a JSON field nor four numbers,
    // so Tool and Python both turn it into "no verdict: cannot start ...".
    if (pipe == nullptr) return "cannot start " + command;
    // A line longer than 511 characters arrives in several pieces; appending them restores it.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    // This waits for the command to end. Its exit code is dropped, because callers judge by the
    // printed text alone.
    pclose(pipe);
    return out;
}

// The number or word after "key": in one line of the tool's JSON.
std::string JsonField(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos) return "";
    // Skips two quotes, the colon and the space around the key. For "width": 7, the value starts 5
    // + 4 = 9 characters after the match.
    const size_t from = at + key.size() + 4;
    // A value with neither a comma nor a brace after it runs to the end of the text, since substr
    // clamps the count. An empty result means the key is absent, which Tool relies on.
    return json.substr(from, json.find_first_of(",}", from) - from);
}

std::string Tool(const std::string& path) {
    const std::string json = Run(std::string(TESMORA_TOOL_PATH) + " info --json '" + path + "' 2>&1");
    // A status field marks a refusal, so it is looked for before the size; Outcome prints no size
    // for a failing status.
    if (!JsonField(json, "status").empty()) return Outcome(std::stoi(JsonField(json, "status")), 0, 0, false);
    // With neither field there is nothing to judge. The raw output, error stream included, goes
    // into the result so that the failed row shows it.
    if (JsonField(json, "width").empty()) return "no verdict: " + json;
    return Outcome(TESMORA_OK, std::stoul(JsonField(json, "width")), std::stoul(JsonField(json, "height")),
                   JsonField(json, "complete") == "true");
}

std::string Python(const std::string& path) {
    // Success and DecodeError both print one line of four numbers, the form the sscanf below
    // expects. The script is passed to the shell inside single quotes, so it must not contain one
    // itself. Its first argument is the module's directory, its second the picture.
    const std::string script =
        "import sys; sys.path.insert(0, sys.argv[1]); import tesmora\n"
        "try:\n"
        "    p = tesmora.decode(sys.argv[2]); print(0, p.width, p.height, int(p.complete))\n"
        "except tesmora.DecodeError as e:\n"
        "    print(int(e.status), 0, 0, 0)\n";
    const std::string out = Run(std::string(TESMORA_PYTHON) + " -c '" + script + "' '" + TESMORA_PYTHON_DIR + "' '" +
                                path + "' 2>&1");
    int status = -1;
    unsigned width = 0, height = 0, complete = 0;
    // Another exception, or an interpreter that does not start, prints something other than four
    // numbers and is reported as it stands.
    if (std::sscanf(out.c_str(), "%d %u %u %u", &status, &width, &height, &complete) != 4) return "no verdict: " + out;
    return Outcome(status, width, height, complete == 1);
}

// GetPictureInfo's and GetPicture's results, and the size the first gives.
std::string Susie(const char* buf, LONG_PTR len, unsigned flag) {
    PictureInfo info{};
    // Both exports are called whatever the first returns, because they can disagree: for "huge"
    // the info call gives 0 and the picture call gives 4.
    const int infoResult = GetPictureInfo(buf, len, flag, &info);
    // Null at the start, so that a call which hands over no blocks leaves nothing to free below.
    // Blocks that are handed over belong to the caller.
    HLOCAL header = nullptr, pixels = nullptr;
    const int pictureResult = GetPicture(buf, len, flag, &header, &pixels, nullptr, 0);
    if (header) LocalFree(header);
    if (pixels) LocalFree(pixels);
    std::string s = "info " + std::to_string(infoResult) + ", picture " + std::to_string(pictureResult);
    if (infoResult == 0) s += ", " + std::to_string(info.width) + "x" + std::to_string(info.height);
    return s;
}

Bytes Prefixed(size_t count, const Bytes& file) {
    // The filler has no 'S', so the first SZDD lies exactly at byte `count`. With 2048 it starts
    // just past the bytes 0 to 2047.
    Bytes b(count, 'x');
    b.insert(b.end(), file.begin(), file.end());
    return b;
}

Bytes HostileFileNamed(const std::string& name) {
    for (const HostileFile& h : HostileGrpFiles())
        if (h.name == name) return h.bytes;
    // FAIL() needs a void function, so the failure is recorded without stopping, and the test goes
    // on with an empty file.
    ADD_FAILURE() << "no hostile file " << name;
    return {};
}

TEST(DoorTable, SameFilesThroughEveryDoor) {
    const Bytes picture = fixtures::PackAsLiterals(fixtures::MakeGrpImage(7, 5));
    Bytes cut = picture;
    // Ten bytes off the end reach only into the 35 pixels, not the head, so the size can still be
    // read.
    cut.resize(picture.size() - 10);
    const std::map<std::string, Bytes> files = {
        {"none", picture},
        {"prefix", Prefixed(100, picture)},
        {"at 2048", Prefixed(2048, picture)},
        {"cut", cut},
        {"empty", fixtures::PackAsLiterals(fixtures::MakeGrpImage(0, 0, fixtures::TestPalette(), {}))},
        {"huge", HostileFileNamed("65535x65535-200-bytes.grp")},
    };
    // `file` must be a key of `files` and `door` must match a name in the chain below. `rule` is
    // only printed when a row fails.
    struct Row {
        const char* file;
        const char* door;
        const char* outcome;
        const char* rule;
    } rows[] = {
        {"none", "library", "OK 7x5", ""},
        {"none", "tool", "OK 7x5", ""},
        {"none", "python", "OK 7x5", ""},
        {"none", "susie file", "info 0, picture 0, 7x5", ""},
        {"none", "susie memory", "info 0, picture 0, 7x5", ""},

        {"prefix", "library", "OK 7x5", "probe: SZDD among the first 2048 bytes"},
        {"prefix", "tool", "OK 7x5", "the library's default options"},
        {"prefix", "python", "OK 7x5", "the library's default options"},
        {"prefix", "susie file", "info 8, picture 8",
         "by name the container is at byte 0: its 'x' bytes expand to a head of depth 0"},
        {"prefix", "susie memory", "info 0, picture 0, 7x5", "in memory: the first SZDD anywhere"},

        {"at 2048", "library", "ERR_NO_CONTAINER", "probe: no SZDD among the first 2048 bytes"},
        {"at 2048", "tool", "ERR_NO_CONTAINER", "the library's default options"},
        {"at 2048", "python", "ERR_NO_CONTAINER", "the library's default options"},
        {"at 2048", "susie file", "info 8, picture 8", "by name the container is at byte 0"},
        {"at 2048", "susie memory", "info 0, picture 0, 7x5", "in memory: the first SZDD anywhere"},

        {"cut", "library", "OK 7x5, cut", "a cut stream is a picture; complete says so"},
        {"cut", "tool", "OK 7x5, cut", ""},
        {"cut", "python", "OK 7x5, cut", ""},
        {"cut", "susie file", "info 0, picture 0, 7x5", "the exports give a cut picture, unreached pixels 0"},
        {"cut", "susie memory", "info 0, picture 0, 7x5", ""},

        {"empty", "library", "OK 0x0, empty", "TESMORA_INFO_EMPTY"},
        {"empty", "tool", "OK 0x0, empty", "info reports it; convert declines it"},
        {"empty", "python", "OK 0x0, empty", "a Picture of no pixels"},
        {"empty", "susie file", "info 0, picture 0, 0x0", "the exports give result 0 and an empty DIB"},
        {"empty", "susie memory", "info 0, picture 0, 0x0", ""},

        {"huge", "library", "ERR_LIMIT", "default limits: width 65535 above 32768"},
        {"huge", "tool", "ERR_LIMIT", "the library's default limits"},
        {"huge", "python", "ERR_LIMIT", "the library's default limits"},
        {"huge", "susie file", "info 0, picture 4, 65535x65535",
         "no limits, head-only GetPictureInfo; the 4 GiB block is more than a 32-bit host's LocalAlloc gives"},
        {"huge", "susie memory", "info 0, picture 4, 65535x65535", ""},
    };
    TempDir dir;
    std::map<std::string, std::string> paths;
    // Each file is written once, before any row runs, so the doors that open a path and those that
    // take memory see the same bytes.
    for (const auto& f : files) paths[f.first] = dir.Write(f.first == "at 2048" ? "at2048.grp" : f.first + ".grp", f.second);
    for (const Row& r : rows) {
        const Bytes& file = files.at(r.file);
        const std::string& path = paths.at(r.file);
        const std::string door = r.door;
        std::string got;
        // The last branch takes whatever name is left, here "susie memory". Flag 0 passes a file
        // name with length 0; flag 1 passes the bytes and their count.
        if (door == "library") got = Library(file);
        else if (door == "tool") got = Tool(path);
        else if (door == "python") got = Python(path);
        else if (door == "susie file") got = Susie(path.c_str(), 0, 0);
        else got = Susie(reinterpret_cast<const char*>(file.data()), static_cast<LONG_PTR>(file.size()), 1);
        // EXPECT lets the remaining rows run after a mismatch, so one run shows every door that
        // differs.
        EXPECT_EQ(got, r.outcome) << r.file << " through " << r.door << (*r.rule ? " (" : "") << r.rule
                                  << (*r.rule ? ")" : "");
    }
}

}  // namespace
