#include "os/ReplaceFile.h"

#include "os/TempFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

const char* FileKindText(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return "a directory";
    case S_IFCHR:
        return "a character device";
    case S_IFBLK:
        return "a block device";
    case S_IFIFO:
        return "a FIFO";
    case S_IFSOCK:
        return "a socket";
    default:
        return "not a regular file";
    }
}

std::string ParentFolder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool ResolveReplaceTarget(const std::string& path, std::string* target, std::string* why)
{
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
            *target = p; // absent (or unreachable: the write says why)
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            *why = std::string("it is ") + FileKindText(st.st_mode);
            return false;
        }
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 4096, '\0');
        const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n < 0) {
            *why = std::string("its link cannot be read (") + std::strerror(errno) + ")";
            return false;
        }
        link.resize(static_cast<std::size_t>(n));
        p = !link.empty() && link[0] == '/' ? link : ParentFolder(p) + "/" + link;
    }
    *why = "it is a chain of too many symbolic links";
    return false;
}

int ReplaceFile(const std::string& file, std::string_view bytes, mode_t newMode)
{
    std::string temp;
    const int fd = CreateTempBeside(file, newMode, &temp);
    if (fd < 0)
        return errno;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
    int err = 0;
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0)
        err = errno;
    // Renamed while still open and locked, so that no sweep takes it for stale.
    if (err == 0 && ::rename(temp.c_str(), file.c_str()) != 0)
        err = errno;
    if (err != 0)
        ::unlink(temp.c_str());
    ::close(fd); // after fsync, close has nothing left to report
    if (err == 0) {
        const int dfd = ::open(ParentFolder(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    return err;
}

} // namespace os
