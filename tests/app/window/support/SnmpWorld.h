#pragma once
// The SNMP side of a window test: snmp-service with the agent on a free
// loopback port with a private configuration, an optional snmptrapd, and
// net-snmp's tools run as managers while the window goes on handling its
// events (it answers the requests on the test's own thread).
#include "common/ChildProcess.h"
#include "common/TempDir.h"

#include <string>
#include <vector>

class SnmpWorld {
public:
    // Private environment (no MIBs, persistent files and shared-memory names
    // of its own); set before the window starts.
    explicit SnmpWorld(testsupport::TempDir& dir);
    ~SnmpWorld();

    // Starts snmp-service with these access lines (and the trap sinks when
    // a receiver runs); waits until it answers.
    bool StartService(const std::string& accessLines);
    void StopService();
    bool StartTrapReceiver();
    std::string Traps() const;

    struct Result {
        int exitCode = -1;
        std::string output;
    };
    // tool -v version -c community -On -t 5 -r 0 options... 127.0.0.1:port args...
    Result Run(const std::string& tool, const std::string& version, const std::string& community,
               const std::vector<std::string>& args, const std::vector<std::string>& options = {});
    // The session list the agent answers for itself.
    std::string Sessions();

private:
    std::string Path(const std::string& name) const { return dir.file(name); }

    testsupport::TempDir& dir;
    int port = 0;
    int trapPort = 0;
    int runs = 0;
    testsupport::TestProcess service;
    testsupport::TestProcess receiver;
};
