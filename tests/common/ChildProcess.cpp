#include "common/ChildProcess.h"

#include "common/Files.h"
#include "common/WaitUntil.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {
pid_t Spawn(const std::vector<std::string>& args, const std::string& logFile, ProcessGroup group = ProcessGroup::Test)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (group == ProcessGroup::Own) {
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
    }
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

bool WaitPid(pid_t pid, int& status, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        if (r < 0)
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
} // namespace

CommandResult RunCommand(const std::vector<std::string>& args, std::chrono::seconds timeout)
{
    char tmpl[] = "/tmp/kelvra-cmd-XXXXXX";
    const int fd = mkstemp(tmpl);
    close(fd);
    CommandResult result;
    const pid_t pid = Spawn(args, tmpl);
    if (pid > 0) {
        int status = 0;
        if (!WaitPid(pid, status, timeout)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    result.output = ReadFile(tmpl);
    unlink(tmpl);
    return result;
}

TestProcess::~TestProcess() { Stop(std::chrono::milliseconds(5000)); }

bool TestProcess::Start(const std::vector<std::string>& args, const std::string& logFile, ProcessGroup group)
{
    log = logFile;
    pid = Spawn(args, logFile, group);
    return pid > 0;
}

void TestProcess::Signal(int sig)
{
    if (pid > 0)
        kill(pid, sig);
}

bool TestProcess::Running()
{
    if (pid <= 0)
        return false;
    const pid_t r = waitpid(pid, &waitStatus, WNOHANG);
    if (r == pid) {
        pid = -1;
        return false;
    }
    return true;
}

int TestProcess::Stop(std::chrono::milliseconds timeout)
{
    if (pid <= 0)
        return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    kill(pid, SIGCONT);
    kill(pid, SIGTERM);
    int status = 0;
    if (!WaitPid(pid, status, timeout)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        pid = -1;
        return -1;
    }
    pid = -1;
    waitStatus = status;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string TestProcess::Output() const { return ReadFile(log); }

bool TestProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout, int times) const
{
    return WaitUntil([&] { return CountOccurrences(Output(), text) >= times; }, timeout, std::chrono::milliseconds(20));
}

} // namespace testsupport
