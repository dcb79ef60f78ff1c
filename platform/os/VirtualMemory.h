#pragma once
// Large read-write memory blocks for the recording buffer.
// The allocator is an interface so that tests can make allocations fail.

#include <cstddef>

namespace os {

class VirtualMemoryAllocator {
public:
    virtual ~VirtualMemoryAllocator() = default;

    // A block of `bytes` read-write bytes, or nullptr with *error set to errno.
    virtual void* Allocate(std::size_t bytes, int* error) = 0;
    virtual void Free(void* block, std::size_t bytes) = 0;
};

// Anonymous private mappings, every page faulted in at allocation so that the
// capture path never waits for the kernel to supply a page.
class MappedVirtualMemory final : public VirtualMemoryAllocator {
public:
    void* Allocate(std::size_t bytes, int* error) override;
    void Free(void* block, std::size_t bytes) override;
};

// The process-wide mmap allocator.
VirtualMemoryAllocator& SystemVirtualMemory();

} // namespace os
