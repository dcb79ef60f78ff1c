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
    // Not populated by mmap itself: the huge-page advice must come before
    // the pages are faulted in, or it is given to pages that already exist.
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        if (error)
            *error = errno;
        return nullptr;
    }
#ifdef MADV_HUGEPAGE
    madvise(block, bytes, MADV_HUGEPAGE); // best effort: fewer TLB misses
#endif
    // Every page is faulted in now so that the capture path never waits for
    // the kernel. MADV_POPULATE_WRITE says when the memory is not there,
    // which lets the caller ask for less; older kernels get each page touched.
    bool populated = false;
#ifdef MADV_POPULATE_WRITE
    if (madvise(block, bytes, MADV_POPULATE_WRITE) == 0) {
        populated = true;
    } else if (errno != EINVAL) {
        const int populateError = errno;
        munmap(block, bytes);
        if (error)
            *error = populateError;
        return nullptr;
    }
#endif
    if (!populated) {
        const long page = sysconf(_SC_PAGESIZE);
        const std::size_t step = page > 0 ? static_cast<std::size_t>(page) : 4096;
        auto* bytesPtr = static_cast<volatile unsigned char*>(block);
        for (std::size_t i = 0; i < bytes; i += step)
            bytesPtr[i] = 0;
    }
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
