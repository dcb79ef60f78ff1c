#pragma once
// Small helpers shared by the engine tests: waiting for a condition with a
// deadline, private temporary directories and whole-file reads.
#include <chrono>
#include <functional>
#include <string>

namespace testsupport {

// Polls until the condition holds or the deadline passes; returns whether
// it held. Tests never sleep for a fixed time instead.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::milliseconds(10000));

// A fresh directory under $TMPDIR (or /tmp), removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return dir; } // without trailing '/'
    std::string slash() const { return dir + "/"; }  // with trailing '/'

private:
    std::string dir;
};

// The file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);

// UTF-16LE bytes of an ASCII/UTF-8 text (for expected log contents).
std::string Utf16le(const std::u16string& text);

} // namespace testsupport
