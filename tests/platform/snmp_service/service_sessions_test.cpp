// test-label: threads
// Sessions end to end: instances of several recorders, a recorder that falls
// silent and comes back, a recorder that leaves.
#include "support/SnmpServiceFixture.h"

#include <csignal>
#include <gmock/gmock.h>

using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {
const std::string kConfig = "rocommunity public 127.0.0.1\n";
}

class ServiceSessions : public SnmpServiceFixture {
protected:
    void SetUp() override
    {
        SnmpServiceFixture::SetUp();
        StartService(kConfig);
    }
    std::string SessionList() { return Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.52917"}).output; }
};

TEST_F(ServiceSessions, TwoRecordersGetInstancesOneAndTwo)
{
    TestProcess& first = StartRecorder();
    EXPECT_THAT(first.Output(), HasSubstr("connected instance 1"));
    TestProcess& second = StartRecorder();
    EXPECT_THAT(second.Output(), HasSubstr("connected instance 2"));

    EXPECT_THAT(SessionList(), HasSubstr("\"S[0]: Up(2) Pen(47251) ApId(4) ApInst(1)   "
                                         "S[1]: Up(2) Pen(47251) ApId(4) ApInst(2)   \""));
    const CommandResult get =
        Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.47251.4.1.2.7", "1.3.6.1.4.1.47251.4.2.2.7"});
    EXPECT_EQ(CountOccurrences(get.output, "Version 2.38.24 Build 385"), 2) << get.output;
}

TEST_F(ServiceSessions, ASilentRecorderLosesItsSessionAndReconnectsWhenItComesBack)
{
    TestProcess& rec = StartRecorder();
    rec.Signal(SIGSTOP);
    EXPECT_TRUE(WaitUntil([&] { return SessionList().find("No active session") != std::string::npos; }, 15s));
    EXPECT_THAT(Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.47251.4.1.2.7"}).output, HasSubstr("No Such Object"));

    rec.Signal(SIGCONT);
    EXPECT_TRUE(rec.WaitForOutput("connected instance 1", 15s, 2)) << rec.Output();
    EXPECT_THAT(rec.Output(), HasSubstr("instance 1")); // told by the notice or the keep-alive
    EXPECT_THAT(Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.47251.4.1.2.7"}).output,
                HasSubstr("Version 2.38.24 Build 385"));
    EXPECT_THAT(SessionList(), HasSubstr("S[0]: Up(2) Pen(47251) ApId(4) ApInst(1)"));
}

TEST_F(ServiceSessions, ARecorderThatLeavesFreesItsSlotAndItsAreas)
{
    TestProcess& rec = StartRecorder();
    EXPECT_EQ(rec.Stop(), 0);
    EXPECT_THAT(SessionList(), HasSubstr("No active session"));
    // the agent lets go of the session's areas on its next passes
    const std::string in = "/dev/shm" + prefix_ + "_IN1.3.6.1.4.1.47251.0";
    EXPECT_TRUE(WaitUntil([&] { return access(in.c_str(), F_OK) != 0; }, 5s));
    // and the instance is served again by the next recorder
    TestProcess& again = StartRecorder();
    EXPECT_THAT(again.Output(), HasSubstr("connected instance 1"));
}
