/*
 * Maps a file as shared memory and keeps its descriptor open, since the lock between processes is
 * taken on it. Open works on local variables and fills the members only after mmap succeeded, so a
 * failed call leaves the object closed. Close brings the object back to its empty state and also
 * runs at the start of Open and on destruction.
 */
#include "os/SharedMemory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {
bool IsFilePath(const std::string& path) { return path.size() > 1 && path[0] == '/' && path.back() != '/'; }
} // namespace

SharedMemory::~SharedMemory() { Close(); }

int SharedMemory::Open(const std::string& path, std::size_t bytes, ShmMode how, const SharedMemoryOptions& options)
{
    // The earlier area is let go before the arguments are checked, so even a call refused with
    // EINVAL ends it.
    Close();
    if (bytes == 0 || !IsFilePath(path))
        return EINVAL;

    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    bool fresh = false;
    int opened = -1;
    if (how == ShmMode::CreateOrOpen) {
        // O_EXCL lets just one of several racing creators see the area as fresh; the others get
        // EEXIST and go on to the plain open below.
        opened = open(path.c_str(), kFlags | O_CREAT | O_EXCL, options.mode);
        if (opened >= 0) {
            fresh = true;
        } else if (errno != EEXIST) {
            return errno;
        }
    }
    if (opened < 0) {
        opened = open(path.c_str(), kFlags);
        if (opened < 0)
            return errno == ELOOP ? EPERM : errno;
    }

    // The error is passed by value, so unlink and close cannot overwrite it. The name is removed
    // only when this call made the file.
    auto fail = [&](int err) {
        if (fresh)
            unlink(path.c_str());
        close(opened);
        return err;
    };

    if (fresh) {
        if (fchmod(opened, options.mode) != 0)
            return fail(errno);
        if (options.group != static_cast<gid_t>(-1) && fchown(opened, static_cast<uid_t>(-1), options.group) != 0)
            return fail(errno);
        if (ftruncate(opened, static_cast<off_t>(bytes)) != 0)
            return fail(errno);
    } else {
        struct stat st {};
        if (fstat(opened, &st) != 0)
            return fail(errno);
        // A FIFO or a device under an area's name is no area.
        if (!S_ISREG(st.st_mode))
            return fail(EPERM);
        const bool ours = st.st_uid == geteuid();
        if (options.requireOwner && !ours)
            return fail(EPERM);
        // A larger file is accepted at its own size, and only its first `bytes` bytes are mapped.
        if (static_cast<std::size_t>(st.st_size) < bytes) {
            // Mapping past the end of the file would fault on first touch.
            if (!ours || how != ShmMode::CreateOrOpen)
                return fail(EINVAL);
            if (ftruncate(opened, static_cast<off_t>(bytes)) != 0)
                return fail(errno);
        }
    }

    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, opened, 0);
    if (p == MAP_FAILED)
        return fail(errno);

    data = p;
    size = bytes;
    fd = opened;
    created = fresh;
    name = path;
    return 0;
}

void SharedMemory::Close()
{
    if (data)
        munmap(data, size);
    if (fd >= 0)
        close(fd);
    data = nullptr;
    size = 0;
    fd = -1;
    created = false;
    name.clear();
}

int SharedMemory::Unlink(const std::string& path) { return unlink(path.c_str()) == 0 ? 0 : errno; }

void SharedMemory::Lock()
{
    // The mutex comes first because flock belongs to the open file: a second thread using the same
    // descriptor would be granted the lock at once.
    lock.lock();
    if (fd >= 0) {
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

void SharedMemory::Unlock()
{
    // Reverse order of Lock. Were the mutex released first, another thread could pass its flock on
    // the shared descriptor and then lose it to this LOCK_UN.
    if (fd >= 0)
        flock(fd, LOCK_UN);
    lock.unlock();
}

} // namespace os
