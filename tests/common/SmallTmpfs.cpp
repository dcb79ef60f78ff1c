#include "common/SmallTmpfs.h"

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace testsupport {

namespace {

// Before main, while the process has a single thread, so that every thread
// shares the namespace. Private: nothing mounted here reaches other processes.
int PrivateMountsError()
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return errno;
    return 0;
}

const int privateMountsError = PrivateMountsError();

} // namespace

SmallTmpfs::SmallTmpfs(std::uint64_t bytes) : TempDir("kelvra-tmpfs")
{
    if (privateMountsError != 0) {
        failure = std::string("no mount namespace of its own: ") + std::strerror(privateMountsError);
        return;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        failure = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted = true;
}

SmallTmpfs::~SmallTmpfs()
{
    // Files still open somewhere keep it alive until they are closed.
    if (mounted)
        ::umount2(path().c_str(), MNT_DETACH);
}

std::uint64_t SmallTmpfs::TotalBytes() const
{
    struct statvfs st {};
    return ::statvfs(path().c_str(), &st) == 0 ? std::uint64_t{st.f_blocks} * st.f_frsize : 0;
}

std::uint64_t SmallTmpfs::UsedBytes() const
{
    struct statvfs st {};
    return ::statvfs(path().c_str(), &st) == 0 ? std::uint64_t{st.f_blocks - st.f_bfree} * st.f_frsize : 0;
}

} // namespace testsupport
