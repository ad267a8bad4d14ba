/*
 * Prints UTF-8 text to stdout and stderr, and moves whole binary streams through stdin and stdout.
 * Each platform has its own Print, behind the same public functions. A stream write that fails in
 * Print leaves its errno in lastOutputError, from which OutputError later makes words. On Windows
 * InitConsole has to run before any input or output, or the C runtime would translate line ends in
 * binary data.
 */
#include "console.h"

#include <cerrno>
#include <cstring>

#include "i18n.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "text.h"
#else
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)

// GetConsoleMode succeeds only on a console handle, so a redirected stream gives false.
bool IsConsole(DWORD which) {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

int lastOutputError = 0;
// Raised by PrintOutUtf8 for the length of one call.
bool textAsUtf8 = false;

// Text for a file or pipe is in the console's code page (the system's ANSI
// one without a console), as Windows' own console programs write it, so
// `type`, `more` and `findstr` in that console show it; UTF-8 when the
// code page is 65001 or for JSON. Characters the code page lacks become "?".
std::string TextForFile(const std::string& utf8, DWORD) {
    UINT cp = GetConsoleOutputCP();
    if (!cp) cp = GetACP();
    if (textAsUtf8 || cp == CP_UTF8) return utf8;
    const std::wstring wide = Utf8ToWide(utf8);
    if (wide.empty()) return "";
    // WideCharToMultiByte fails for these code pages if given the flag. For the others it prevents
    // look-alike substitutes, so a missing character shows up as "?".
    const DWORD flags = cp == CP_UTF7 || cp == 50220 || cp == 54936 ? 0 : WC_NO_BEST_FIT_CHARS;
    // The first call only measures; the second fills a buffer of that size.
    const int n = WideCharToMultiByte(cp, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    // If the conversion fails, the text goes out as UTF-8 rather than not at all.
    if (n <= 0) return utf8;
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(cp, flags, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
    return out;
}

bool Print(FILE* stream, DWORD which, const std::string& utf8) {
    if (IsConsole(which)) {
        // WriteConsoleW bypasses the stdio buffer, so what is waiting there has to go first to
        // keep the order.
        std::fflush(stream);
        const std::wstring wide = Utf8ToWide(utf8);
        DWORD written;
        return WriteConsoleW(GetStdHandle(which), wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
    }
    const std::string text = TextForFile(utf8, which);
    // The flush is part of the test: a full disk may show only when the buffer is written out.
    const bool ok = std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
    if (!ok) lastOutputError = errno;
    return ok;
}

#else

int lastOutputError = 0;

bool Print(FILE* stream, int, const std::string& utf8) {
    const bool ok = std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() && std::fflush(stream) == 0;
    if (!ok) lastOutputError = errno;
    return ok;
}

#endif

}  // namespace

void InitConsole() {
#if defined(_WIN32)
    // Bytes pass through untouched: no CR inserted, no code page applied.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

#if defined(_WIN32)
bool PrintOut(const std::string& utf8) { return Print(stdout, STD_OUTPUT_HANDLE, utf8); }
void PrintErr(const std::string& utf8) { Print(stderr, STD_ERROR_HANDLE, utf8); }
bool StderrIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }
// _isatty is also true for character devices that are not consoles.
bool StdoutIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE) || _isatty(_fileno(stdout)); }
#else
bool PrintOut(const std::string& utf8) { return Print(stdout, 1, utf8); }
void PrintErr(const std::string& utf8) { Print(stderr, 2, utf8); }
bool StderrIsTerminal() { return isatty(2) != 0; }
bool StdoutIsTerminal() { return isatty(1) != 0; }
#endif

bool PrintOutUtf8(const std::string& utf8) {
#if defined(_WIN32)
    textAsUtf8 = true;
    const bool ok = PrintOut(utf8);
    textAsUtf8 = false;
    return ok;
#else
    return PrintOut(utf8);
#endif
}

// Zero means that no stream write has failed in Print so far.
std::string OutputError() { return lastOutputError ? std::strerror(lastOutputError) : "error"; }

bool ReadStandardInput(std::vector<uint8_t>* bytes_ret, std::string* why_ret) {
    bytes_ret->clear();
    uint8_t chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) bytes_ret->insert(bytes_ret->end(), chunk, chunk + n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart. Empty input
    // is a success with no bytes.
    if (std::ferror(stdin)) {
        *why_ret = Format(_("cannot read standard input: %s"), {std::strerror(errno)});
        return false;
    }
    return true;
}

bool WriteStandardOutput(const std::vector<uint8_t>& bytes, std::string* why_ret) {
    // An empty vector may have a null data(), so fwrite is left out; the flush still runs.
    if ((!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) ||
        std::fflush(stdout) != 0) {
        *why_ret = Format(_("cannot write standard output: %s"), {std::strerror(errno)});
        return false;
    }
    return true;
}
