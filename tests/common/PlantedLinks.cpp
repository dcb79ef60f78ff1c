#include "common/PlantedLinks.h"

#include "common/ChildProcess.h"
#include "common/TempDir.h"

#include <chrono>
#include <cstdio>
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

std::string AsUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<std::string()>& check)
{
    const TempDir out("kelvra-as-user");
    TestProcess child;
    // What the check found goes to the copy's standard output.
    if (!child.Start(
            [&] {
                std::string wrong = "cannot become uid " + std::to_string(uid);
                if (::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(gid, gid, gid) == 0 &&
                    ::setresuid(uid, uid, uid) == 0)
                    wrong = check();
                return std::fwrite(wrong.data(), 1, wrong.size(), stdout) == wrong.size() ? 0 : 2;
            },
            out.file("found")))
        return "no child";
    child.WaitForExit(std::chrono::seconds(60));
    const int code = child.Stop();
    std::string wrong = child.Output();
    if (code != 0)
        wrong += " (the child did not end normally)";
    return wrong;
}

} // namespace testsupport
