// The worker's passes: heartbeat, main-ring drain, sessions and their end.
#include "support/AgentFixture.h"
#include "twsnmp/SharedFields.h"
#include "twsnmp/SnmpArea.h"
#include "twsnmp/SnmpRecord.h"
#include "twsnmp/SnmpRing.h"
#include "twsnmp/SnmpSession.h"
#include "twsnmp/SnmpSharedMemory.h"

#include "os/DebugOutput.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace {

using namespace testsupport;
bool AreaExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Linux lists one mapped region per line, so this counts regions, not files. A region whose file
// was already removed still shows its old path, so a leaked view is counted even after the area's
// name is gone.
int MappingsOf(const std::string& folder)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int n = 0;
    while (std::getline(maps, line))
        n += line.find(folder) != std::string::npos;
    return n;
}
} // namespace

class AgentWorker : public AgentFixture {};

// One pass has to take three connect records and end with a single session in slot 0. Its owner is
// the triple of pen 47251, application id 4 and instance 1, the same key the lookups in the other
// tests use.
TEST_F(AgentWorker, AConnectCreatesOneSessionWithFreshAreas)
{
    LoadAgent();
    Connect(0); // instance 0: ignored
    Connect(1);
    Connect(1); // the same application twice in one pass
    Passes(1);
    TWSNMP_COMBufferHeaderLine* h = Header();
    EXPECT_EQ(h->sessionState[0], SESSION_CREATED);
    EXPECT_EQ(h->sessionPen[0], 47251);
    EXPECT_EQ(h->sessionApId[0], 4);
    EXPECT_EQ(h->sessionApInst[0], 1);
    for (unsigned s = 1; s < SNMP_MAX_SESSIONS; ++s)
        EXPECT_EQ(h->sessionState[s], SESSION_FREE) << s;
    // Equal indices mean an empty ring, so the ignored record and the repeated one were consumed
    // as well, not left for a later pass.
    EXPECT_EQ(h->mainReadIndex, h->mainWriteIndex);

    // Both areas are opened by name, as a second user of them would do it, so this also proves
    // that the agent created them under the paths of slot 0.
    os::SharedMemory in, out;
    ASSERT_EQ(SnmpArea::OpenExisting(in, SnmpArea::InAreaPath(0)), 0);
    ASSERT_EQ(SnmpArea::OpenExisting(out, SnmpArea::OutAreaPath(0)), 0);
    EXPECT_EQ(SnmpRing::State(in.Data()), SnmpRing::RingResult::Empty);
    EXPECT_EQ(SnmpRing::LoadReadIndex(out.Data()), 1);
    EXPECT_EQ(SnmpSharedMemory::GetSharedMemoryInputPointer(0) != nullptr, true);
}

// The three records lie in slots 1, 2 and 3. The pass takes the connect of instance 1, then
// consumes the GETNEXT record and stops, so instance 3 has to wait for the next pass.
TEST_F(AgentWorker, ARecordOfAnotherTypeEndsThePassesDrain)
{
    LoadAgent();
    Connect(1);
    SnmpLinkRecord odd = SnmpRecord::MakeConnect(4, 2);
    odd.recType = SNMP_REC_GETNEXT;
    Write(odd);
    Connect(3);
    Passes(1);
    EXPECT_GE(SnmpSession::GetCurrentSnmpSessionId(47251, 4, 1), 0);
    EXPECT_LT(SnmpSession::GetCurrentSnmpSessionId(47251, 4, 2), 0);
    EXPECT_LT(SnmpSession::GetCurrentSnmpSessionId(47251, 4, 3), 0);
    // The read index went from 1 to 2 for the connect and to 3 for the odd record. Were the odd
    // record left in place, each later pass would stop at it again and instance 3 would not get
    // its session.
    EXPECT_EQ(Header()->mainReadIndex, 3); // the odd record was consumed
    Passes(1);
    EXPECT_GE(SnmpSession::GetCurrentSnmpSessionId(47251, 4, 3), 0);
}

