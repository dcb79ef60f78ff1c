#pragma once
// A small tmpfs of the test's own, for recordings onto a file system that
// fills. Mounting needs the right to (root); Mounted() says whether it
// worked, so that a test can skip itself where it did not. A test program
// that uses it runs in a mount namespace of its own, made before any of its
// threads start, so the file system goes away with the process however the
// process ends, and no other process sees it.
#include "common/TempDir.h"

#include <cstdint>
#include <string>

namespace testsupport {

// The directory it is mounted on; removed after it is unmounted.
class SmallTmpfs : public TempDir {
public:
    explicit SmallTmpfs(std::uint64_t bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return mounted; }
    // Why it is not mounted.
    const std::string& Failure() const { return failure; }
    // The file system's size and what its files take, from statvfs.
    std::uint64_t TotalBytes() const;
    std::uint64_t UsedBytes() const;

private:
    bool mounted = false;
    std::string failure;
};

} // namespace testsupport
