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

    // Opens (or creates) `objectName` and maps `bytes` bytes read-write.
    // Returns 0 or an errno value; on failure nothing stays open.
    // An existing object smaller than `bytes` is refused with EINVAL unless
    // this process owns it, in which case it is grown (a creator that died
    // between creating and sizing leaves such an object).
    int Open(const std::string& objectName, std::size_t bytes, ShmMode how, const SharedMemoryOptions& options = {});
    // Unmaps and closes; the named object stays.
    void Close();
    static int Unlink(const std::string& name);

    bool IsOpen() const { return data != nullptr; }
    void* Data() const { return data; }
    std::size_t Size() const { return size; }
    int Fd() const { return fd; }
    // True when Open created the object (it is then all zero bytes).
    bool Created() const { return created; }
    const std::string& Name() const { return name; }

    // Exclusive lock between every holder of the object, in any process
    // (flock on the object) and between threads sharing this handle.
    void Lock();
    void Unlock();

private:
    void* data = nullptr;
    std::size_t size = 0;
    int fd = -1;
    bool created = false;
    std::string name;
    std::mutex lock;
};

// Scoped SharedMemory::Lock.
class SharedMemoryLock {
public:
    explicit SharedMemoryLock(SharedMemory& m) : memory(m) { memory.Lock(); }
    ~SharedMemoryLock() { memory.Unlock(); }
    SharedMemoryLock(const SharedMemoryLock&) = delete;
    SharedMemoryLock& operator=(const SharedMemoryLock&) = delete;

private:
    SharedMemory& memory;
};

} // namespace os