// The counter is followed to its limit: 1 after the handshake, 80 after 79 more passes with the
// session still connected, and closed on the pass after that. The slot must then be empty, the
// agent's views dropped and the area's name removed.
TEST_F(AgentWorker, ASilentSessionClosesOnThe81stPassWithANotice)
{
    LoadAgent();
    const int s = ConnectAndAck(1); // the pass that read the record already counts one
    ASSERT_GE(s, 0);
    EXPECT_EQ(Header()->sessionSilence[s], 1);
    Passes(79);
    EXPECT_EQ(Header()->sessionState[s], SESSION_CONNECTED);
    EXPECT_EQ(Header()->sessionSilence[s], 80);
    Passes(1);
    EXPECT_EQ(Header()->sessionState[s], SESSION_FREE);
    EXPECT_EQ(Header()->sessionPen[s], 0);
    EXPECT_EQ(Header()->sessionSilence[s], 0);
    EXPECT_FALSE(Agent().HoldsViews(unsigned(s)));
    // Only the name goes away here. On POSIX systems a mapping outlives the removal of its file,
    // which is why the recorder can still read the closing notice through the view it opened
    // earlier.
    EXPECT_FALSE(AreaExists(SnmpArea::OutAreaPath(unsigned(s))));

    // the recorder still holds its view and finds the notice there
    SnmpLinkRecord notice;
    ASSERT_EQ(SnmpRing::Read(RecorderOut(s), notice), SnmpRing::RingResult::Ok);
    EXPECT_EQ(notice.recType, SNMP_REC_SESSION_CLOSED);
    EXPECT_EQ(notice.value[0], 8);
    EXPECT_EQ(notice.status, 1);
    EXPECT_EQ(notice.access, 3);
    EXPECT_EQ(notice.pen, 47251);
    // The suffix 4.1 names the owner of the closed session: application id 4, instance 1. The slot
    // itself is already cleared by now, so the notice has to carry this itself.
    EXPECT_EQ(SnmpRecord::SuffixLength(notice), 2u);
    EXPECT_EQ(notice.oidSuffix[0], 4);
    EXPECT_EQ(notice.oidSuffix[1], 1);
    EXPECT_EQ(notice.reqTag[0], 1);
    EXPECT_EQ(notice.reqTag[1], 2);
    EXPECT_EQ(notice.seq, 0); // the session's next request number
}

// The session lives through 6 * 40 + 40 = 280 passes, far more than the 81 that close a silent
// one. It survives only if both kinds of record restart the silence count: the even rounds write a
// trap, the odd ones a repeated connect.
TEST_F(AgentWorker, KeepAlivesAndTrapsOfTheApplicationKeepItsSessionOpen)
{
    LoadAgent();
    const int s = ConnectAndAck(1);
    for (int round = 0; round < 6; ++round) {
        Passes(40);
        if (round % 2)
            Connect(1);
        else
            Write(SnmpRecord::MakeTrap(1, 4, 1, 1, "alive"));
    }
    // The connect written at the end of the last round is read by the first of these passes, so
    // the count stays well below the limit.
    Passes(40);
    EXPECT_EQ(Header()->sessionState[s], SESSION_CONNECTED);
}

// A session that was created but not acknowledged is under the silence limit too. Without that, a
// recorder that dies between its connect and its acknowledgement would hold a slot and its two
// areas for good.
TEST_F(AgentWorker, AHalfOpenSessionTimesOutAndFreesItsSlot)
{
    LoadAgent();
    Connect(1);
    Passes(1);
    ASSERT_EQ(Header()->sessionState[0], SESSION_CREATED);
    Passes(81);
    EXPECT_EQ(Header()->sessionState[0], SESSION_FREE);
    EXPECT_EQ(Header()->sessionApInst[0], 0);
    EXPECT_FALSE(AreaExists(SnmpArea::InAreaPath(0)));
}

// Here the recorder ends the session, not the agent. The agent has to notice on its next pass that
// a slot it holds views for has become free, and must drop them. Three cycles show that slot 0 can
// be used again each time and that nothing piles up.
TEST_F(AgentWorker, ARecorderThatGivesUpItsSessionLeavesNoMappingBehind)
{
    LoadAgent();
    for (int cycle = 0; cycle < 3; ++cycle) {
        const int s = ConnectAndAck(1);
        ASSERT_EQ(s, 0);
        // the recorder's disconnect: its views go, and it frees the slot itself
        DropRecorderViews(s);
        // The slot is freed only after the recorder's own views are gone. Test and agent share one
        // process, so a view still held by the recorder would be counted by the mapping check
        // below.
        Shared::Store(Header()->sessionState[s], std::uint8_t(SESSION_FREE));
        SnmpSession::FreeSessionId(static_cast<char>(s));
        Passes(1);
        EXPECT_FALSE(Agent().HoldsViews(unsigned(s)));
        // The main area is still in use at this point, so the search text, with its trailing
        // underscore, has to match the session areas alone for zero to be right.
        EXPECT_EQ(MappingsOf(SnmpArea::Folder() + "/" + SnmpArea::Prefix() + "_"), 0) << "cycle " << cycle;
    }
}

// The first 0xFFFF calls hand out 0 to 0xFFFE, so the next one returns 0xFFFF and the one after it
// starts again at 0. Slot 6 still begins at 0, because each slot has a counter of its own.
TEST_F(AgentWorker, SequenceNumbersWrapFromFFFFToZero)
{
    LoadAgent();
    for (unsigned i = 0; i < 0xFFFF; ++i)
        Agent().NextSequenceNumber(5);
    EXPECT_EQ(Agent().NextSequenceNumber(5), 0xFFFF);
    EXPECT_EQ(Agent().NextSequenceNumber(5), 0);
    EXPECT_EQ(Agent().NextSequenceNumber(6), 0);
}

