/*
 * Sets up an SNMP test environment: environment variables first, then the service, an optional
 * trap receiver and manager tools, each a child process with its files in the test's folder. The
 * constructor must run before any of them starts, as they inherit the variables. StartService and
 * StartTrapReceiver pick the ports that later commands and trap lines use. Waits go through one
 * replaceable function, so a test can keep handling its own events meanwhile.
 */
#include "common/SnmpWorld.h"

#include "common/Files.h"
#include "common/FreePort.h"
#include "common/Tools.h"
#include "common/WaitUntil.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport {

// Only a reference to the folder is kept, so it must outlive this object. The variables belong to
// the whole test process and are not restored at the end; a second world overwrites those of the
// first.
SnmpWorld::SnmpWorld(const TempDir& d, const std::string& shmPrefix, Waiter w) : dir(d), wait(std::move(w))
{
    if (!wait)
        wait = [](const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
            return WaitUntil(condition, deadline);
        };
    std::filesystem::create_directories(Path("persist"));
    setenv("MIBS", "", 1);
    setenv("SNMP_PERSISTENT_DIR", Path("persist").c_str(), 1);
    setenv("SNMPCONFPATH", Path("persist").c_str(), 1);
    // Unsetting matters as much as setting: a value inherited from the caller's shell would
    // otherwise reach the agent.
    if (shmPrefix.empty())
        unsetenv("TWSNMP_SHM_PREFIX");
    else
        setenv("TWSNMP_SHM_PREFIX", shmPrefix.c_str(), 1);
    setenv("TWSNMP_SHM_DIR", Path("shm").c_str(), 1);
    unsetenv("TWSNMP_DEBUG_DIR");
}

SnmpWorld::~SnmpWorld()
{
    receiver.Stop();
    StopService();
}

std::string SnmpWorld::AgentLibrary() { return ToolPath("../lib/libTWSNMP.so"); }

bool SnmpWorld::StartService(const std::string& config)
{
    WriteFile(Path("service.conf"), config);
    const auto said = [&](const char* text) { return service.Output().find(text) != std::string::npos; };
    // A port free a moment ago may have gone to another process (a manager
    // of a test beside this one) before the service binds it: another is
    // tried then.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port = FreeUdpPort();
        if (!service.Start({ToolPath("snmp-service"), "--agent", AgentLibrary(), "--config", Path("service.conf"),
                            "--listen", "udp:127.0.0.1:" + std::to_string(port)},
                           Path("service.log")))
            return false;
        // Waits for either message, so that a port already taken leads to the next attempt at once
        // instead of using up the deadline. When neither appears in time, it gives up without
        // another try.
        if (!wait([&] { return said("snmp-service: ready") || said("snmp-service: cannot listen"); }, kPatience))
            return false;
        if (said("snmp-service: ready"))
            return true;
    }
    return false;
}

void SnmpWorld::StopService() { service.Stop(); }

bool SnmpWorld::StartTrapReceiver()
{
    trapPort = FreeUdpPort();
    WriteFile(Path("snmptrapd.conf"), "authCommunity log traps\n");
    if (!receiver.Start({"snmptrapd", "-f", "-C", "-c", Path("snmptrapd.conf"), "-Lf", Path("traps.log"), "-On",
                         "udp:127.0.0.1:" + std::to_string(trapPort)},
                        Path("snmptrapd.out")))
        return false;
    // ReadFile gives an empty string until the log exists, so the condition simply stays false
    // until then.
    return wait([&] { return Traps().find("NET-SNMP version") != std::string::npos; }, kPatience);
}

// Call it after StartTrapReceiver, since trapPort is 0 before that. The receiver therefore has to
// start before the service whose configuration holds these lines.
std::string SnmpWorld::TrapSinkLines() const
{
    return "trapsink " + TrapSink() + " traps\ntrap2sink " + TrapSink() + " traps\n";
}

std::string SnmpWorld::Traps() const { return ReadFile(Path("traps.log")); }

CommandResult SnmpWorld::Run(const std::string& tool, const std::string& version, const std::string& community,
                             const std::vector<std::string>& args, const std::vector<std::string>& options,
                             const std::string& target)
{
    const std::unique_ptr<TestProcess> manager = StartManager(tool, version, community, args, options, target);
    return manager ? FinishManager(*manager) : CommandResult{};
}

std::unique_ptr<TestProcess> SnmpWorld::StartManager(const std::string& tool, const std::string& version,
                                                     const std::string& community, const std::vector<std::string>& args,
                                                     const std::vector<std::string>& options, const std::string& target)
{
    std::vector<std::string> cmd{tool, "-v" + version};
    if (!community.empty())
        cmd.insert(cmd.end(), {"-c", community});
    cmd.insert(cmd.end(), {"-On", "-t", "30", "-r", "0"});
    cmd.insert(cmd.end(), options.begin(), options.end());
    cmd.push_back(target.empty() ? "127.0.0.1:" + std::to_string(port) : target);
    cmd.insert(cmd.end(), args.begin(), args.end());
    auto manager = std::make_unique<TestProcess>();
    // The running number gives each manager its own output file (manager1.out, manager2.out), so
    // several can run at once without mixing their output.
    if (!manager->Start(cmd, Path("manager" + std::to_string(++runs) + ".out")))
        return nullptr;
    return manager;
}

CommandResult SnmpWorld::FinishManager(TestProcess& manager)
{
    // The result of the wait is not used: Stop follows either way and supplies the exit code, and
    // the output is read last.
    wait([&] { return !manager.Running(); }, kPatience);
    CommandResult result;
    result.exitCode = manager.Stop();
    result.output = manager.Output();
    return result;
}

// Asks as community public over v2c, so the service's configuration must let that community read
// this object.
std::string SnmpWorld::Sessions() { return Run("snmpget", "2c", "public", {"1.3.6.1.4.1.52917"}).output; }

} // namespace testsupport
