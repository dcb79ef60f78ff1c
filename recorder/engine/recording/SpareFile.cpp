#include "engine/recording/SpareFile.h"

#include "engine/recording/RecordFileLock.h"
#include "os/FreeDiskSpace.h"
#include "os/ThreadName.h"
#include "os/UniqueFd.h"
#include "os/WritePlace.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace {

bool HasSpares(int folder)
{
    struct statfs fs {};
    return ::fstatfs(folder, &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

// A nameless file of `bytes` in directory with its pages taken, or -1.
// *unsupported: the directory can never have one.
int MakeSpare(const std::string& directory, std::int64_t bytes, bool* unsupported)
{
    // Reached as the writer reaches it: the file made from the spare is linked there.
    const os::UniqueFd folder(os::OpenWriteFolder(directory, nullptr));
    if (folder.Get() < 0)
        return -1;
    if (!HasSpares(folder.Get())) {
        *unsupported = true;
        return -1;
    }
    const int fd = ::openat(folder.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        *unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
        return -1;
    }
    // Counted before its pages are taken, so the free space never dips.
    os::CountSpacePastEndAsFree(fd);
    // The size stays 0: the file looks new when it is named. When the space
    // is not there the spare is not made; the writer's own create then
    // meets the full folder as it always did.
    if (bytes > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, bytes) != 0) {
        os::CloseCountedFile(fd);
        return -1;
    }
    return fd;
}

} // namespace

SpareFile::~SpareFile()
{
    {
        std::lock_guard guard(lock);
        ending = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
    if (ready >= 0)
        toClose.push_back(ready);
    Close(toClose);
}

void SpareFile::Close(const std::vector<int>& fds)
{
    for (const int fd : fds)
        os::CloseCountedFile(fd);
}

void SpareFile::Prepare(const std::string& directory, std::int64_t bytes)
{
    {
        std::lock_guard guard(lock);
        if (directory.empty() || directory == unsupported || busy || (ready >= 0 && readyDirectory == directory))
            return;
        if (ready >= 0) // made for a folder the series has left
            toClose.push_back(std::exchange(ready, -1));
        wantedDirectory = directory;
        wantedBytes = std::min(bytes, kMostBytes);
        if (!thread.joinable()) {
            thread = std::thread(&SpareFile::Run, this);
            os::SetThreadName(thread.native_handle(), "SpareFile");
        }
    }
    wake.notify_all();
}

SpareFile::Taken SpareFile::Take(const std::string& directory)
{
    std::lock_guard guard(lock);
    if (ready < 0 || readyDirectory != directory)
        return {};
    const Taken taken{ready, readyBytes};
    ready = -1;
    return taken;
}

bool SpareFile::Ready(const std::string& directory) const
{
    std::lock_guard guard(lock);
    return ready >= 0 && readyDirectory == directory;
}

void SpareFile::Return(int fd)
{
    if (fd < 0)
        return;
    {
        std::lock_guard guard(lock);
        toClose.push_back(fd); // a spare was taken, so the thread runs
    }
    wake.notify_all();
}

void SpareFile::Discard()
{
    {
        std::lock_guard guard(lock);
        wantedDirectory.clear();
        ++discards; // one being made now is not kept either
        if (ready < 0)
            return;
        toClose.push_back(std::exchange(ready, -1));
    }
    wake.notify_all();
}

bool SpareFile::GiveBack()
{
    std::vector<int> closing;
    bool held = false;
    {
        std::unique_lock guard(lock);
        wantedDirectory.clear();
        ++discards; // one being made now is closed by the thread
        held = busy || closingSpares || ready >= 0 || !toClose.empty();
        done.wait(guard, [this] { return !busy && !closingSpares; });
        if (ready >= 0)
            toClose.push_back(std::exchange(ready, -1));
        closing = std::exchange(toClose, {});
    }
    Close(closing);
    return held;
}

int SpareFile::Link(int fd, int folder, const std::string& name)
{
    if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    if (errno != ENOENT && errno != EPERM)
        return errno;
    // Without the right to link by descriptor: through its /proc name, as
    // open(2) describes for nameless files.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

void SpareFile::TrimAfter(int fd, std::int64_t end, std::int64_t reserved)
{
    if (end >= 0 && reserved > end)
        os::GiveBackPagesPastEnd(fd, end, reserved - end);
}

void SpareFile::GiveBackLeftovers(const std::string& directory,
                                  const std::function<bool(const std::string& fileName)>& ofSeries)
{
    const os::UniqueFd folder(os::OpenWriteFolder(directory, nullptr));
    if (folder.Get() < 0 || !HasSpares(folder.Get()))
        return;
    const int listed = ::openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!d) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        struct stat info {};
        if (!ofSeries(e->d_name) || ::fstatat(folder.Get(), e->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || os::SpacePastEnd(info) == 0)
            continue;
        const int fd = ::openat(folder.Get(), e->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A file a recording holds is left as it is. The lock taken here
        // goes with the descriptor.
        struct stat open {};
        if (::fstat(fd, &open) == 0 && S_ISREG(open.st_mode) && TryLockRecordFile(fd))
            TrimAfter(fd, open.st_size, open.st_size + static_cast<std::int64_t>(open.st_blocks) * 512);
        ::close(fd);
    }
    ::closedir(d);
}

void SpareFile::Run()
{
    std::unique_lock guard(lock);
    for (;;) {
        wake.wait(guard, [this] { return ending || !toClose.empty() || (!wantedDirectory.empty() && ready < 0); });
        if (ending)
            return;
        if (!toClose.empty()) {
            // Their pages are given back here, not on the writer's thread.
            const std::vector<int> closing = std::exchange(toClose, {});
            closingSpares = true;
            guard.unlock();
            Close(closing);
            guard.lock();
            closingSpares = false;
            done.notify_all();
            continue;
        }
        const std::string directory = wantedDirectory;
        const std::int64_t bytes = wantedBytes;
        wantedDirectory.clear();
        busy = true;
        const std::uint64_t discarded = discards;
        guard.unlock();
        bool never = false;
        const int fd = MakeSpare(directory, bytes, &never);
        guard.lock();
        if (never)
            unsupported = directory;
        if (fd >= 0 && discarded != discards) {
            guard.unlock();
            Close({fd});
            guard.lock();
        } else if (fd >= 0) {
            ready = fd;
            readyBytes = bytes;
            readyDirectory = directory;
        }
        busy = false;
        done.notify_all();
    }
}
