// test-label: snmp
// snmp-service as an AgentX subagent of a private snmpd master.
#include "support/SnmpServiceFixture.h"

#include <gmock/gmock.h>

using namespace testsupport;

using namespace std::chrono_literals;
using ::testing::HasSubstr;

class ServiceAgentx : public SnmpServiceFixture {
protected:
    // The subagent goes before the master it is connected to, and both go before the base class
    // clears up what they use.
    void TearDown() override
    {
        subagent.Stop();
        master.Stop();
        SnmpServiceFixture::TearDown();
    }
    TestProcess master, subagent;
};

// A request goes from snmpget to snmpd over UDP, and from there through the AgentX socket to the
// service, which answers with the recorder's data. The trap takes the opposite way, from the
// recorder through service and master to the trap receiver.
TEST_F(ServiceAgentx, GetAndTrapThroughTheMaster)
{
    ASSERT_TRUE(world->StartTrapReceiver());

    const std::string target = "127.0.0.1:" + std::to_string(FreeUdpPort());
    const std::string socket = Path("agentx.sock");
    WriteFile(Path("snmpd.conf"), "agentaddress udp:" + target + "\nmaster agentx\nagentXSocket " + socket +
                                      "\nagentXPerms 0600 0700\nagentXTimeout 5\n"
                                      "rocommunity public 127.0.0.1\n"
                                      "trap2sink " +
                                      world->TrapSink() + " traps\n");
    ASSERT_TRUE(
        master.Start({"snmpd", "-f", "-Lo", "-C", "-c", Path("snmpd.conf"), "-I", "-smux", "-p", Path("snmpd.pid")},
                     Path("snmpd.log")));
    // The socket's appearance shows that the master is ready for a subagent.
    ASSERT_TRUE(WaitUntil([&] { return access(socket.c_str(), F_OK) == 0; })) << master.Output();

    WriteFile(Path("subagent.conf"), "# access rules come from the master\n");
    ASSERT_TRUE(subagent.Start(
        {ToolPath("snmp-service"), "--agent", AgentLibrary(), "--config", Path("subagent.conf"), "--agentx", socket},
        Path("subagent.log")));
    StartRecorder({"--trap", "via the master"});

    // The subagent's registration and the recorder's connection both take time, and until they are
    // done the master has no such value to give, so the query is repeated for up to 15 seconds.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.47251.4.1.2.7"}, target)
                       .output.find("Version 2.38.24") != std::string::npos;
        },
        15s))
        << subagent.Output() << master.Output();
    EXPECT_THAT(Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.52917"}, target).output,
                HasSubstr("S[0]: Up(2) Pen(47251)"));
    EXPECT_TRUE(WaitUntil([&] { return world->Traps().find("via the master") != std::string::npos; }, 15s))
        << world->Traps();
}
