#pragma once
// The directory of the agent's diagnostic files. Off unless configured; files
// in it are opened without following symbolic links.
#include <string>
#include <string_view>

class DiagnosticDirectory {
public:
    DiagnosticDirectory() = default;
    ~DiagnosticDirectory();
    DiagnosticDirectory(const DiagnosticDirectory&) = delete;
    DiagnosticDirectory& operator=(const DiagnosticDirectory&) = delete;

    // False when dir is empty, missing, a link or not a directory.
    bool Open(const std::string& dir);
    void Close();
    bool IsOpen() const { return fd >= 0; }
    const std::string& Path() const { return path; }

    // A file of the directory (flags as for open(2); O_NOFOLLOW and O_CLOEXEC
    // are added, mode 0640), or -1.
    int OpenFile(const std::string& name, int flags) const;
    // Appends text and a line end to an 8-bit trace file.
    void AppendLine(const std::string& name, std::string_view text) const;
    // Empties a file (or creates it empty).
    void Truncate(const std::string& name) const;
    // Writes text from the file's start without truncating it.
    void WriteAtStart(const std::string& name, std::string_view text) const;

private:
    int fd = -1;
    std::string path;
};
