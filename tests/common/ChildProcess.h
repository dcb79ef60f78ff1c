#pragma once
// Child processes of tests, with whatever they start in turn (the snmpd of
// an snmp-service, the X server of xvfb-run): each child runs in a process
// group of its own beside a watchdog, which ends the whole group once the
// test no longer holds the write end of a pipe to it. That happens when the
// test stops the child, and also when the test ends without stopping it,
// killed by a signal (SIGKILL, the out-of-memory killer) included. Output
// goes to a file that the test reads.
#include "common/WaitUntil.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/types.h>

namespace testsupport {

struct CommandResult {
    int exitCode = -1;
    std::string output; // standard output and error together
};

// Runs a command to its end (bounded by timeout; killed past it).
CommandResult RunCommand(const std::vector<std::string>& args, std::chrono::seconds timeout = kPatience);

class TestProcess {
public:
    TestProcess() = default;
    ~TestProcess();
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    // Runs the command (looked up in PATH), with standard input from
    // /dev/null and standard output into logFile, standard error too unless
    // errorFile is given.
    bool Start(const std::vector<std::string>& args, const std::string& logFile, const std::string& errorFile = "");
    // Runs body in a forked copy of the test, its return value the exit
    // status: for code that must run in a process of its own.
    bool Start(const std::function<int()>& body, const std::string& logFile);
    // Sends sig to the child alone (not to what it started, nor to the watchdog).
    void Signal(int sig);
    // Stops the child with SIGTERM (after SIGCONT), then ends what is left
    // of its group; returns the exit code (-1 if it had to be killed or
    // ended by a signal).
    int Stop(std::chrono::milliseconds timeout = kPatience);
    bool Running();
    // Waits until the child ends by itself; false when it still runs at the
    // deadline.
    bool WaitForExit(std::chrono::milliseconds timeout = kPatience);
    // How the ended child ended: its exit code (-1 when a signal ended it)
    // and the signal that ended it (0 for none).
    int ExitCode() const;
    int EndSignal() const;
    // What the ended child used: its CPU time and peak resident memory.
    const rusage& Usage() const { return usage; }
    pid_t Pid() const { return pid; }
    // The process group of the child and of everything it started.
    pid_t Group() const { return watchdog; }
    std::string Output() const;
    // Waits until the output holds `text` `times` times.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout = kPatience, int times = 1) const;

private:
    bool StartWatchdog();
    void EndGroup();

    pid_t pid = -1;
    pid_t watchdog = -1;
    int watchdogPipe = -1; // the write end, held only by the test
    int waitStatus = 0;
    rusage usage{};
    std::string log;
};

} // namespace testsupport
