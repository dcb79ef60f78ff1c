#pragma once
// What another user meets, for tests that run as root: the user nobody in a
// process of its own, and the build's programs where nobody can run them.
#include "common/ChildProcess.h"

#include <functional>
#include <string>
#include <vector>
#include <sys/types.h>

namespace testsupport {

inline constexpr uid_t kNobodyUid = 65534;
inline constexpr gid_t kNobodyGid = 65534;

// Makes this process the user nobody for good, in nobody's group and in
// `groups` besides (none of root's unless named). Only for a child process;
// false when it cannot.
bool BecomeNobody(const std::vector<gid_t>& groups = {});

// Runs body in a child process as nobody: its exit code, or -1 when the child
// could not become nobody or did not end normally. What the body writes to
// standard output goes to *output when given.
int RunAsNobody(const std::function<int()>& body, std::string* output = nullptr, const std::vector<gid_t>& groups = {});

// Runs check as nobody (in groups besides) in a child process; returns what
// the check found wrong, or "", or why the child could not run it.
std::string CheckAsNobody(const std::function<std::string()>& check, const std::vector<gid_t>& groups = {});

// The build's programs and shared libraries, copied into a folder that
// nobody may enter: the build tree itself may lie where only its owner can
// go (a checkout in a private folder, or under /root). The folder lies in
// the test's own, whose parents must let nobody pass.
class ProgramsForNobody {
public:
    // Copies the programs (names in the build's program folder) and every
    // shared library of the build into folder, made open to every user.
    ProgramsForNobody(const std::string& folder, const std::vector<std::string>& programs);

    std::string Program(const std::string& name) const { return dir + "/bin/" + name; }
    std::string Library(const std::string& name) const { return dir + "/lib/" + name; }
    // Starts the copy of the program args[0] with the rest of args as nobody
    // (in groups besides); setup runs first, in the child, still as root.
    bool Start(TestProcess& process, const std::vector<std::string>& args, const std::string& logFile,
               const std::function<void()>& setup = {}, const std::vector<gid_t>& groups = {}) const;

private:
    std::string dir;
};

} // namespace testsupport
