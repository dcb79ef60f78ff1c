#include "engine/recording/SeriesClaim.h"

#include "os/UniqueFd.h"
#include "os/WritePlace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A claim file whose name was taken in the meantime by another holder's
// removal is opened again; a few rounds settle any such race.
constexpr int kOpenRounds = 4;

constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string ErrorText(int error)
{
    char text[256];
    return strerror_r(error, text, sizeof text);
}

SeriesClaim::Taken Unusable(const std::string& path, const std::string& why)
{
    SeriesClaim::Taken taken;
    taken.unusable = "The series lock file " + path + " cannot be used (" + why +
                     "): a second recorder of the series is not kept out";
    return taken;
}

// Why a claim file could not be opened.
std::string OpenFailureText(int folder, const std::string& name, int error)
{
    struct stat named {};
    if (error == ELOOP && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(named.st_mode))
        return "it is a symbolic link";
    return ErrorText(error);
}

} // namespace

std::string SeriesClaim::PathOf(const std::string& directory, const std::string& baseName)
{
    std::string folder = directory;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "." + baseName + ".lock";
}

SeriesClaim::Taken SeriesClaim::Take(const std::string& directory, const std::string& baseName)
{
    const std::string wanted = PathOf(directory, baseName);
    if (fd >= 0 && wanted == path)
        return {};
    Release();
    // The claim is made and removed in the folder as the series' files reach
    // it, never through a link of another user put in its place.
    std::string why;
    os::UniqueFd reached(os::OpenWriteFolder(directory, &why));
    if (reached.Get() < 0)
        return Unusable(wanted, why.empty() ? ErrorText(errno) : why);
    const std::string name = "." + baseName + ".lock";
    for (int round = 0; round < kOpenRounds; ++round) {
        // Read access suffices for the lock, so that a claim file another
        // user of the folder made can be locked as well.
        bool existed = true;
        int handle = ::openat(reached.Get(), name.c_str(), kOpenFlags);
        if (handle < 0 && errno == ENOENT) {
            existed = false;
            handle = ::openat(reached.Get(), name.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0666);
            if (handle < 0 && errno == EEXIST)
                continue;
        }
        if (handle < 0)
            return Unusable(wanted, OpenFailureText(reached.Get(), name, errno));
        struct stat open {};
        if (::fstat(handle, &open) != 0) {
            const int error = errno;
            ::close(handle);
            return Unusable(wanted, ErrorText(error));
        }
        if (!S_ISREG(open.st_mode)) {
            ::close(handle);
            return Unusable(wanted, std::string("it is ") + os::FileKindText(open.st_mode));
        }
        if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(handle);
            if (error != EWOULDBLOCK)
                return Unusable(wanted, "it cannot be locked: " + ErrorText(error));
            // The holder's user is not known to others; the file's owner is
            // who made the claim, or who planted it.
            Taken taken;
            taken.refused = true;
            taken.holder = "its lock file " + wanted + " belongs to " + os::UserText(open.st_uid);
            return taken;
        }
        // The holder before removes the name while it still holds the lock:
        // a lock on a file that no longer has the name claims nothing.
        struct stat named {};
        if (::fstatat(reached.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, open)) {
            ::close(handle);
            continue;
        }
        fd = handle;
        folder = std::move(reached);
        fileName = name;
        path = wanted;
        device = open.st_dev;
        inode = open.st_ino;
        Taken taken;
        taken.abandoned = existed && open.st_size == 0;
        return taken;
    }
    return Unusable(wanted, "it was replaced again and again while it was being locked");
}

void SeriesClaim::Release()
{
    if (fd < 0)
        return;
    // Only the empty file of the claim is removed: a file of that name with
    // something in it is not one of ours.
    struct stat named {};
    if (::fstatat(folder.Get(), fileName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == device &&
        named.st_ino == inode && named.st_size == 0)
        ::unlinkat(folder.Get(), fileName.c_str(), 0);
    ::close(fd);
    fd = -1;
    folder.Reset();
    fileName.clear();
    path.clear();
}
