/*
 * Runs the agent through its service entry points and exchanges records with it through the shared
 * areas. SetUp names the folder and installs the fake clock, which must come before LoadAgent;
 * LoadAgent opens the main area, which Write needs. Passes then works off the records on the
 * test's own thread, and TearDown resets the single agent instance for the next test.
 */
#include "support/AgentFixture.h"

#include "twsnmp/SharedFields.h"
#include "twsnmp/SnmpArea.h"
#include "twsnmp/SnmpRecord.h"
#include "twsnmp/SnmpSession.h"

#include <cstdlib>
#include <sys/stat.h>

namespace testsupport {

void AgentFixture::SetUp()
{
    areas.emplace();
    unsetenv("TWSNMP_DEBUG_DIR");
    Agent().SetClock(&clock);
    Agent().SetWorkerAutostart(false);
    Agent().SetReplyPoll(50, 2050);
}

void AgentFixture::TearDown()
{
    for (unsigned s = 0; s < SNMP_MAX_SESSIONS; ++s)
        DropRecorderViews(int(s));
    // The handles are closed before the folder and its files are removed.
    mainArea.Close();
    TwsnmpProcessDetach();
    Agent().SetClock(nullptr);
    Agent().SetWorkerAutostart(true);
    areas.reset();
}

void AgentFixture::MakeAreaFolder() { ASSERT_EQ(mkdir(areas->Path().c_str(), 0770), 0); }

void AgentFixture::LoadAgent(bool startWorker)
{
    Agent().SetWorkerAutostart(startWorker);
    ASSERT_TRUE(TwsnmpProcessAttach("/usr/lib/snmp"));
    HANDLE event = nullptr;
    AsnObjectIdentifier view{};
    ASSERT_TRUE(SnmpExtensionInit(0, &event, &view));
    // InitEx is repeated until it returns false, which ends the registration of views.
    while (SnmpExtensionInitEx(&view)) {
    }
    ASSERT_EQ(SnmpArea::OpenExisting(mainArea, SnmpArea::MainAreaPath()), 0);
}

void AgentFixture::Passes(int n)
{
    for (int i = 0; i < n; ++i)
        Agent().WorkerPass();
}

void AgentFixture::Write(const SnmpLinkRecord& record)
{
    ASSERT_EQ(SnmpArea::WriteMainRing(mainArea, record), SnmpRing::RingResult::Ok);
}

void AgentFixture::Connect(std::uint8_t inst, std::uint8_t id) { Write(SnmpRecord::MakeConnect(id, inst)); }

int AgentFixture::ConnectAndAck(std::uint8_t inst)
{
    Connect(inst);
    Passes(1);
    const int s = SnmpSession::GetCurrentSnmpSessionId(47251, 4, static_cast<char>(inst));
    // ASSERT needs a function returning void, so a failure is recorded here and the negative
    // session returned before it can index the arrays.
    EXPECT_GE(s, 0);
    if (s < 0)
        return s;
    EXPECT_EQ(Header()->sessionState[s], SESSION_CREATED);
    EXPECT_EQ(SnmpArea::OpenExisting(inAreas[s], SnmpArea::InAreaPath(unsigned(s))), 0);
    EXPECT_EQ(SnmpArea::OpenExisting(outAreas[s], SnmpArea::OutAreaPath(unsigned(s))), 0);
    Shared::Store(Header()->sessionState[s], std::uint8_t(SESSION_CONNECTED));
    return s;
}

} // namespace testsupport
