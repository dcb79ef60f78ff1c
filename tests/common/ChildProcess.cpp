#include "common/ChildProcess.h"

#include "common/Files.h"
#include "common/WaitUntil.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

// The watchdog: a shell that ignores the signals of the test's job, waits for
// the end of its pipe on descriptor 3 and then kills its process group, the
// child's and its own. A fork of the test would keep a copy of the test's
// memory for as long as the child runs.
constexpr const char* kWatchdogScript = "trap '' HUP INT TERM QUIT; read x <&3; kill -9 0";

// Every spawned process starts with no blocked signal and every disposition
// at its default, whatever the test has blocked or ignored.
class SpawnAttributes {
public:
    explicit SpawnAttributes(pid_t group)
    {
        posix_spawnattr_init(&attr);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setpgroup(&attr, group);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &attr; }

private:
    posix_spawnattr_t attr;
};

class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    // Standard input from /dev/null, standard output into file, standard
    // error into errorFile or, without one, into file too.
    void Standard(const std::string& file, const std::string& errorFile = "")
    {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (errorFile.empty())
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    void Dup(int from, int to) { posix_spawn_file_actions_adddup2(&actions, from, to); }
    const posix_spawn_file_actions_t* get() const { return &actions; }

private:
    posix_spawn_file_actions_t actions;
};

std::vector<char*> Argv(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

} // namespace

CommandResult RunCommand(const std::vector<std::string>& args, std::chrono::seconds timeout)
{
    char tmpl[] = "/tmp/kelvra-cmd-XXXXXX";
    const int fd = mkstemp(tmpl);
    close(fd);
    CommandResult result;
    TestProcess process;
    if (process.Start(args, tmpl)) {
        if (!process.WaitForExit(timeout))
            process.Signal(SIGKILL);
        result.exitCode = process.Stop();
    }
    result.output = ReadFile(tmpl);
    unlink(tmpl);
    return result;
}

TestProcess::~TestProcess() { Stop(std::chrono::milliseconds(5000)); }

bool TestProcess::StartWatchdog()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    // Above the descriptors the watchdog is given, so that the dup2 onto 3
    // is a real one, which drops close-on-exec there.
    const int readEnd = fcntl(ends[0], F_DUPFD_CLOEXEC, 10);
    close(ends[0]);
    FileActions actions;
    actions.Standard("/dev/null");
    actions.Dup(readEnd, 3);
    const std::vector<std::string> args{"/bin/sh", "-c", kWatchdogScript, "kelvra-test-watchdog"};
    std::vector<char*> argv = Argv(args);
    const SpawnAttributes attributes(0);
    const bool started =
        readEnd >= 0 && posix_spawn(&watchdog, argv[0], actions.get(), attributes.get(), argv.data(), environ) == 0;
    if (readEnd >= 0)
        close(readEnd);
    if (!started) {
        watchdog = -1;
        close(ends[1]);
        return false;
    }
    watchdogPipe = ends[1];
    return true;
}

void TestProcess::EndGroup()
{
    if (watchdog <= 0)
        return;
    close(watchdogPipe);
    watchdogPipe = -1;
    // The watchdog would do the same on the pipe's end; done here the group
    // is gone when Stop returns.
    kill(-watchdog, SIGKILL);
    int status = 0;
    waitpid(watchdog, &status, 0);
    watchdog = -1;
}

bool TestProcess::Start(const std::vector<std::string>& args, const std::string& logFile, const std::string& errorFile)
{
    Stop();
    log = logFile;
    if (!StartWatchdog())
        return false;
    FileActions actions;
    actions.Standard(logFile, errorFile);
    std::vector<char*> argv = Argv(args);
    const SpawnAttributes attributes(watchdog);
    if (posix_spawnp(&pid, argv[0], actions.get(), attributes.get(), argv.data(), environ) != 0) {
        pid = -1;
        EndGroup();
        return false;
    }
    return true;
}

bool TestProcess::Start(const std::function<int()>& body, const std::string& logFile)
{
    Stop();
    log = logFile;
    if (!StartWatchdog())
        return false;
    std::fflush(nullptr); // the copy must not write out what the test had buffered
    pid = fork();
    if (pid == 0) {
        setpgid(0, watchdog);
        // The copy holds no end of its own watchdog's pipe. Ends of earlier
        // children's pipes it does hold keep those alive only until this
        // group is ended, which happens first.
        close(watchdogPipe);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        const int code = body();
        std::fflush(nullptr);
        _exit(code);
    }
    if (pid < 0) {
        EndGroup();
        return false;
    }
    setpgid(pid, watchdog); // also here: the test may signal the group before the copy runs
    return true;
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
    const pid_t r = wait4(pid, &waitStatus, WNOHANG, &usage);
    if (r == pid || r < 0) {
        pid = -1;
        return false;
    }
    return true;
}

bool TestProcess::WaitForExit(std::chrono::milliseconds timeout)
{
    return WaitUntil([&] { return !Running(); }, timeout, std::chrono::milliseconds(5));
}

int TestProcess::ExitCode() const { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }

int TestProcess::EndSignal() const { return WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0; }

int TestProcess::Stop(std::chrono::milliseconds timeout)
{
    if (pid > 0) {
        kill(pid, SIGCONT);
        kill(pid, SIGTERM);
        if (!WaitForExit(timeout)) {
            kill(pid, SIGKILL);
            wait4(pid, &waitStatus, 0, &usage);
            pid = -1;
        }
    }
    EndGroup();
    return ExitCode();
}

std::string TestProcess::Output() const { return ReadFile(log); }

bool TestProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout, int times) const
{
    return WaitUntil([&] { return CountOccurrences(Output(), text) >= times; }, timeout, std::chrono::milliseconds(20));
}

} // namespace testsupport
