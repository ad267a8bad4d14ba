/*
 * Runs the tesmora program as a child process for the command-line tests and hands back its exit
 * status and what it wrote. RunTesmora forks, the child moves into the test's folder, ties its
 * standard streams to files and executes the program, and the parent polls until it ends and then
 * reads those files. Tests that must act on a running program use StartTesmora, optionally
 * WaitForHold, and finally WaitFor, which reaps the child. The remaining helpers make scratch
 * folders, read, write and list files, pack pictures through the library and read PNG output back
 * through libpng.
 */
#include "tests/cli/cli_support.h"

#include <fcntl.h>
#include <locale.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
// GCC 12 warns of a maybe-uninitialized std::function inside <regex> when it
// inlines the regex compiler at -O2 under the sanitizers; a false alarm in
// the standard library, not in this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>

#include "tesmora/tesmora.h"
#include "testing/synth.h"

namespace cli {

namespace {

// A file that is missing or cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Splits at spaces, with single quotes to keep spaces in a word. `any` records that a word has
// begun even if it has no characters: a  'b c' '' gives the three words a, b c and an empty one,
// and the double space adds none. There are no escapes, and double quotes are ordinary characters.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '\'') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

// In the child: into `dir`, standard streams set, then the program.
[[noreturn]] void ExecTesmora(const std::string& dir, const std::vector<std::string>& args, const std::string& in,
                              const std::string& out, const std::string& err) {
    // Done before the files are opened, so relative paths would be looked up below `dir`. Failures
    // leave through _exit, since exit would run the test process's own exit handlers and flush its
    // copied buffers a second time. 126 stands for a failed set-up, 127 for a program that could
    // not be executed.
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int fdIn = open(in.c_str(), O_RDONLY);
    const int fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fdIn < 0 || fdOut < 0 || fdErr < 0) _exit(126);
    dup2(fdIn, 0);
    dup2(fdOut, 1);
    dup2(fdErr, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(TESMORA_CLI));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the list by this null pointer. The other entries point into `args`,
    // which must stay alive until the call.
    argv.push_back(nullptr);
    execv(TESMORA_CLI, argv.data());
    _exit(127);
}

}  // namespace

namespace {

Run RunIn(const char* language, const std::string& dir, const std::vector<std::string>& args, const std::string& input) {
    // Outside `dir`, so the files the test counts are only the program's.
    char pattern[] = "/tmp/tesmora-cli-out-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
    const std::string streams = mkdtemp(pattern);
    const std::string out = streams + "/stdout", err = streams + "/stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        if (language != nullptr) {
            // glibc from 2.41 on ignores LANGUAGE under the C locale, so a
            // Japanese run takes the generated ja_JP.UTF-8 where there is one.
            setenv("LANGUAGE", language, 1);
            // Created only to find out whether the locale is installed, and freed at once; the
            // program picks its locale from LC_ALL.
            const locale_t japanese = newlocale(LC_ALL_MASK, "ja_JP.UTF-8", static_cast<locale_t>(0));
            setenv("LC_ALL", japanese != static_cast<locale_t>(0) ? "ja_JP.UTF-8" : "C.UTF-8", 1);
            if (japanese != static_cast<locale_t>(0)) freelocale(japanese);
        }
        ExecTesmora(dir, args, input, out, err);
    }
    Run r;
    r.status = WaitFor(pid);
    // WaitFor reports a death by signal as 128 plus its number. Here it becomes -1, so that a test
    // expecting 1 or 2 cannot take a crash for an ordinary failure.
    if (r.status >= 128) r.status = -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    std::error_code ec;
    std::filesystem::remove_all(streams, ec);
    return r;
}

}  // namespace

Run RunTesmora(const std::string& dir, const std::vector<std::string>& args, const std::string& input) {
    return RunIn(nullptr, dir, args, input);
}

Run RunTesmora(const std::string& dir, const std::string& args) { return RunTesmora(dir, Split(args)); }

Run RunTesmoraInJapanese(const std::string& dir, const std::string& args) { return RunIn("ja", dir, Split(args), "/dev/null"); }

// Finds English left in translated text: names and options are blanked out first, then the
// remaining runs of four or more letters are returned, each followed by a space. "top.png failed"
// gives "failed ", and an empty result means nothing was left over.
std::string EnglishWords(const std::string& text) {
    // What is typed or named as it is: quoted commands, options, file names,
    // format and program names.
    static const std::regex kNotWords(
        "「[^」]*」|--?[A-Za-z][-A-Za-z]*|[^ \\n:（]+\\.(png|bmp|grp|PNG|BMP|GRP)|\\b(tesmora|GRP|PNG|BMP|RLE4|RLE8|MiB|MIB|none|"
        "libimagequant|libpng|help|info|convert|pack|zlib|Tesmora|JSON|cgroup|Ctrl|SIGTERM|Floyd|Steinberg|RRGGBB)\\b");
    static const std::regex kWord("[A-Za-z]{4,}");
    // Replaced by a space, not by nothing, so that the letters on either side do not join into a
    // word.
    const std::string prose = std::regex_replace(text, kNotWords, " ");
    std::string words;
    for (std::sregex_iterator m(prose.begin(), prose.end(), kWord), end; m != end; ++m) words += m->str() + " ";
    return words;
}

