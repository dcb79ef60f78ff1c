#include "os/ReplaceFile.h"

#include "os/TempFiles.h"
#include "os/UniqueFd.h"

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

// Where the file is rewritten in place instead (Keep::OwnerAndGroupOrInPlace).
constexpr int kInPlace = -1;

// Gives the new file fd what the file it replaces has: owner, group, mode
// (in this order: a change of owner clears the set-id bits).
int KeepOwnerAndMode(int fd, const struct stat& old, Keep keep, std::string* why)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return errno;
    mode_t mode = old.st_mode & 07777;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        const int err = errno;
        if (keep == Keep::OwnerAndGroupOrInPlace && err == EPERM && old.st_uid == now.st_uid)
            return kInPlace;
        if (keep != Keep::WhatCanBeKept) {
            if (why)
                *why = "its owner and group (uid " + std::to_string(old.st_uid) + ", gid " +
                       std::to_string(old.st_gid) + ") cannot be kept (" + std::strerror(err) + ")";
            return err;
        }
        // The writer's file now: no set-id bits of another's, and no rights
        // beyond others' for a group that is not the file's.
        mode &= 0777;
        if (now.st_gid != old.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
            mode &= ~(070 & ~((mode & 07) << 3));
    }
    return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

// The file itself takes bytes: it stays the same file, with all it had.
int RewriteInPlace(const WritePlace& place, const struct stat& old, std::string_view bytes)
{
    UniqueFd fd(::openat(place.Folder(), place.Name().c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat now {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &now) != 0)
        return errno;
    if (now.st_dev != old.st_dev || now.st_ino != old.st_ino)
        return EAGAIN; // replaced meanwhile by a writer that did not wait
    // Cut after the write, so that a reader meanwhile never finds it empty.
    if (!WriteAll(fd.Get(), bytes) || ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0 ||
        ::fsync(fd.Get()) != 0)
        return errno;
    return fd.Close() ? 0 : errno;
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

int ReplaceFile(const WritePlace& place, std::string_view bytes, mode_t newMode, std::string* why, Keep keep)
{
    std::string temp;
    const int fd = CreateTempAt(place.Folder(), place.Name(), newMode, &temp);
    if (fd < 0)
        return errno;
    int err = 0;
    struct stat old {};
    if (::fstatat(place.Folder(), place.Name().c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
        err = KeepOwnerAndMode(fd, old, keep, why);
    if (err == 0 && (!WriteAll(fd, bytes) || ::fsync(fd) != 0))
        err = errno;
    // Renamed while still open and locked, so that no sweep takes it for stale.
    if (err == 0 && ::renameat(place.Folder(), temp.c_str(), place.Folder(), place.Name().c_str()) != 0)
        err = errno;
    if (err != 0)
        ::unlinkat(place.Folder(), temp.c_str(), 0);
    ::close(fd); // after fsync, close has nothing left to report
    if (err == kInPlace)
        return RewriteInPlace(place, old, bytes);
    if (err == 0) {
        const int dfd = ::openat(place.Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    return err;
}

int ReplaceFile(const std::string& file, std::string_view bytes, mode_t newMode, std::string* why, Keep keep)
{
    WritePlace place;
    if (const int err = FindWritePlace(file, LastName::Follow, &place, why); err != 0)
        return err;
    return ReplaceFile(place, bytes, newMode, why, keep);
}

} // namespace os
