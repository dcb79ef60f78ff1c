#include "os/VirtualMemory.h"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace os {

void* MappedVirtualMemory::Allocate(std::size_t bytes, int* error)
{
    if (bytes == 0) {
        if (error)
            *error = EINVAL;
        return nullptr;
    }
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (block == MAP_FAILED) {
        if (error)
            *error = errno;
        return nullptr;
    }
#ifdef MADV_HUGEPAGE
    madvise(block, bytes, MADV_HUGEPAGE);  // best effort: fewer TLB misses
#endif
    // MAP_POPULATE is silent when it cannot fault everything in; touching
    // each page makes sure the memory is really there before capture starts.
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t step = page > 0 ? static_cast<std::size_t>(page) : 4096;
    auto* bytesPtr = static_cast<volatile unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; i += step)
        bytesPtr[i] = 0;
    if (error)
        *error = 0;
    return block;
}

void MappedVirtualMemory::Free(void* block, std::size_t bytes)
{
    if (block)
        munmap(block, bytes);
}

VirtualMemoryAllocator& SystemVirtualMemory()
{
    static MappedVirtualMemory allocator;
    return allocator;
}

} // namespace os
