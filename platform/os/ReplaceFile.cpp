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

// Gives the new file fd what the file it replaces has: owner, group, mode
// (in this order: a change of owner clears the set-id bits).
int KeepOwnerAndMode(int fd, const struct stat& old, std::string* why)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return errno;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        const int err = errno;
        if (why)
            *why = "its owner and group (uid " + std::to_string(old.st_uid) + ", gid " + std::to_string(old.st_gid) +
                   ") cannot be kept (" + std::strerror(err) + ")";
        return err;
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

} // namespace

std::string ParentFolder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

int ReplaceFile(const WritePlace& place, std::string_view bytes, mode_t newMode, std::string* why)
{
    std::string temp;
    const int fd = CreateTempAt(place.Folder(), place.Name(), newMode, &temp);
    if (fd < 0)
        return errno;
    int err = 0;
    struct stat old {};
    if (::fstatat(place.Folder(), place.Name().c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
        err = KeepOwnerAndMode(fd, old, why);
    if (err == 0 && (!WriteAll(fd, bytes) || ::fsync(fd) != 0))
        err = errno;
    // Renamed while still open and locked, so that no sweep takes it for stale.
    if (err == 0 && ::renameat(place.Folder(), temp.c_str(), place.Folder(), place.Name().c_str()) != 0)
        err = errno;
    if (err != 0)
        ::unlinkat(place.Folder(), temp.c_str(), 0);
    ::close(fd); // after fsync, close has nothing left to report
    if (err == 0) {
        const int dfd = ::openat(place.Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    return err;
}

int ReplaceFile(const std::string& file, std::string_view bytes, mode_t newMode, std::string* why)
{
    WritePlace place;
    if (const int err = FindWritePlace(file, LastName::Follow, &place, why); err != 0)
        return err;
    return ReplaceFile(place, bytes, newMode, why);
}

} // namespace os
