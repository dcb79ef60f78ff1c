#include "DiagnosticDirectory.h"

#include <fcntl.h>
#include <unistd.h>

namespace {
void WriteAll(int fd, std::string_view text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n <= 0)
            return;
        p += n;
        left -= std::size_t(n);
    }
}
} // namespace

DiagnosticDirectory::~DiagnosticDirectory() { Close(); }

bool DiagnosticDirectory::Open(const std::string& path)
{
    Close();
    if (path.empty())
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    fd_ = fd;
    path_ = path;
    return true;
}

void DiagnosticDirectory::Close()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    path_.clear();
}

int DiagnosticDirectory::OpenFile(const std::string& name, int flags) const
{
    if (fd_ < 0 || name.empty() || name.find('/') != std::string::npos)
        return -1;
    return openat(fd_, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0640);
}

void DiagnosticDirectory::AppendLine(const std::string& name, std::string_view text) const
{
    const int fd = OpenFile(name, O_WRONLY | O_CREAT | O_APPEND);
    if (fd < 0)
        return;
    std::string line(text);
    line += '\n';
    WriteAll(fd, line);
    close(fd);
}

void DiagnosticDirectory::Truncate(const std::string& name) const
{
    const int fd = OpenFile(name, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd >= 0)
        close(fd);
}

void DiagnosticDirectory::WriteAtStart(const std::string& name, std::string_view text) const
{
    const int fd = OpenFile(name, O_WRONLY | O_CREAT);
    if (fd < 0)
        return;
    WriteAll(fd, text);
    close(fd);
}
