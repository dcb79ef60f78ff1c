#pragma once
// Named shared memory between processes (POSIX shm_open + mmap).
// Names begin with "/" and hold no other "/".
#include <cstddef>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace os {

struct SharedMemoryOptions {
    // Mode set explicitly after creation (the umask would otherwise narrow it).
    mode_t mode = 0660;
    // Group given to a created object; (gid_t)-1 keeps the creator's group.
    gid_t group = static_cast<gid_t>(-1);
    // Refuse an existing object that another user owns (a squatted name).
    bool requireOwner = false;
};

enum class ShmMode {
    OpenExisting, // never creates
    CreateOrOpen, // creates when missing, opens otherwise
};

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Opens (or creates) `name` and maps `size` bytes read-write.
    // Returns 0 or an errno value; on failure nothing stays open.
    // An existing object smaller than `size` is refused with EINVAL unless
    // this process owns it, in which case it is grown (a creator that died
    // between creating and sizing leaves such an object).
    int Open(const std::string& name, std::size_t size, ShmMode how, const SharedMemoryOptions& options = {});
    // Unmaps and closes; the named object stays.
    void Close();
    static int Unlink(const std::string& name);

    bool IsOpen() const { return data_ != nullptr; }
    void* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    int Fd() const { return fd_; }
    // True when Open created the object (it is then all zero bytes).
    bool Created() const { return created_; }
    const std::string& Name() const { return name_; }

    // Exclusive lock between every holder of the object, in any process
    // (flock on the object) and between threads sharing this handle.
    void Lock();
    void Unlock();

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
    int fd_ = -1;
    bool created_ = false;
    std::string name_;
    std::mutex lock_;
};

// Scoped SharedMemory::Lock.
class SharedMemoryLock {
public:
    explicit SharedMemoryLock(SharedMemory& m) : m_(m) { m_.Lock(); }
    ~SharedMemoryLock() { m_.Unlock(); }
    SharedMemoryLock(const SharedMemoryLock&) = delete;
    SharedMemoryLock& operator=(const SharedMemoryLock&) = delete;

private:
    SharedMemory& m_;
};

} // namespace os
