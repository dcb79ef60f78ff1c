/*
 * Inspects the open area through its descriptor, refuses one owned by another user, changes group
 * and mode only where they differ, and then looks again, so that success rests on what the system
 * reports and not on the calls alone.
 */
#include "AreaAccess.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool EnforceAreaAccess(const os::SharedMemory& area, const os::SharedMemoryOptions& options, std::string& why)
{
    const int fd = area.Fd();
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        why = "cannot inspect " + area.Name();
        return false;
    }
    if (st.st_uid != geteuid()) {
        why = area.Name() + " belongs to another user";
        return false;
    }
    // With no group set, the process's effective group is wanted.
    const gid_t group = options.group != static_cast<gid_t>(-1) ? options.group : getegid();
    if (st.st_gid != group && fchown(fd, static_cast<uid_t>(-1), group) != 0) {
        why = "cannot give " + area.Name() + " group " + std::to_string(group) + ": " + std::strerror(errno);
        return false;
    }
    // The set-id and sticky bits are compared too, so a leftover 02660 does not pass for 0660.
    if ((st.st_mode & 07777) != options.mode && fchmod(fd, options.mode) != 0) {
        why = "cannot set the mode of " + area.Name() + ": " + std::strerror(errno);
        return false;
    }
    if (fstat(fd, &st) != 0 || st.st_gid != group || (st.st_mode & 07777) != options.mode) {
        why = area.Name() + " keeps another group or mode";
        return false;
    }
    return true;
}
