/*
 * Runs code or copied programs in child processes that give up root for the user nobody, and
 * reports back through exit codes and captured output. RunAsNobody forms the base, CheckAsNobody
 * turns its result into a message, and ProgramsForNobody prepares a folder of copies and starts
 * programs from it. The change of user happens in the child, so the test itself stays root.
 */
#include "common/OtherUser.h"

#include "common/TempDir.h"
#include "common/Tools.h"
#include "common/WaitUntil.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Exit codes of a child that did not get as far as its body or program.
constexpr int kCannotBecomeNobody = 99;
constexpr int kCannotRun = 98;

} // namespace

bool BecomeNobody(const std::vector<gid_t>& groups)
{
    // The order matters: once the user ids are no longer root's, the process may not change its
    // groups. Setting the real, effective and saved ids together leaves no way back.
    return ::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(kNobodyGid, kNobodyGid, kNobodyGid) == 0 &&
           ::setresuid(kNobodyUid, kNobodyUid, kNobodyUid) == 0;
}

int RunAsNobody(const std::function<int()>& body, std::string* output, const std::vector<gid_t>& groups)
{
    const TempDir out("kelvra-as-nobody");
    TestProcess child;
    const bool started = child.Start(
        [&] {
            if (!BecomeNobody(groups))
                return kCannotBecomeNobody;
            const int code = body();
            // Pushes out what stdio still buffers, so that the output does not depend on how the
            // child exits.
            std::fflush(nullptr);
            return code;
        },
        out.file("output"));
    if (!started)
        return -1;
    child.WaitForExit(kPatience);
    const int code = child.Stop();
    if (output)
        *output = child.Output();
    // A body must not return 99 itself, since that would be read as a failure to become nobody.
    return code == kCannotBecomeNobody ? -1 : code;
}

std::string CheckAsNobody(const std::function<std::string()>& check, const std::vector<gid_t>& groups)
{
    // What the check found goes to the child's standard output.
    std::string wrong;
    const int code = RunAsNobody(
        [&] {
            const std::string found = check();
            return std::fwrite(found.data(), 1, found.size(), stdout) == found.size() ? 0 : 2;
        },
        &wrong, groups);
    if (code < 0)
        return "cannot run the check as nobody";
    // The added text keeps the result from being empty, so a child that failed without writing
    // anything is not taken for a passed check.
    if (code != 0)
        wrong += " (the child did not end normally)";
    return wrong;
}

ProgramsForNobody::ProgramsForNobody(const std::string& folder, const std::vector<std::string>& programs) : dir(folder)
{
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    for (const std::string& sub : {std::string(), std::string("/bin"), std::string("/lib")}) {
        fs::create_directories(dir + sub);
        // Set explicitly because the umask may have narrowed the mode of the new directories.
        fs::permissions(dir + sub, open);
    }
    // copy_file throws when the target exists, so the folder must not already hold these files and
    // no name may be listed twice.
    for (const std::string& name : programs)
        fs::copy_file(ToolPath(name), Program(name));
    // Every shared library of the build: what the programs load through
    // their run path and what they open at run time (the agent library).
    for (const auto& entry : fs::directory_iterator(ToolPath("../lib"))) {
        // Only names that end in .so match; one like libx.so.1 has the extension .1 and is left
        // out.
        if (entry.is_regular_file() && entry.path().extension() == ".so")
            fs::copy_file(entry.path(), Library(entry.path().filename()));
    }
}

bool ProgramsForNobody::Start(TestProcess& process, const std::vector<std::string>& args, const std::string& logFile,
                              const std::function<void()>& setup, const std::vector<gid_t>& groups) const
{
    return process.Start(
        [&] {
            if (setup)
                setup();
            // Before the build's own run path, which nobody may not reach.
            ::setenv("LD_LIBRARY_PATH", (dir + "/lib").c_str(), 1);
            // Comes after setup, which may need root, and before execv, so the program never runs
            // as root.
            if (!BecomeNobody(groups))
                return kCannotBecomeNobody;
            const std::string program = Program(args.at(0));
            // argv points into program and args without copying, so both must stay unchanged until
            // execv.
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (std::size_t i = 1; i < args.size(); ++i)
                argv.push_back(const_cast<char*>(args[i].c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            // Reached only when execv failed, as a successful call does not return.
            std::perror(program.c_str());
            return kCannotRun;
        },
        logFile);
}

} // namespace testsupport
