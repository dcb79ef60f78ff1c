// test-label: snmp
// The recorder's link client against the real agent in snmp-Service().
#include "snmp_link/SnmpLink.h"
#include "support/AnsweringWindow.h"
#include "support/SnmpServiceFixture.h"
#include "twsnmp/SharedFields.h"
#include "twsnmp/SnmpArea.h"
#include "twsnmp/SnmpRecord.h"
#include "twsnmp/SnmpRing.h"

#include "os/DebugOutput.h"

#include "common/OtherUser.h"

#include <future>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

using namespace testsupport;
// The agent answers reads of the community public from the loopback address, which is what the
// snmpget calls below use.
const std::string kConfig = "rocommunity public 127.0.0.1\n";
constexpr std::uint8_t kId = SNMP_RECORDER_APP_ID;
} // namespace

// Each test gets its own fixture object and with it a fresh link, so no session or mapping is
// carried from one test into the next.
class LinkTest : public SnmpServiceFixture {
protected:
    // Asks the agent itself over SNMP, so a test sees which sessions the agent believes in and not
    // just what the link reports.
    std::string SessionList() { return Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.52917"}).output; }

    // Connect record, then acknowledge once the agent made the session.
    void ConnectAndAck(std::uint8_t instance)
    {
        // Done means only that the connect record was written; the agent makes the session later.
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(link.Connect(kId, instance, false), LinkResult::Done);
        LinkResult ack = LinkResult::NoSession;
        // The acknowledge fails until the agent has handled the record, so it is repeated. The
        // last result is kept for the failure message.
        ASSERT_TRUE(WaitUntil([&] { return (ack = link.ConnectAck(kId, instance)) == LinkResult::Done; }))
            << ToInt(ack);
    }

    // Answers requests until `done` is ready.
    template <typename T>
    void AnswerUntil(std::future<T>& done, std::uint8_t instance, const std::string& text)
    {
        // The query behind the future cannot finish before this thread answers it, so the future
        // is only polled here and never waited for.
        while (done.wait_for(0s) != std::future_status::ready) {
            // The short timeout brings the loop back to the future even when no further request
            // comes.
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
    // The second call must fail like the first: a failed attach may leave nothing behind that
    // looks like an agent.
    EXPECT_EQ(link.Connect(kId, 1, false), LinkResult::NoAgent);
    EXPECT_EQ(link.Connect(kId, 1, false), LinkResult::NoAgent);
    EXPECT_FALSE(link.IsAttached());
    os::SharedMemory probe;
    // A result other than 0 shows that the main area does not exist, so Connect did not create one
    // while looking for it.
    EXPECT_NE(SnmpArea::OpenExisting(probe, SnmpArea::MainAreaPath()), 0);
    EXPECT_EQ(link.ConnectAck(kId, 1), LinkResult::NoSession);
}

TEST_F(LinkTest, CheckAliveLinesGoOnlyIntoTheDiagnosticFolder)
{
    // The environment belongs to the whole process, so the variable is set for this one Connect
    // and removed before the result is checked.
    setenv("TWSNMP_DEBUG_DIR", dir->path().c_str(), 1);
    EXPECT_EQ(link.Connect(kId, 1, false), LinkResult::NoAgent);
    unsetenv("TWSNMP_DEBUG_DIR");
    EXPECT_THAT(ReadFile(Path("CheckAlive.txt")), HasSubstr(" hMapObject == NULL, GetLastError = 2"));
}

TEST_F(LinkTest, ASessionIsAcknowledgedUsedAndGivenUp)
{
    StartService(kConfig);
    ConnectAndAck(1);
    // The slot is already connected, and only a created one can be acknowledged. The refusal must
    // not harm the session, which the next call proves.
    EXPECT_EQ(link.ConnectAck(kId, 1), LinkResult::NotCreated);
    // With true the same call is a keep-alive for a session already held.
    EXPECT_EQ(link.Connect(kId, 1, true), LinkResult::Done);
    EXPECT_THAT(SessionList(), HasSubstr("S[0]: Up(2) Pen(47251) ApId(4) ApInst(1)"));

    auto get = std::async(std::launch::async,
                          [&] { return Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.47251.4.1.2.7"}).output; });
    AnswerUntil(get, 1, "Version of the link");
    EXPECT_THAT(get.get(), HasSubstr("STRING: \"Version of the link\""));

    // A keep-alive still waiting in the main ring would ask for a new session.
    os::SharedMemory main;
    ASSERT_EQ(SnmpArea::OpenExisting(main, SnmpArea::MainAreaPath()), 0);
    ASSERT_TRUE(WaitUntil([&] { return SnmpRing::IsEmpty(main.Data()); }));
    EXPECT_EQ(link.Disconnect(kId, 1), LinkResult::Done);
    EXPECT_FALSE(link.HasSessionViews());
    EXPECT_THAT(SessionList(), HasSubstr("No active session"));
    // With the session gone, neither a second disconnect nor a keep-alive finds one. Connect with
    // false would ask for a new session instead.
    EXPECT_EQ(link.Disconnect(kId, 1), LinkResult::NoSession);
    EXPECT_EQ(link.Connect(kId, 1, true), LinkResult::NoSession);
}

TEST_F(LinkTest, RefusedArgumentsAndRecords)
{
    StartService(kConfig);
    ConnectAndAck(1);
    // A record that fits the held session. The two copies below each differ from it in one field,
    // so a refusal can only come from that field.
    SnmpLinkRecord trap = SnmpRecord::MakeTrap(1, kId, 1, 1, "text");
    SnmpLinkRecord otherPen = trap;
    otherPen.pen = SNMP_AGENT_PEN;
    SnmpLinkRecord connectType = trap;
    connectType.recType = SNMP_REC_CONNECT;
    struct Case {
        const char* what;
        // The calls run while the array is filled, from top to bottom. The good trap comes last
        // and shows that the refusals left the session usable; it also sends the record that the
        // refused read was given as its output.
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
    // A recorder takes the first instance it finds free, so the two hold 1 and 2 and the link must
    // be offered 3.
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
    // The link still knows the stopped agent's area. A keep-alive must not count as done there,
    // whichever error it gives.
    EXPECT_NE(link.Connect(kId, 1, true), LinkResult::Done);
    StartService(kConfig);
    // The old session is gone with the old agent: a new one is asked for.
    ASSERT_TRUE(WaitUntil([&] { return link.Connect(kId, 1, false) == LinkResult::Done; }));
    ConnectAndAck(1);
    auto get = std::async(std::launch::async,
                          [&] { return Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.47251.4.1.2.7"}).output; });
    // An answered query shows that requests and responses travel through the new agent's areas,
    // not through views left from the old one.
    AnswerUntil(get, 1, "again");
    EXPECT_THAT(get.get(), HasSubstr("STRING: \"again\""));
}

TEST_F(LinkTest, AnAcknowledgeOfASlotAnotherRecorderTookFailsAndHoldsNothing)
{
    StartService(kConfig);
    // The test maps the main area itself to change the header behind the link's back, as another
    // process would.
    os::SharedMemory main;
    ASSERT_EQ(SnmpArea::OpenExisting(main, SnmpArea::MainAreaPath()), 0);
    TWSNMP_COMBufferHeaderLine* header = SnmpArea::Header(main);
    ASSERT_EQ(link.Connect(kId, 1, false), LinkResult::Done);
    // In a fresh agent the only session is in slot 0. Storing before the agent has created it
    // would let the agent overwrite the test's value.
    ASSERT_TRUE(WaitUntil([&] { return Shared::Load(header->sessionState[0]) == SESSION_CREATED; }));
    // A second recorder on the same instance acknowledged first.
    Shared::Store(header->sessionState[0], std::uint8_t(SESSION_CONNECTED));
    EXPECT_EQ(link.ConnectAck(kId, 1), LinkResult::NotCreated);
    EXPECT_FALSE(link.HasSessionViews());
    std::uint8_t instance = 0;
    // The slot still names instance 1 although this link does not hold it, so the first free
    // instance is 2.
    ASSERT_TRUE(link.FindFreeInstance(kId, instance));
    EXPECT_EQ(instance, 2);
}

// A service of the user nobody, in a folder nobody made under one that every
// user may write into: a recorder of another user (root here) uses it only
// through the folder's group, and names a folder it refuses, once.
TEST_F(LinkTest, AFolderOfAnotherUserIsUsedOnlyThroughItsGroup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the service as nobody";
    ASSERT_EQ(chmod(dir->path().c_str(), 0755), 0); // nobody reaches its files
    const ProgramsForNobody programs(Path("for-nobody"), {"snmp-service"});
    WriteFile(Path("service.conf"), kConfig);
    struct Case {
        const char* what;
        bool rootGroup;      // the service is in root's group and gives it the areas
        const char* mode;    // TWSNMP_SHM_MODE, or none
        std::string refusal; // empty: the folder is used
    };
    // 65534 is the number of nobody, as user and as group. The third case differs from the second
    // only in its mode: the last digit of 0664 lets other users read, and that alone gets the
    // folder refused.
    const std::vector<Case> cases = {
        {"nobody's own group", false, nullptr, "and this user is not in its group 65534"},
        {"a group the recorder is in", true, nullptr, ""},
        {"that group, open to other users", true, "0664", "and gives other users access"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has its own parent folder, so no areas of an earlier service are found.
        const std::string open = Path("open" + std::to_string(++n));
        ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
        // The mode given to mkdir is cut by the umask, so chmod sets it exactly: all users may
        // write, and the sticky bit keeps them from removing each other's entries.
        ASSERT_EQ(chmod(open.c_str(), 01777), 0);
        const std::string folder = open + "/areas";
        TestProcess service;
        // A lambda, because every attempt needs a newly chosen port.
        auto start = [&] {
            const std::string listen = "udp:127.0.0.1:" + std::to_string(FreeUdpPort());
            return programs.Start(
                service,
                {"snmp-service", "--agent", programs.Library("libTWSNMP.so"), "--config", Path("service.conf"),
                 "--listen", listen},
                Path("nobody" + std::to_string(n) + ".log"),
                [&] {
                    setenv("TWSNMP_SHM_DIR", folder.c_str(), 1);
                    setenv("SNMP_PERSISTENT_DIR", (open + "/persist").c_str(), 1);
                    // Group 0 is root's. An ordinary user can give files only to a group it
                    // belongs to, so the service is also started with 0 among its groups.
                    if (c.rootGroup)
                        setenv("TWSNMP_SHM_GROUP", "0", 1);
                    if (c.mode)
                        setenv("TWSNMP_SHM_MODE", c.mode, 1);
                },
                c.rootGroup ? std::vector<gid_t>{0} : std::vector<gid_t>{});
        };
        // A port free a moment ago may be taken by then: another one is tried.
        bool ready = false;
        for (int attempt = 0; attempt < 5 && !ready; ++attempt) {
            ASSERT_TRUE(start());
            ASSERT_TRUE(WaitUntil([&] { return service.Output().find("snmp-service: ") != std::string::npos; }));
            // Only a failure to listen is worth another port. After any other failure the loop
            // ends too, and the assertion below it reports the output.
            ready = service.WaitForOutput("snmp-service: ready", 10s) ||
                    service.Output().find("cannot listen") == std::string::npos;
            if (!ready)
                service.Stop();
        }
        ASSERT_TRUE(service.WaitForOutput("snmp-service: ready")) << c.what << "\n" << service.Output();

        // Now for this process: the link and the fake recorder must look into the folder the
        // service uses.
        setenv("TWSNMP_SHM_DIR", folder.c_str(), 1);
        std::string said;
        // Catches what the link says. The sink refers to a local string, so the earlier one is put
        // back as soon as both calls are done.
        const os::DebugSink before = os::SetDebugSink([&](std::string_view text) { said += text; });
        // A new link for each case has not yet reported any refusal.
        SnmpLink other;
        const LinkResult first = other.Connect(kId, 1, false);
        // The second attempt must fail in the same way but add no second line to the text.
        const LinkResult again = other.Connect(kId, 1, false);
        os::SetDebugSink(before);
        // The fake recorder goes through its own link code and must come to the same verdict with
        // the same words.
        TestProcess& fake = StartRecorder({}, false);
        if (c.refusal.empty()) {
            EXPECT_EQ(ToInt(first), ToInt(LinkResult::Done)) << c.what;
            EXPECT_EQ(said, "") << c.what;
            EXPECT_TRUE(fake.WaitForOutput("connected instance")) << c.what << "\n" << fake.Output();
        } else {
            // For the first case this gives the folder, then "is refused: it belongs to user 65534
            // and this user is not in its group 65534".
            const std::string refused = folder + " is refused: it belongs to user 65534 " + c.refusal;
            EXPECT_EQ(ToInt(first), ToInt(LinkResult::NoAgent)) << c.what;
            EXPECT_EQ(ToInt(again), ToInt(LinkResult::NoAgent)) << c.what;
            EXPECT_EQ(said, "SNMP link: " + refused + "\n") << c.what;
            EXPECT_TRUE(fake.WaitForOutput("cannot reach the agent: " + refused)) << c.what << "\n" << fake.Output();
        }
        fake.Stop();
        service.Stop();
    }
}
