#include "support/SnmpWorld.h"

#include "common/Files.h"
#include "common/FreePort.h"
#include "support/QtTestApp.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

std::string BinDir()
{
    const char* d = std::getenv("KELVRA_BIN_DIR");
    return d ? d : "bin";
}

} // namespace

SnmpWorld::SnmpWorld(testsupport::TempDir& d) : dir(d)
{
    std::filesystem::create_directories(Path("persist"));
    setenv("MIBS", "", 1);
    setenv("SNMP_PERSISTENT_DIR", Path("persist").c_str(), 1);
    setenv("SNMPCONFPATH", Path("persist").c_str(), 1);
    unsetenv("TWSNMP_SHM_PREFIX");
    setenv("TWSNMP_SHM_DIR", Path("shm").c_str(), 1);
    unsetenv("TWSNMP_DEBUG_DIR");
}

SnmpWorld::~SnmpWorld()
{
    receiver.Stop();
    StopService();
}

bool SnmpWorld::StartService(const std::string& accessLines)
{
    port = testsupport::FreeUdpPort();
    std::string config = accessLines;
    if (trapPort != 0) {
        const std::string sink = "127.0.0.1:" + std::to_string(trapPort);
        config += "trapsink " + sink + " traps\ntrap2sink " + sink + " traps\n";
    }
    testsupport::WriteFile(Path("service.conf"), config);
    if (!service.Start({BinDir() + "/snmp-service", "--agent", BinDir() + "/../lib/libTWSNMP.so", "--config",
                        Path("service.conf"), "--listen", "udp:127.0.0.1:" + std::to_string(port)},
                       Path("service.log")))
        return false;
    return testing_support::WaitUntil([&] { return service.Output().find("snmp-service: ready") != std::string::npos; },
                                      10000);
}

void SnmpWorld::StopService() { service.Stop(); }

bool SnmpWorld::StartTrapReceiver()
{
    trapPort = testsupport::FreeUdpPort();
    testsupport::WriteFile(Path("snmptrapd.conf"), "authCommunity log traps\n");
    if (!receiver.Start({"snmptrapd", "-f", "-C", "-c", Path("snmptrapd.conf"), "-Lf", Path("traps.log"), "-On",
                         "udp:127.0.0.1:" + std::to_string(trapPort)},
                        Path("snmptrapd.out")))
        return false;
    return testing_support::WaitUntil([&] { return Traps().find("NET-SNMP version") != std::string::npos; }, 10000);
}

std::string SnmpWorld::Traps() const { return testsupport::ReadFile(dir.file("traps.log")); }

SnmpWorld::Result SnmpWorld::Run(const std::string& tool, const std::string& version, const std::string& community,
                                 const std::vector<std::string>& args, const std::vector<std::string>& options)
{
    std::vector<std::string> cmd{tool, "-v" + version, "-c", community, "-On", "-t", "5", "-r", "0"};
    cmd.insert(cmd.end(), options.begin(), options.end());
    cmd.push_back("127.0.0.1:" + std::to_string(port));
    cmd.insert(cmd.end(), args.begin(), args.end());
    testsupport::TestProcess manager;
    const std::string log = Path("manager" + std::to_string(++runs) + ".out");
    Result result;
    if (!manager.Start(cmd, log))
        return result;
    // The window answers on this thread: its events go on while the tool runs.
    testing_support::WaitUntil([&] { return !manager.Running(); }, 60000);
    result.exitCode = manager.Stop();
    result.output = manager.Output();
    return result;
}

std::string SnmpWorld::Sessions() { return Run("snmpget", "2c", "public", {"1.3.6.1.4.1.52917"}).output; }

// Qt is not built with ThreadSanitizer: the worker threads of its own thread
// pool (started while events are handled) look like races between
// allocations inside Qt. Races whose stacks run through Qt's libraries are
// left out of the reports of these tests; the window touches Qt from its own
// thread only. Unused without ThreadSanitizer.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt6Core.so\n"
           "race:libQt6Gui.so\n"
           "race:libQt6Widgets.so\n";
}
