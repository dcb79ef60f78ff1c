#include "common/PlantedLinks.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

bool CanPlantForOthers() { return ::geteuid() == 0; }

bool PlantLink(const std::string& target, const std::string& link, uid_t owner)
{
    return ::symlink(target.c_str(), link.c_str()) == 0 && ::lchown(link.c_str(), owner, static_cast<gid_t>(-1)) == 0;
}

bool MakeGroupFolder(const std::string& path, uid_t owner, gid_t group)
{
    // The mode after the owner: a change of owner clears the setgid bit.
    return ::mkdir(path.c_str(), 0700) == 0 && ::chown(path.c_str(), owner, group) == 0 &&
           ::chmod(path.c_str(), 02775) == 0;
}

} // namespace testsupport
