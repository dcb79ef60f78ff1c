#include "os/SharedMemory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

SharedMemory::~SharedMemory() { Close(); }

int SharedMemory::Open(const std::string& name, std::size_t size, ShmMode how, const SharedMemoryOptions& options)
{
    Close();
    if (size == 0 || name.size() < 2 || name[0] != '/' || name.find('/', 1) != std::string::npos)
        return EINVAL;

    bool created = false;
    int fd = -1;
    if (how == ShmMode::CreateOrOpen) {
        fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, options.mode);
        if (fd >= 0) {
            created = true;
        } else if (errno != EEXIST) {
            return errno;
        }
    }
    if (fd < 0) {
        fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (fd < 0)
            return errno;
    }

    auto fail = [&](int err) {
        if (created)
            shm_unlink(name.c_str());
        close(fd);
        return err;
    };

    if (created) {
        if (fchmod(fd, options.mode) != 0)
            return fail(errno);
        if (options.group != static_cast<gid_t>(-1) && fchown(fd, static_cast<uid_t>(-1), options.group) != 0)
            return fail(errno);
        if (ftruncate(fd, static_cast<off_t>(size)) != 0)
            return fail(errno);
    } else {
        struct stat st {};
        if (fstat(fd, &st) != 0)
            return fail(errno);
        const bool ours = st.st_uid == geteuid();
        if (options.requireOwner && !ours)
            return fail(EPERM);
        if (static_cast<std::size_t>(st.st_size) < size) {
            // Mapping past the end of the object would fault on first touch.
            if (!ours || how != ShmMode::CreateOrOpen)
                return fail(EINVAL);
            if (ftruncate(fd, static_cast<off_t>(size)) != 0)
                return fail(errno);
        }
    }

    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED)
        return fail(errno);

    data_ = p;
    size_ = size;
    fd_ = fd;
    created_ = created;
    name_ = name;
    return 0;
}

void SharedMemory::Close()
{
    if (data_)
        munmap(data_, size_);
    if (fd_ >= 0)
        close(fd_);
    data_ = nullptr;
    size_ = 0;
    fd_ = -1;
    created_ = false;
    name_.clear();
}

int SharedMemory::Unlink(const std::string& name) { return shm_unlink(name.c_str()) == 0 ? 0 : errno; }

void SharedMemory::Lock()
{
    lock_.lock();
    if (fd_ >= 0) {
        while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

void SharedMemory::Unlock()
{
    if (fd_ >= 0)
        flock(fd_, LOCK_UN);
    lock_.unlock();
}

} // namespace os