// Instances 1 to 8 go under application id 4 and 9 to 16 under id 5, sixteen different owners that
// fill the table. The connect of application 6 is the seventeenth and must be dropped without
// pushing out a session.
TEST_F(AgentWorker, AFullTableOfSessionsDropsFurtherConnects)
{
    LoadAgent();
    for (std::uint8_t i = 1; i <= 16; ++i)
        Connect(i, static_cast<std::uint8_t>(i <= 8 ? 4 : 5));
    Connect(1, 6);
    Passes(1);
    // 255 is the answer for "no free slot", so a caller has to test for it before using the result
    // as an index.
    EXPECT_EQ(Agent().FindFreeSession(), 255);
    EXPECT_GE(SnmpSession::GetCurrentSnmpSessionId(47251, 5, 16), 0);
    EXPECT_LT(SnmpSession::GetCurrentSnmpSessionId(47251, 6, 1), 0);
}

// 5000 lies outside the valid range of 1 to 1023, and a slot computed from it would be far outside
// the area. The pass must put the index back into range, and the next connect must work as usual.
TEST_F(AgentWorker, ACorruptMainIndexIsRepairedNotFollowed)
{
    LoadAgent();
    Write(SnmpRecord::MakeTrap(1, 4, 1, 1, "before the damage"));
    Shared::Store(Header()->mainReadIndex, std::uint16_t(5000));
    Passes(1);
    EXPECT_TRUE(SnmpRing::IsValidIndex(Header()->mainReadIndex));
    // The trap reader's index has to move along with the main one, otherwise it would still point
    // into the ring as it was before the repair.
    EXPECT_EQ(Header()->trapReadIndex, Header()->mainReadIndex);
    Connect(2);
    Passes(1);
    EXPECT_GE(SnmpSession::GetCurrentSnmpSessionId(47251, 4, 2), 0);
}

