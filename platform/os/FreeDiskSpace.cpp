/*
 * Reports the space of a file system, adding the pages that registered open files hold past their
 * ends. One lock guards the list of those files and is also held while such pages are given back
 * and while the totals are read, so the system's figure and the list's sum belong to the same
 * moment.
 */
#include "os/FreeDiskSpace.h"

#include <algorithm>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace os {

namespace {

// The descriptor is not owned; device and inode, taken at registration, tell whether the number
// still means the same file.
struct CountedFile {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

std::mutex countedLock;
std::vector<CountedFile> counted;

// What the counted files of one file system hold past their ends
// (countedLock held).
std::uint64_t CountedPastEnd(dev_t device)
{
    std::uint64_t bytes = 0;
    for (const CountedFile& file : counted) {
        struct stat info {};
        // A descriptor closed elsewhere fails fstat, and a reused one shows another device or
        // inode; both add nothing.
        if (::fstat(file.fd, &info) == 0 && info.st_dev == file.device && info.st_ino == file.inode &&
            info.st_dev == device)
            bytes += SpacePastEnd(info);
    }
    return bytes;
}

} // namespace

void CountSpacePastEndAsFree(int fd)
{
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return;
    std::lock_guard guard(countedLock);
    // Registering a descriptor again replaces its old entry, so its pages are not added twice.
    std::erase_if(counted, [fd](const CountedFile& file) { return file.fd == fd; });
    counted.push_back({fd, info.st_dev, info.st_ino});
}

void StopCountingSpacePastEnd(int fd)
{
    std::lock_guard guard(countedLock);
    std::erase_if(counted, [fd](const CountedFile& file) { return file.fd == fd; });
}

void CloseCountedFile(int fd)
{
    std::lock_guard guard(countedLock);
    ::close(fd);
    // Another thread may already have been given this number by open(), but it cannot register it
    // before the lock is released, so only the old entry goes.
    std::erase_if(counted, [fd](const CountedFile& file) { return file.fd == fd; });
}

void GiveBackPagesPastEnd(int fd, std::int64_t from, std::int64_t length)
{
    std::lock_guard guard(countedLock);
    ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, from, length);
}

std::uint64_t SpacePastEnd(const struct stat& info)
{
    const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t allocated = static_cast<std::uint64_t>(info.st_blocks) * 512;
    // The size is rounded up to whole pages: with 4096-byte pages, 5000 bytes use 8192, so 32
    // blocks of 512 (16384 bytes) leave 8192 past the end.
    const std::uint64_t used = (static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)) + page - 1) / page * page;
    return allocated > used ? allocated - used : 0;
}

bool GetFreeDiskSpace(const std::string& path, DiskSpace& out)
{
    std::string p = path.empty() ? std::string(".") : path;
    for (;;) {
        struct statvfs st {};
        // Read as one with what the counted files hold: a file closed or
        // trimmed meanwhile is seen either before or after.
        std::lock_guard guard(countedLock);
        if (::statvfs(p.c_str(), &st) == 0) {
            const std::uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
            out.availableBytes = static_cast<std::uint64_t>(st.f_bavail) * unit;
            out.totalBytes = static_cast<std::uint64_t>(st.f_blocks) * unit;
            out.freeBytes = static_cast<std::uint64_t>(st.f_bfree) * unit;
            struct stat folder {};
            if (::stat(p.c_str(), &folder) == 0) {
                const std::uint64_t held = CountedPastEnd(folder.st_dev);
                // Capped at the total, so the added pages cannot report more space than the file
                // system has.
                out.availableBytes = std::min(out.availableBytes + held, out.totalBytes);
                out.freeBytes = std::min(out.freeBytes + held, out.totalBytes);
            }
            return true;
        }
        // Not there (yet): ask the directory above it.
        while (p.size() > 1 && p.back() == '/')
            p.pop_back();
        const auto slash = p.find_last_of('/');
        if (slash == std::string::npos) {
            if (p == ".")
                return false;
            p = ".";
        } else if (slash == 0) {
            if (p == "/")
                return false;
            p = "/";
        } else {
            // Drops the last component: "/a/b/c" becomes "/a/b", then "/a", then "/"; a relative
            // "a/b" ends at ".".
            p.erase(slash);
        }
    }
}

} // namespace os
