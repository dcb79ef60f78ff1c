// Start-up and shutdown of snmp-service: command line, the example
// configuration, a clean stop on SIGTERM and SIGINT.
#include "support/SnmpServiceFixture.h"

#include "twsnmp/SnmpArea.h"

#include <csignal>
#include <gmock/gmock.h>

using namespace std::chrono_literals;
using ::testing::HasSubstr;

class ServiceLifecycle : public SnmpServiceFixture {};

TEST_F(ServiceLifecycle, BadCommandLinesAreRefusedWithUsage)
{
    const std::string svc = BinDir() + "/snmp-service";
    WriteFile(Path("c.conf"), "");
    const std::vector<std::vector<std::string>> bad = {
        {svc},
        {svc, "--agent", AgentLibrary()},
        {svc, "--agent", AgentLibrary(), "--config", Path("missing.conf")},
        {svc, "--agent", AgentLibrary(), "--config", Path("c.conf"), "--listen", "udp:127.0.0.1:1", "--agentx", "x"},
        {svc, "--agent", AgentLibrary(), "--config", Path("c.conf"), "--bogus"},
    };
    for (const auto& args : bad) {
        const CommandResult r = RunCommand(args);
        EXPECT_EQ(r.exitCode, 2) << args.size() << ": " << r.output;
    }
    const CommandResult noAgent = RunCommand({svc, "--agent", Path("nothing.so"), "--config", Path("c.conf")});
    EXPECT_EQ(noAgent.exitCode, 1) << noAgent.output;
}

TEST_F(ServiceLifecycle, TheExampleConfigurationGrantsReadOnlyAccessFromLocalhost)
{
    StartService(ReadFile(BinDir() + "/snmp-service.conf.example"));
    StartRecorder();
    EXPECT_THAT(Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.47251.4.1.2.7"}).output,
                HasSubstr("Version 2.38.24 Build 385"));
    const CommandResult set = Snmp("snmpset", "2c", "public", {"1.3.6.1.4.1.47251.4.1.2.2.3", "i", "1"});
    EXPECT_THAT(set.output, HasSubstr("noAccess"));
    const CommandResult other = Snmp("snmpget", "2c", "private", {"-t1", "1.3.6.1.4.1.47251.4.1.2.7"});
    EXPECT_THAT(other.output, HasSubstr("Timeout"));
}

TEST_F(ServiceLifecycle, AnSnmpV3UserGetsExactlyTheAccessTheConfigurationGives)
{
    StartService("createUser kelvra SHA \"auth-pass-phrase\" AES \"priv-pass-phrase\"\n"
                 "rwuser kelvra priv .1.3.6.1.4.1.47251\n");
    StartRecorder();
    const std::string target = "127.0.0.1:" + std::to_string(port_);
    auto v3 = [&](const std::string& tool, const std::string& level, std::vector<std::string> rest) {
        std::vector<std::string> cmd{
            tool, "-v3", "-u", "kelvra",           "-l",  level, "-a", "SHA", "-A", "auth-pass-phrase",
            "-x", "AES", "-X", "priv-pass-phrase", "-On", "-t",  "5",  "-r",  "0",  target};
        cmd.insert(cmd.end(), rest.begin(), rest.end());
        return RunCommand(cmd).output;
    };
    EXPECT_THAT(v3("snmpset", "authPriv", {"1.3.6.1.4.1.47251.4.1.2.2.3", "i", "5"}), HasSubstr("INTEGER: 5"));
    EXPECT_THAT(v3("snmpget", "authPriv", {"1.3.6.1.4.1.47251.4.1.2.2.3"}), HasSubstr("INTEGER: 5"));
    // outside the user's view, and below the required security level
    EXPECT_THAT(v3("snmpget", "authPriv", {"1.3.6.1.4.1.52917"}), HasSubstr("No Such Object"));
    EXPECT_THAT(v3("snmpget", "authNoPriv", {"1.3.6.1.4.1.47251.4.1.2.7"}), HasSubstr("authorizationError"));
}

TEST_F(ServiceLifecycle, StopsCleanlyOnSigtermAndSigint)
{
    for (int sig : {SIGTERM, SIGINT}) {
        StartService("rocommunity public 127.0.0.1\n");
        TestProcess& rec = StartRecorder();
        service_.Signal(sig);
        EXPECT_TRUE(service_.WaitForOutput("snmp-service: stopped", 10s)) << service_.Output();
        EXPECT_EQ(service_.Stop(), 0);
        // the agent said it is down, cleared its sessions and removed their areas
        os::SharedMemory main;
        ASSERT_EQ(SnmpArea::OpenExisting(main, SnmpArea::MainAreaName()), 0);
        EXPECT_EQ(SnmpArea::Header(main)->serviceUp, 0);
        EXPECT_EQ(SnmpArea::Header(main)->sessionState[0], 0);
        EXPECT_NE(access(("/dev/shm" + SnmpArea::InAreaName(0)).c_str(), F_OK), 0);
        EXPECT_TRUE(rec.WaitForOutput("agent down", 10s)) << rec.Output();
        rec.Stop();
    }
}
