#pragma once
// Shared memory between processes: files in a folder of their own, mapped
// with mmap. The folder decides who may create, hold or replace an area (see
// SharedFolder.h); the world-writable POSIX namespace is not used, since any
// local user could take a name there first.
#include <cstddef>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace os {

struct SharedMemoryOptions {
    // Mode set explicitly after creation (the umask would otherwise narrow it).
    mode_t mode = 0660;
    // Group given to a created area; (gid_t)-1 keeps the creator's group.
    gid_t group = static_cast<gid_t>(-1);
    // Refuse an existing area that another user owns (EPERM).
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

    // Opens (or creates) the area at the absolute `path` and maps `bytes`
    // bytes read-write. A link or anything but a regular file at the path is
    // refused. Returns 0 or an errno value; on failure nothing stays open.
    // An existing area smaller than `bytes` is refused with EINVAL unless
    // this process owns it, in which case it is grown (a creator that died
    // between creating and sizing leaves such an area).
    int Open(const std::string& path, std::size_t bytes, ShmMode how, const SharedMemoryOptions& options = {});
    // Unmaps and closes; the file stays.
    void Close();
    static int Unlink(const std::string& path);

    bool IsOpen() const { return data != nullptr; }
    void* Data() const { return data; }
    std::size_t Size() const { return size; }
    int Fd() const { return fd; }
    // True when Open created the area (it is then all zero bytes).
    bool Created() const { return created; }
    // The path it was opened under.
    const std::string& Name() const { return name; }

    // Exclusive lock between every holder of the area, in any process
    // (flock on the file) and between threads sharing this handle.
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
