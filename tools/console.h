// Text out to the terminal or a pipe, and the standard streams as binary
// files for `-`. On a Windows console text goes out as UTF-16, so every name
// shows whatever the console's code page; to a pipe or file it is UTF-8.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Sets the standard streams up once, before anything is printed.
void InitConsole();

// Writes UTF-8 text to stdout or stderr as it is.
void PrintOut(const std::string& utf8);
void PrintErr(const std::string& utf8);

// Whether stderr is a terminal a person watches (for the progress bar).
bool StderrIsTerminal();

// Standard input read whole, standard output written whole (binary). False
// with the reason in words.
bool ReadStandardInput(std::vector<uint8_t>* bytes_ret, std::string* why_ret);
bool WriteStandardOutput(const std::vector<uint8_t>& bytes, std::string* why_ret);
