/*
 * Keeps one open descriptor of the directory and opens each file relative to it, so the files stay
 * in that directory even if it is renamed later. The writing methods open, write and close on each
 * call and do nothing while no directory is open.
 */
#include "DiagnosticDirectory.h"

#include <fcntl.h>
#include <unistd.h>

namespace {
void WriteAll(int fd, std::string_view text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // A short write goes on with the rest, 60 of 100 bytes leaving 40; an error ends the
        // writing silently.
        const ssize_t n = write(fd, p, left);
        if (n <= 0)
            return;
        p += n;
        left -= std::size_t(n);
    }
}
} // namespace

DiagnosticDirectory::~DiagnosticDirectory() { Close(); }

bool DiagnosticDirectory::Open(const std::string& dir)
{
    Close();
    if (dir.empty())
        return false;
    const int opened = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0)
        return false;
    fd = opened;
    path = dir;
    return true;
}

void DiagnosticDirectory::Close()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
    path.clear();
}

int DiagnosticDirectory::OpenFile(const std::string& name, int flags) const
{
    // A name with a slash could lead out of the directory.
    if (fd < 0 || name.empty() || name.find('/') != std::string::npos)
        return -1;
    return openat(fd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0640);
}

void DiagnosticDirectory::AppendLine(const std::string& name, std::string_view text) const
{
    const int file = OpenFile(name, O_WRONLY | O_CREAT | O_APPEND);
    if (file < 0)
        return;
    std::string line(text);
    line += '\n';
    WriteAll(file, line);
    close(file);
}

void DiagnosticDirectory::Truncate(const std::string& name) const
{
    const int file = OpenFile(name, O_WRONLY | O_CREAT | O_TRUNC);
    if (file >= 0)
        close(file);
}

void DiagnosticDirectory::WriteAtStart(const std::string& name, std::string_view text) const
{
    // Without O_TRUNC a longer old text keeps its tail: "abc" over "12345" leaves "abc45".
    const int file = OpenFile(name, O_WRONLY | O_CREAT);
    if (file < 0)
        return;
    WriteAll(file, text);
    close(file);
}