TEST_F(AgentWorker, EveryPassWritesTheHeartbeat)
{
    LoadAgent();
    clock.SetLocal(12, 34, 56);
    // Cleared after the load, so that the 1 found below can only come from the pass.
    Shared::Store(Header()->serviceUp, std::uint8_t(0));
    Passes(1);
    // The time is stored as six numbers from 0 to 9, not as characters: 12:34:56 becomes 1, 2, 3,
    // 4, 5, 6.
    const std::uint8_t digits[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(std::memcmp(Header()->heartbeatDigits, digits, 6), 0);
    EXPECT_GT(Header()->heartbeatSeconds, 0);
    EXPECT_EQ(Header()->serviceUp, 1);
}

// The slot table lies in shared memory, where others can change it, so the agent must not rely on
// it alone. Each case damages the table after a complete handshake and gives the agent one pass to
// tidy up.
TEST_F(AgentWorker, DamagedSessionSlotsAreFreedOnTheNextPassAndTheRecorderConnectsAgain)
{
    struct Case {
        const char* what;
        std::function<void(TWSNMP_COMBufferHeaderLine*)> damage;
    };
    const Case cases[] = {
        {"state out of range", [](TWSNMP_COMBufferHeaderLine* h) { h->sessionState[0] = 222; }},
        {"every state out of range", [](TWSNMP_COMBufferHeaderLine* h) { std::memset(h->sessionState, 222, 16); }},
        {"state cleared, owner left", [](TWSNMP_COMBufferHeaderLine* h) { h->sessionState[0] = SESSION_FREE; }},
        {"owner changed", [](TWSNMP_COMBufferHeaderLine* h) { h->sessionApInst[0] = 7; }},
        {"a copy in a slot the agent never made",
         [](TWSNMP_COMBufferHeaderLine* h) {
             // The copy names the same owner as slot 0, so a lookup by owner has two candidates
             // until the agent clears slot 5, for which it holds no views.
             h->sessionState[5] = SESSION_CONNECTED;
             h->sessionPen[5] = 47251;
             h->sessionApId[5] = 4;
             h->sessionApInst[5] = 1;
         }},
    };
    LoadAgent();
    for (const Case& c : cases) {
        const int s = ConnectAndAck(1);
        ASSERT_EQ(s, 0) << c.what;
        c.damage(Header());
        Passes(1);
        // The agent's own views decide which slots are real. A slot without views must be free and
        // ownerless after the pass, whatever the damage wrote there.
        for (unsigned k = 0; k < SNMP_MAX_SESSIONS; ++k) {
            if (Agent().HoldsViews(k))
                continue;
            EXPECT_EQ(Header()->sessionState[k], SESSION_FREE) << c.what << ", slot " << k;
            EXPECT_EQ(Header()->sessionApInst[k], 0) << c.what << ", slot " << k;
        }
        // the recorder's next connect gets a session again
        DropRecorderViews(s);
        // Two outcomes are accepted. If the agent kept session 0, the owner must still be found
        // there. If it closed the session, a new connect must create one in slot 0 again.
        if (Agent().HoldsViews(0)) {
            EXPECT_EQ(SnmpSession::GetCurrentSnmpSessionId(47251, 4, 1), 0) << c.what;
        } else {
            Connect(1);
            Passes(1);
            EXPECT_EQ(SnmpSession::GetCurrentSnmpSessionId(47251, 4, 1), 0) << c.what;
            EXPECT_EQ(Header()->sessionState[0], SESSION_CREATED) << c.what;
        }
        // back to a clean table for the next case
        for (unsigned k = 0; k < SNMP_MAX_SESSIONS; ++k)
            SnmpSession::FreeSessionId(static_cast<char>(k));
        // The agent drops the views of the freed slots on this pass. Without it the next case
        // would not start from slot 0, which its first assertion requires.
        Passes(1);
    }
}

// The agent still holds views for this slot, so it can tell the recorder about the end. The
// unknown state closes the session on the next pass, without waiting for the silence limit.
TEST_F(AgentWorker, AConnectedSessionInAStateOutOfRangeIsClosedWithANotice)
{
    LoadAgent();
    const int s = ConnectAndAck(1);
    ASSERT_EQ(s, 0);
    Header()->sessionState[s] = 222;
    Passes(1);
    EXPECT_EQ(Header()->sessionState[s], SESSION_FREE);
    SnmpLinkRecord notice;
    ASSERT_EQ(SnmpRing::Read(RecorderOut(s), notice), SnmpRing::RingResult::Ok);
    EXPECT_EQ(notice.recType, SNMP_REC_SESSION_CLOSED);
    EXPECT_EQ(notice.value[0], SNMP_CLOSED_NOTICE_VALUE);
}

// Repeated connects come at passes 0, 40 and 80, closer together than the limit. If they restarted
// the count of a session that was not acknowledged, it would stay in the created state through all
// 90 passes.
TEST_F(AgentWorker, AHalfOpenSessionTimesOutAlsoWhileItsRecorderKeepsConnecting)
{
    LoadAgent();
    Connect(1);
    Passes(1);
    ASSERT_EQ(Header()->sessionState[0], SESSION_CREATED);
    // The loop stops as soon as the state changes, so a later connect cannot open the slot again
    // before the check.
    for (int pass = 0; pass < 90 && Header()->sessionState[0] == SESSION_CREATED; ++pass) {
        if (pass % 40 == 0)
            Connect(1); // keep-alives of a recorder that never acknowledged
        Passes(1);
    }
    EXPECT_NE(Header()->sessionState[0], SESSION_CREATED);
}

// An area name of a free slot held by another user (someone who may write
// into the folder put it there first): the slot is passed over, said once,
// and the recorder gets the next one.
TEST_F(AgentWorker, ASlotWhoseAreaAnotherUserHoldsIsPassedOverAndSaidOnce)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user";
    // The folder has to exist before the agent is loaded, because the foreign file must be in
    // place before slot 0 is first tried.
    MakeAreaFolder();
    const int squat = open(SnmpArea::InAreaPath(0).c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(squat, 0);
    ASSERT_EQ(fchown(squat, 65534, 65534), 0);
    close(squat);
    std::string said;
    // The sink writes into a local string by reference, so the earlier sink has to be put back
    // before this test returns.
    const os::DebugSink before = os::SetDebugSink([&](std::string_view text) { said += text; });
    LoadAgent();
    // The first round gives instance 1 slot 1, the later rounds only repeat its connect. Instance
    // 2 then needs a new slot while slot 0 still looks free in the table, and it must get slot 2
    // without a second message.
    for (int round = 0; round < 3; ++round) {
        Connect(1);
        Passes(1);
    }
    Connect(2);
    Passes(1);
    os::SetDebugSink(before);

    EXPECT_EQ(SnmpSession::GetCurrentSnmpSessionId(47251, 4, 1), 1);
    EXPECT_EQ(SnmpSession::GetCurrentSnmpSessionId(47251, 4, 2), 2);
    EXPECT_EQ(Header()->sessionState[0], SESSION_FREE);
    EXPECT_EQ(CountOccurrences(said, "Session slot 0 refused: " + SnmpArea::InAreaPath(0)), 1) << said;
    struct stat st {};
    ASSERT_EQ(stat(SnmpArea::InAreaPath(0).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u); // not taken over, not removed
}
