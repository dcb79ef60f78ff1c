// test-label: snmp
// The recorder's link client against the real agent in snmp-Service().
#include "snmp_link/SnmpLink.h"
#include "support/AnsweringWindow.h"
#include "support/SnmpServiceFixture.h"
#include "twsnmp/SharedFields.h"
#include "twsnmp/SnmpArea.h"
#include "twsnmp/SnmpRecord.h"
#include "twsnmp/SnmpRing.h"

#include <future>
#include <gmock/gmock.h>

using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

using namespace testsupport;
const std::string kConfig = "rocommunity public 127.0.0.1\n";
constexpr std::uint8_t kId = SNMP_RECORDER_APP_ID;
} // namespace

class LinkTest : public SnmpServiceFixture {
protected:
    std::string SessionList() { return Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.52917"}).output; }

    // Connect record, then acknowledge once the agent made the session.
    void ConnectAndAck(std::uint8_t instance)
    {
        ASSERT_EQ(link.Connect(kId, instance, false), LinkResult::Done);
        LinkResult ack = LinkResult::NoSession;
        ASSERT_TRUE(WaitUntil([&] { return (ack = link.ConnectAck(kId, instance)) == LinkResult::Done; }, 10s))
            << ToInt(ack);
    }

    // Answers requests until `done` is ready.
    template <typename T>
    void AnswerUntil(std::future<T>& done, std::uint8_t instance, const std::string& text)
    {
        while (done.wait_for(0s) != std::future_status::ready) {
            link.WaitForRequest(20ms, [] { return false; });
            SnmpLinkRecord request;
            if (link.ReadRequest(request, kId, instance) == LinkResult::Done) {
                EXPECT_EQ(link.SendResponse(AnswerWithText(request, text), kId, instance), LinkResult::Done);
            }
        }
    }

    SnmpLink link;
};

TEST_F(LinkTest, WithoutTheServiceNothingIsAttachedAndNoAreaIsMade)
{
    EXPECT_EQ(link.Connect(kId, 1, false), LinkResult::NoAgent);
    EXPECT_EQ(link.Connect(kId, 1, false), LinkResult::NoAgent);
    EXPECT_FALSE(link.IsAttached());
    os::SharedMemory probe;
    EXPECT_NE(SnmpArea::OpenExisting(probe, SnmpArea::MainAreaPath()), 0);
    EXPECT_EQ(link.ConnectAck(kId, 1), LinkResult::NoSession);
}

TEST_F(LinkTest, CheckAliveLinesGoOnlyIntoTheDiagnosticFolder)
{
    setenv("TWSNMP_DEBUG_DIR", dir->path().c_str(), 1);
    EXPECT_EQ(link.Connect(kId, 1, false), LinkResult::NoAgent);
    unsetenv("TWSNMP_DEBUG_DIR");
    EXPECT_THAT(ReadFile(Path("CheckAlive.txt")), HasSubstr(" hMapObject == NULL, GetLastError = 2"));
}

TEST_F(LinkTest, ASessionIsAcknowledgedUsedAndGivenUp)
{
    StartService(kConfig);
    ConnectAndAck(1);
    EXPECT_EQ(link.ConnectAck(kId, 1), LinkResult::NotCreated);
    EXPECT_EQ(link.Connect(kId, 1, true), LinkResult::Done);
    EXPECT_THAT(SessionList(), HasSubstr("S[0]: Up(2) Pen(47251) ApId(4) ApInst(1)"));

    auto get = std::async(std::launch::async,
                          [&] { return Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.47251.4.1.2.7"}).output; });
    AnswerUntil(get, 1, "Version of the link");
    EXPECT_THAT(get.get(), HasSubstr("STRING: \"Version of the link\""));

    // A keep-alive still waiting in the main ring would ask for a new session.
    os::SharedMemory main;
    ASSERT_EQ(SnmpArea::OpenExisting(main, SnmpArea::MainAreaPath()), 0);
    ASSERT_TRUE(WaitUntil([&] { return SnmpRing::IsEmpty(main.Data()); }, 10s));
    EXPECT_EQ(link.Disconnect(kId, 1), LinkResult::Done);
    EXPECT_FALSE(link.HasSessionViews());
    EXPECT_THAT(SessionList(), HasSubstr("No active session"));
    EXPECT_EQ(link.Disconnect(kId, 1), LinkResult::NoSession);
    EXPECT_EQ(link.Connect(kId, 1, true), LinkResult::NoSession);
}

TEST_F(LinkTest, RefusedArgumentsAndRecords)
{
    StartService(kConfig);
    ConnectAndAck(1);
    SnmpLinkRecord trap = SnmpRecord::MakeTrap(1, kId, 1, 1, "text");
    SnmpLinkRecord otherPen = trap;
    otherPen.pen = SNMP_AGENT_PEN;
    SnmpLinkRecord connectType = trap;
    connectType.recType = SNMP_REC_CONNECT;
    struct Case {
        const char* what;
        LinkResult got, want;
    } cases[] = {
        {"id above 8", link.Connect(9, 1, false), LinkResult::IdOutOfRange},
        {"instance above 8", link.Connect(kId, 9, false), LinkResult::InstanceOutOfRange},
        {"instance 0", link.Connect(kId, 0, false), LinkResult::InstanceOutOfRange},
        {"trap of another enterprise", link.SendTrap(otherPen, kId, 1), LinkResult::TrapPenWrong},
        {"trap of another instance", link.SendTrap(trap, kId, 2), LinkResult::RecordMismatch},
        {"trap record of the wrong type", link.SendTrap(connectType, kId, 1), LinkResult::RecordMismatch},
        {"response of another instance", link.SendResponse(trap, kId, 2), LinkResult::RecordMismatch},
        {"read for a session not held", link.ReadRequest(trap, kId, 3), LinkResult::NoSession},
        {"disconnect of a session not held", link.Disconnect(kId, 3), LinkResult::NoSession},
        {"a good trap", link.SendTrap(trap, kId, 1), LinkResult::Done},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToInt(c.got), ToInt(c.want)) << c.what;
}

TEST_F(LinkTest, TheFirstFreeInstanceIsTheOneOtherRecordersDoNotHold)
{
    StartService(kConfig);
    StartRecorder();
    StartRecorder();
    std::uint8_t instance = 0;
    EXPECT_FALSE(link.IsInstanceFree(kId, 1));
    EXPECT_FALSE(link.IsInstanceFree(kId, 2));
    EXPECT_TRUE(link.IsInstanceFree(kId, 3));
    ASSERT_TRUE(link.FindFreeInstance(kId, instance));
    EXPECT_EQ(instance, 3);
    ConnectAndAck(instance);
    EXPECT_THAT(SessionList(), HasSubstr("ApId(4) ApInst(3)"));
}

TEST_F(LinkTest, AnAgentStartedAnewIsAttachedAgain)
{
    StartService(kConfig);
    ConnectAndAck(1);
    Service().Stop();
    EXPECT_NE(link.Connect(kId, 1, true), LinkResult::Done);
    StartService(kConfig);
    // The old session is gone with the old agent: a new one is asked for.
    ASSERT_TRUE(WaitUntil([&] { return link.Connect(kId, 1, false) == LinkResult::Done; }, 10s));
    ConnectAndAck(1);
    auto get = std::async(std::launch::async,
                          [&] { return Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.47251.4.1.2.7"}).output; });
    AnswerUntil(get, 1, "again");
    EXPECT_THAT(get.get(), HasSubstr("STRING: \"again\""));
}

TEST_F(LinkTest, AnAcknowledgeOfASlotAnotherRecorderTookFailsAndHoldsNothing)
{
    StartService(kConfig);
    os::SharedMemory main;
    ASSERT_EQ(SnmpArea::OpenExisting(main, SnmpArea::MainAreaPath()), 0);
    TWSNMP_COMBufferHeaderLine* header = SnmpArea::Header(main);
    ASSERT_EQ(link.Connect(kId, 1, false), LinkResult::Done);
    ASSERT_TRUE(WaitUntil([&] { return Shared::Load(header->sessionState[0]) == SESSION_CREATED; }, 10s));
    // A second recorder on the same instance acknowledged first.
    Shared::Store(header->sessionState[0], std::uint8_t(SESSION_CONNECTED));
    EXPECT_EQ(link.ConnectAck(kId, 1), LinkResult::NotCreated);
    EXPECT_FALSE(link.HasSessionViews());
    std::uint8_t instance = 0;
    ASSERT_TRUE(link.FindFreeInstance(kId, instance));
    EXPECT_EQ(instance, 2);
}
