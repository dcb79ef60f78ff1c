#include "support/SnmpServiceFixture.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace std::chrono_literals;

std::string SnmpServiceFixture::BinDir()
{
    const char* d = std::getenv("KELVRA_BIN_DIR");
    return d ? d : "bin";
}

std::string SnmpServiceFixture::AgentLibrary() { return BinDir() + "/../lib/libTWSNMP.so"; }

void SnmpServiceFixture::SetUp()
{
    dir = std::make_unique<testsupport::TempDir>("kelvra-snmp");
    std::filesystem::create_directories(Path("persist"));
    prefix = "/TWt" + std::to_string(getpid()) + "_";
    setenv("MIBS", "", 1);
    setenv("SNMP_PERSISTENT_DIR", Path("persist").c_str(), 1);
    setenv("SNMPCONFPATH", Path("persist").c_str(), 1);
    setenv("TWSNMP_SHM_PREFIX", prefix.c_str(), 1);
    setenv("TWSNMP_SHM_DIR", Path("shm").c_str(), 1);
    unsetenv("TWSNMP_DEBUG_DIR");
}

void SnmpServiceFixture::TearDown()
{
    for (auto& r : recorders)
        r->Stop();
    recorders.clear();
    service.Stop();
    dir.reset();
}

void SnmpServiceFixture::StartService(const std::string& config)
{
    port = FreeUdpPort();
    WriteFile(Path("service.conf"), config);
    ASSERT_TRUE(service.Start({BinDir() + "/snmp-service", "--agent", AgentLibrary(), "--config", Path("service.conf"),
                               "--listen", "udp:127.0.0.1:" + std::to_string(port)},
                              Path("service.log")));
    ASSERT_TRUE(service.WaitForOutput("snmp-service: ready", 10s)) << service.Output();
}

TestProcess& SnmpServiceFixture::StartRecorder(const std::vector<std::string>& args, bool waitConnected)
{
    auto p = std::make_unique<TestProcess>();
    std::vector<std::string> cmd{BinDir() + "/fake-recorder"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    const std::string log = Path("recorder" + std::to_string(++recorderCount) + ".log");
    EXPECT_TRUE(p->Start(cmd, log));
    if (waitConnected) {
        EXPECT_TRUE(p->WaitForOutput("connected instance", 10s)) << p->Output();
    }
    recorders.push_back(std::move(p));
    return *recorders.back();
}

CommandResult SnmpServiceFixture::Snmp(const std::string& tool, const std::string& version,
                                       const std::string& community, const std::vector<std::string>& rest,
                                       const std::string& target)
{
    std::vector<std::string> cmd{tool, "-v" + version, "-c", community, "-On", "-t", "5", "-r", "0"};
    std::vector<std::string> options, names;
    for (const std::string& a : rest)
        (a.size() > 1 && a[0] == '-' ? options : names).push_back(a);
    cmd.insert(cmd.end(), options.begin(), options.end());
    cmd.push_back(target.empty() ? "127.0.0.1:" + std::to_string(port) : target);
    cmd.insert(cmd.end(), names.begin(), names.end());
    return RunCommand(cmd);
}
