#include "console.h"

#include <cerrno>
#include <cstring>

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

bool IsConsole(DWORD which) {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

void Print(FILE* stream, DWORD which, const std::string& utf8) {
    if (IsConsole(which)) {
        std::fflush(stream);
        const std::wstring wide = Utf8ToWide(utf8);
        DWORD written;
        WriteConsoleW(GetStdHandle(which), wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

#else

void Print(FILE* stream, int, const std::string& utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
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
void PrintOut(const std::string& utf8) { Print(stdout, STD_OUTPUT_HANDLE, utf8); }
void PrintErr(const std::string& utf8) { Print(stderr, STD_ERROR_HANDLE, utf8); }
bool StderrIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }
#else
void PrintOut(const std::string& utf8) { Print(stdout, 1, utf8); }
void PrintErr(const std::string& utf8) { Print(stderr, 2, utf8); }
bool StderrIsTerminal() { return isatty(2) != 0; }
#endif

bool ReadStandardInput(std::vector<uint8_t>* bytes_ret, std::string* why_ret) {
    bytes_ret->clear();
    uint8_t chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) bytes_ret->insert(bytes_ret->end(), chunk, chunk + n);
    if (std::ferror(stdin)) {
        *why_ret = std::string("cannot read standard input: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool WriteStandardOutput(const std::vector<uint8_t>& bytes, std::string* why_ret) {
    if ((!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) ||
        std::fflush(stdout) != 0) {
        *why_ret = std::string("cannot write standard output: ") + std::strerror(errno);
        return false;
    }
    return true;
}
