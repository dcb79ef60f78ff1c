// test-label: snmp threads
// Sessions end to end: instances of several recorders, a recorder that falls
// silent and comes back, a recorder that leaves.
#include "support/SnmpServiceFixture.h"

#include "twsnmp/SnmpArea.h"

#include <csignal>
#include <cstring>
#include <functional>
#include <gmock/gmock.h>
#include <unistd.h>

using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

using namespace testsupport;
const std::string kConfig = "rocommunity public 127.0.0.1\n";
} // namespace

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
    const std::string in = SnmpArea::InAreaPath(0);
    EXPECT_TRUE(WaitUntil([&] { return access(in.c_str(), F_OK) != 0; }));
    // and the instance is served again by the next recorder
    TestProcess& again = StartRecorder();
    EXPECT_THAT(again.Output(), HasSubstr("connected instance 1"));
}

TEST_F(ServiceSessions, ARecorderAnswersAgainSoonAfterAnyDamageToTheHeader)
{
    struct Case {
        const char* what;
        std::function<void(TWSNMP_COMBufferHeaderLine*)> damage;
    };
    const std::vector<Case> cases = {
        {"session states 222", [](TWSNMP_COMBufferHeaderLine* h) { std::memset(h->sessionState, 222, 16); }},
        {"every header byte 222", [](TWSNMP_COMBufferHeaderLine* h) { std::memset(h, 222, sizeof *h); }},
        {"header zeroed", [](TWSNMP_COMBufferHeaderLine* h) { std::memset(h, 0, sizeof *h); }},
        {"session table copied one slot up",
         [](TWSNMP_COMBufferHeaderLine* h) {
             std::memmove(h->sessionState, h->sessionState + 1, 15);
             std::memmove(h->sessionPen, h->sessionPen + 1, 30);
             std::memmove(h->sessionApId, h->sessionApId + 1, 15);
             std::memmove(h->sessionApInst, h->sessionApInst + 1, 15);
         }},
    };
    TestProcess& first = StartRecorder();
    TestProcess& second = StartRecorder(); // instance 2, in slot 1
    os::SharedMemory main;
    ASSERT_EQ(SnmpArea::OpenExisting(main, SnmpArea::MainAreaPath()), 0);
    auto answers = [&](int inst) {
        return Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.47251.4." + std::to_string(inst) + ".2.7"})
                   .output.find("Version 2.38.24 Build 385") != std::string::npos;
    };
    // Recovery takes seconds; the bound is generous because a GET to a
    // recorder that is not connected yet costs the manager its own time-out.
    for (const Case& c : cases) {
        ASSERT_TRUE(WaitUntil([&] { return answers(1) && answers(2); }, 60s)) << c.what;
        c.damage(SnmpArea::Header(main));
        EXPECT_TRUE(WaitUntil([&] { return answers(1) && answers(2); }, 60s))
            << c.what << "\n"
            << first.Output() << second.Output() << SessionList();
    }
}

// A file of another user under the name of the next free slot's area: the
// agent says so and gives the recorder the slot after it.
TEST_F(ServiceSessions, AnAreaNameAnotherUserHoldsLocksNoRecorderOut)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user";
    const std::string squatted = SnmpArea::InAreaPath(0);
    WriteFile(squatted, "");
    ASSERT_EQ(chown(squatted.c_str(), 65534, 65534), 0);
    TestProcess& rec = StartRecorder();
    EXPECT_THAT(rec.Output(), HasSubstr("connected instance 1"));
    EXPECT_THAT(SessionList(), HasSubstr("\"S[1]: Up(2) Pen(47251) ApId(4) ApInst(1)   \""));
    EXPECT_THAT(Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.47251.4.1.2.7"}).output,
                HasSubstr("Version 2.38.24 Build 385"));
    EXPECT_THAT(Service().Output(), HasSubstr("Session slot 0 refused: " + squatted));
}