// Returns while the program is still running, so the caller has to reap it with WaitFor. Only
// stderr is kept, in `errors`. The environment is changed after the fork and so affects the child
// alone.
pid_t StartTesmora(const std::string& dir, const std::vector<std::string>& args, const std::string& errors,
                   const std::string& hold) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!hold.empty()) setenv("TESMORA_TEST_HOLD", hold.c_str(), 1);
        // A run stopped by a signal ends at once (_exit), its finished workers
        // not joined: by design, not a leak for ThreadSanitizer to report.
        const char* tsan = std::getenv("TSAN_OPTIONS");
        // Options already set are kept and the new one is added after a colon: "verbosity=1"
        // becomes "verbosity=1:report_thread_leaks=0".
        const std::string options = std::string(tsan ? tsan : "") + (tsan && *tsan ? ":" : "") + "report_thread_leaks=0";
        setenv("TSAN_OPTIONS", options.c_str(), 1);
        ExecTesmora(dir, args, "/dev/null", "/dev/null", errors);
    }
    return pid;
}

namespace {

// An exit gives its own code and a death by signal gives 128 plus the signal number, so SIGTERM
// (15) becomes 143.
int StatusOf(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    return WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
}

}  // namespace

int WaitFor(pid_t pid) {
    // Far beyond any run of a test's files; only a hung program meets it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    int raw = 0;
    for (;;) {
        // With WNOHANG the call returns 0 while the child runs, which leads on to the deadline
        // check and a short sleep. An interrupted call is tried again; another error, such as a
        // child already reaped, gives -1.
        const pid_t got = waitpid(pid, &raw, WNOHANG);
        if (got == pid) return StatusOf(raw);
        if (got < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "tesmora (pid %d) still running after 5 minutes: killed\n", static_cast<int>(pid));
            kill(pid, SIGKILL);
            // The killed child still has to be reaped, or it would remain as a zombie. The result
            // is -1 and not 137.
            waitpid(pid, &raw, 0);
            return -1;
        }
        usleep(2000);
    }
}

// Waits for the program to create `file` and returns an empty string then, otherwise a message
// saying what went wrong. After a timeout the child is still running and the caller still has to
// deal with it.
std::string WaitForHold(pid_t pid, const std::string& file) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!std::filesystem::exists(file)) {
        int raw = 0;
        // This reaps a child that has ended, so a later WaitFor on the same pid would find nothing
        // to wait for and give -1.
        if (waitpid(pid, &raw, WNOHANG) == pid)
            return "tesmora exited (status " + std::to_string(StatusOf(raw)) + ") before it held at " + file;
        if (std::chrono::steady_clock::now() > deadline) return "tesmora did not hold at " + file + " within 2 minutes";
        usleep(1000);
    }
    return "";
}

ScratchDir::ScratchDir() {
    char pattern[] = "/tmp/tesmora-cli-XXXXXX";
    path_ = mkdtemp(pattern);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The form with an error code does not throw for file system errors, which matters in a
    // destructor; a folder that cannot be removed is left behind.
    std::filesystem::remove_all(path_, ec);
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadBytes(const std::string& path) {
    const std::string s = Slurp(path);
    return Bytes(s.begin(), s.end());
}

// Names are relative to `dir`, such as out/top.png, and include folders. Links are listed but
// linked folders are not entered.
std::set<std::string> FilesBelow(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        names.insert(e.path().lexically_relative(dir).string());
    return names;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The buffer is allocated at the encoder's upper bound and then cut to the bytes written. A
// failure in either call gives an empty result.
Bytes PackedPicture(const IndexedPicture& p) {
    size_t bound = 0, written = 0;
    if (tesmora_encode_bound(p.width, p.height, &bound) != TESMORA_OK) return {};
    Bytes file(bound);
    if (tesmora_encode(p.pixels.data(), p.pixels.size(), p.width, p.height, 0, p.palette.data(), file.data(),
                       file.size(), &written) != TESMORA_OK)
        return {};
    file.resize(written);
    return file;
}

Bytes PackedPicture(uint32_t width, uint32_t height, uint32_t seed) {
    return PackedPicture(Drawn(SynthKind::kAnime, width, height, seed));
}

// Accepts only 8-bit palette images with a full table of 256 colours; for others it returns false
// and leaves `picture_ret` untouched.
bool ReadPalettedPng(const std::string& path, IndexedPicture* picture_ret) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point, so it must be set before the first call
    // that reads. The branch then frees what was made so far.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    // No transformation is asked for, so the rows hold palette indices as stored, one byte a
    // pixel. They belong to `info` and must be copied before it is destroyed.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    bool ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
    png_colorp plte = nullptr;
    int count = 0;
    ok = ok && png_get_PLTE(png, info, &plte, &count) && count == 256;
    if (ok) {
        const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        png_bytepp rows = png_get_rows(png, info);
        picture_ret->width = w;
        picture_ret->height = h;
        picture_ret->palette.clear();
        for (int k = 0; k < 256; ++k) {
            picture_ret->palette.push_back(plte[k].red);
            picture_ret->palette.push_back(plte[k].green);
            picture_ret->palette.push_back(plte[k].blue);
        }
        picture_ret->pixels.clear();
        for (png_uint_32 y = 0; y < h; ++y) picture_ret->pixels.insert(picture_ret->pixels.end(), rows[y], rows[y] + w);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}

}  // namespace cli

IndexedPicture Drawn(SynthKind kind, uint32_t width, uint32_t height, uint32_t seed) {
    return SynthAs<IndexedPicture>(MakeSynthPicture(kind, width, height, seed));
}
