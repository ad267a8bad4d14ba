// Names as the system gives them, turned into text a person or a program can
// read without being fooled: UTF-8 for messages, JSON strings, and back.
#pragma once

#include <filesystem>
#include <string>

// A command-line argument (UTF-8; on Windows WTF-8, so an unpaired surrogate
// survives) as a path, with no code page in between.
std::filesystem::path PathFromArgument(const std::string& argument);

// The path's name in UTF-8 (WTF-8 on Windows), exactly as the system holds
// it: what PathFromArgument turns back into the same path.
std::string PathBytes(const std::filesystem::path& path);

// The name for a message line: control characters, bytes that are not UTF-8
// and the characters that reorder a line escaped as \xNN or \uNNNN, so a
// hostile name cannot drive the terminal.
std::string DisplayName(const std::filesystem::path& path);
std::string DisplayText(const std::string& utf8);

// The name as members of a JSON object: `"key": "..."`, always valid JSON.
// Bytes that are not UTF-8 become U+FFFD, and then `"key_bytes": [...]`
// follows with every byte of the name so nothing is lost. On Windows an
// unpaired surrogate is written as its own \uDXXX escape.
std::string JsonNameMembers(const char* key, const std::filesystem::path& path);

// A JSON string of UTF-8 text (invalid bytes become U+FFFD).
std::string JsonString(const std::string& utf8);

#if defined(_WIN32)
// UTF-16 from the system to WTF-8 and back, losslessly.
std::string WideToUtf8(const std::wstring& wide);
std::wstring Utf8ToWide(const std::string& utf8);
#endif

// Lower-case ASCII letters, for extensions.
std::string AsciiLower(std::string s);
