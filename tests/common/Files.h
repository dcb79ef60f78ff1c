#pragma once
// Whole-file reads and writes for checking what the code under test wrote.
#include <string>

namespace testsupport {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// The text of a UTF-16 little-endian file (such as the message log) as
// UTF-8; a lone surrogate becomes U+FFFD. Empty when it cannot be read.
std::string ReadUtf16LeFile(const std::string& path);
// Replaces the file's contents with text.
void WriteFile(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);
// How often `what` occurs in text, without overlaps.
int CountOccurrences(const std::string& text, const std::string& what);

} // namespace testsupport
