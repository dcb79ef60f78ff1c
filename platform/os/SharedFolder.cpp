#include "os/SharedFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

// A descriptor of the folder itself, never of what a link points to.
int OpenFolder(const std::string& path) { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }

class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd; }

private:
    int fd;
};

} // namespace

mode_t SharedFolderMode(mode_t areaMode)
{
    const mode_t m = areaMode & 0777;
    return (m | ((m & 0444) >> 2)) & ~mode_t(S_IWOTH);
}

bool PrepareSharedFolder(const std::string& path, mode_t areaMode, gid_t group, std::string& why)
{
    if (path.empty() || path[0] != '/') {
        why = "the shared-memory folder \"" + path + "\" is not an absolute path";
        return false;
    }
    const mode_t mode = SharedFolderMode(areaMode);
    if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
        why = "cannot make " + path + ": " + std::strerror(errno);
        return false;
    }
    const Descriptor folder(OpenFolder(path));
    struct stat st {};
    if (folder.Get() < 0 || fstat(folder.Get(), &st) != 0) {
        why = path + " is not a folder that can be used: " + std::strerror(errno);
        return false;
    }
    if (st.st_uid != geteuid()) {
        why = path + " belongs to another user";
        return false;
    }
    if ((st.st_mode & S_IWOTH) != 0) {
        why = path + " may be written by other users";
        return false;
    }
    const gid_t wanted = group != static_cast<gid_t>(-1) ? group : getegid();
    if (st.st_gid != wanted && fchown(folder.Get(), static_cast<uid_t>(-1), wanted) != 0) {
        why = "cannot give " + path + " group " + std::to_string(wanted) + ": " + std::strerror(errno);
        return false;
    }
    if ((st.st_mode & 07777) != mode && fchmod(folder.Get(), mode) != 0) {
        why = "cannot set the mode of " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

int CheckSharedFolder(const std::string& path)
{
    const Descriptor folder(OpenFolder(path));
    struct stat st {};
    if (folder.Get() < 0 || fstat(folder.Get(), &st) != 0)
        return errno == ELOOP ? EPERM : errno;
    return (st.st_mode & S_IWOTH) != 0 ? EPERM : 0;
}

} // namespace os
