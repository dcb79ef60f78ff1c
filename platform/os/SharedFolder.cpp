/*
 * Vets the folder that holds shared-memory areas, for the process that makes them and for those
 * that use them. The creator's side makes the folder or brings an own one to the wanted mode and
 * group; the user's side changes nothing and only answers whether the folder is acceptable. Both
 * open the folder once and judge that descriptor, so the folder that fstat described is the one
 * that fchown and fchmod then change, even if the path is renamed meanwhile.
 */
#include "os/SharedFolder.h"

#include "os/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace os {

namespace {

// A descriptor of the folder itself, never of what a link points to.
int OpenFolder(const std::string& path) { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }

// The process's own group or one of its supplementary ones.
bool IsMember(gid_t group)
{
    // The system need not list the effective group in getgroups, so it is compared on its own.
    if (getegid() == group)
        return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    // If the list grew since it was counted, this call fails with -1 and the empty list makes the
    // answer "not a member".
    const int got = getgroups(n, groups.data());
    groups.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

} // namespace

mode_t SharedFolderMode(mode_t areaMode)
{
    const mode_t m = areaMode & 0777;
    // Each read bit is copied onto the execute bit of its class, which a folder needs to be
    // entered: 0660 becomes 0770, 0640 becomes 0750, and 0666 becomes 0775 once others' write bit
    // is taken off.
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
    const UniqueFd folder(OpenFolder(path));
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
    // The group is set before the mode, so group bits that the mode adds to an older folder are
    // not opened to its former group.
    const gid_t wanted = group != static_cast<gid_t>(-1) ? group : getegid();
    if (st.st_gid != wanted && fchown(folder.Get(), static_cast<uid_t>(-1), wanted) != 0) {
        why = "cannot give " + path + " group " + std::to_string(wanted) + ": " + std::strerror(errno);
        return false;
    }
    // All twelve bits are compared, so a set-gid or sticky bit counts as a difference too: 02770
    // is reset to 0770.
    if ((st.st_mode & 07777) != mode && fchmod(folder.Get(), mode) != 0) {
        why = "cannot set the mode of " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

int CheckSharedFolder(const std::string& path, std::string& why)
{
    const UniqueFd folder(OpenFolder(path));
    struct stat st {};
    if (folder.Get() < 0 || fstat(folder.Get(), &st) != 0) {
        // Saved first, because building the message may change errno.
        const int err = errno;
        why = "cannot use " + path + ": " + std::strerror(err);
        return err == ELOOP ? EPERM : err;
    }
    auto refuse = [&](const std::string& reason) {
        why = path + " is refused: " + reason;
        return EPERM;
    };
    if ((st.st_mode & S_IWOTH) != 0)
        return refuse("other users may write into it");
    if (st.st_uid == geteuid() || st.st_uid == 0)
        return 0;
    const std::string owner = "it belongs to user " + std::to_string(st.st_uid);
    if (!IsMember(st.st_gid))
        return refuse(owner + " and this user is not in its group " + std::to_string(st.st_gid));
    // In another user's folder even search permission for others is too much: 0770 passes, 0771
    // does not.
    if ((st.st_mode & S_IRWXO) != 0)
        return refuse(owner + " and gives other users access");
    return 0;
}

} // namespace os
