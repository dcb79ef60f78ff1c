#pragma once
// Child processes for end-to-end tests: started with posix_spawn, output to
// a file that the test reads, stopped by their own pid.
#include <chrono>
#include <string>
#include <vector>
#include <sys/types.h>

namespace testsupport {

struct CommandResult {
    int exitCode = -1;
    std::string output; // standard output and error together
};

// Runs a command to its end (bounded by timeout; killed past it).
CommandResult RunCommand(const std::vector<std::string>& args, std::chrono::seconds timeout = std::chrono::seconds(30));

// The process group a child runs in: the test's own, where it gets the
// signals of the job that runs the tests (a terminal's interrupt), or one of
// its own for a child that the test stops: a shell or harness running the
// tests may hang up the stopped members of its job, which would end the
// child while the test still waits for it to go on.
enum class ProcessGroup { Test, Own };

class TestProcess {
public:
    TestProcess() = default;
    ~TestProcess();
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    bool Start(const std::vector<std::string>& args, const std::string& logFile,
               ProcessGroup group = ProcessGroup::Test);
    // Sends sig to the child; a child to be stopped needs ProcessGroup::Own.
    void Signal(int sig);
    // Stops with SIGTERM; returns the exit code (-1 if it had to be killed).
    int Stop(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    bool Running();
    pid_t Pid() const { return pid; }
    std::string Output() const;
    // Waits until the output holds `text` `times` times.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout, int times = 1) const;

private:
    pid_t pid = -1;
    int waitStatus = 0;
    std::string log;
};

} // namespace testsupport
