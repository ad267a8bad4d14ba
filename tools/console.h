// Text out to the terminal or a pipe, and the standard streams as binary
// files for `-`. On a Windows console text goes out as UTF-16, so every name
// shows whatever the console's code page; to a pipe or file it is in the
// console's code page (console.cpp says why), JSON in UTF-8.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Sets the standard streams up once, before anything is printed.
void InitConsole();

// Writes UTF-8 text to stdout or stderr as it is. PrintOut is false when
// standard output could not take it (a full disk, a closed pipe);
// OutputError says why.
bool PrintOut(const std::string& utf8);
void PrintErr(const std::string& utf8);
std::string OutputError();
// The same for data that is UTF-8 by definition (JSON), whatever the code page.
bool PrintOutUtf8(const std::string& utf8);

// Whether standard output is a terminal, where binary data is not sent.
bool StdoutIsTerminal();

// Whether stderr is a terminal a person watches (for the progress bar).
bool StderrIsTerminal();

// Standard input read whole, standard output written whole (binary). False
// with the reason in words.
bool ReadStandardInput(std::vector<uint8_t>* bytes_ret, std::string* why_ret);
bool WriteStandardOutput(const std::vector<uint8_t>& bytes, std::string* why_ret);
