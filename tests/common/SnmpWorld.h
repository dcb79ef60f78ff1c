#pragma once
// The SNMP side of a test: a private net-snmp environment (no MIBs,
// persistent files and the agent's shared memory in the test's folder),
// snmp-service with the agent on a free loopback port, an optional
// snmptrapd, and net-snmp's tools run as managers. Every server is a
// TestProcess: it ends with the test, also when the test is killed.
#include "common/ChildProcess.h"
#include "common/TempDir.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class SnmpWorld {
public:
    // How the world waits for a condition up to a deadline: window tests
    // handle their events meanwhile, since the window answers the requests.
    using Waiter = std::function<bool(const std::function<bool()>&, std::chrono::milliseconds)>;

    // Sets the environment of every process started after it. shmPrefix
    // gives the agent's shared-memory names a prefix of their own; empty
    // leaves the default names (in the private folder all the same).
    explicit SnmpWorld(const TempDir& dir, const std::string& shmPrefix = "", Waiter wait = {});
    ~SnmpWorld();
    SnmpWorld(const SnmpWorld&) = delete;
    SnmpWorld& operator=(const SnmpWorld&) = delete;

    static std::string AgentLibrary();

    // Starts snmp-service with this configuration on a free port; waits
    // until it answers.
    bool StartService(const std::string& config);
    void StopService();
    TestProcess& Service() { return service; }
    int Port() const { return port; }

    // Starts snmptrapd (community "traps") on a free port; waits until it logs.
    bool StartTrapReceiver();
    std::string TrapSink() const { return "127.0.0.1:" + std::to_string(trapPort); }
    // The configuration lines that send v1 and v2c traps to the receiver.
    std::string TrapSinkLines() const;
    std::string Traps() const;

    // tool -v version -c community -On -t 30 -r 0 options... target args...,
    // the target being the service unless given; no -c for an empty
    // community (SNMPv3, whose user comes with the options). The manager waits longer
    // than the agent can take to answer on a loaded machine, and sends its
    // request once: a repeated SET would be a second SET.
    CommandResult Run(const std::string& tool, const std::string& version, const std::string& community,
                      const std::vector<std::string>& args, const std::vector<std::string>& options = {},
                      const std::string& target = "");
    // Run in two halves, for a test that does something while the manager
    // waits: StartManager returns once the tool runs (null if it could not be
    // started), FinishManager waits for its end.
    std::unique_ptr<TestProcess> StartManager(const std::string& tool, const std::string& version,
                                              const std::string& community, const std::vector<std::string>& args,
                                              const std::vector<std::string>& options = {},
                                              const std::string& target = "");
    CommandResult FinishManager(TestProcess& manager);
    // The session list the agent answers for itself.
    std::string Sessions();

private:
    std::string Path(const std::string& name) const { return dir.file(name); }

    const TempDir& dir;
    Waiter wait;
    int port = 0;
    int trapPort = 0;
    int runs = 0;
    TestProcess service;
    TestProcess receiver;
};

} // namespace testsupport
