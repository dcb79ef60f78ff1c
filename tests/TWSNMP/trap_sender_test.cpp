// Trap records of the main ring handed to the service as traps.
#include "support/AgentFixture.h"
#include "twsnmp/SharedFields.h"
#include "twsnmp/SnmpRecord.h"
#include "twsnmp/SnmpRing.h"

#include <unistd.h>

namespace {

using namespace testsupport;
// A copy of one trap that outlives the agent's own buffers. Names holds one entry for each
// binding, while the values are split by type, so texts and numbers do not show their order
// relative to each other.
struct Trap {
    bool sent = false;
    std::vector<UINT> enterprise;
    AsnInteger32 generic = 0, specific = 0;
    AsnTimeticks stamp = 0;
    std::vector<std::vector<UINT>> names;
    std::vector<std::string> texts;
    std::vector<AsnInteger32> numbers;
};

// Asks for a trap once, as the service does, and copies the result. Each call consumes pending
// records, so a second call sees just what the first one left.
Trap Take()
{
    Trap t;
    AsnObjectIdentifier ent{};
    SnmpVarBindList list{};
    t.sent = SnmpExtensionTrap(&ent, &t.generic, &t.specific, &t.stamp, &list);
    if (t.sent)
        t.enterprise.assign(ent.ids, ent.ids + ent.idLength);
    for (UINT i = 0; i < list.len; ++i) {
        const SnmpVarBind& vb = list.list[i];
        t.names.emplace_back(vb.name.ids, vb.name.ids + vb.name.idLength);
        if (vb.value.asnType == ASN_OCTETSTRING)
            t.texts.emplace_back(reinterpret_cast<const char*>(vb.value.asnValue.string.stream),
                                 vb.value.asnValue.string.length);
        else
            t.numbers.push_back(vb.value.asnValue.number);
    }
    // Frees the bindings and the names and strings they point to, so everything must have been
    // copied by now.
    SnmpUtilVarBindListFree(&list);
    return t;
}
} // namespace

class TrapSender : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        // The worker thread is not started, so records move on when a test runs a pass.
        LoadAgent();
    }
    // Records drained by the worker, as the trap sender finds them.
    void Pending(const std::vector<SnmpLinkRecord>& records)
    {
        for (const SnmpLinkRecord& r : records)
            Write(r);
        Passes(1);
    }
};

TEST_F(TrapSender, OnlyConnectRecordsGiveNoTrapAndCatchUp)
{
    Pending({SnmpRecord::MakeConnect(4, 1), SnmpRecord::MakeConnect(4, 1)});
    EXPECT_FALSE(Take().sent);
    // Nothing was sent, yet the trap index has caught up: records that are no traps are stepped
    // over and not examined again.
    EXPECT_EQ(Header()->trapReadIndex, Header()->mainReadIndex);
}

TEST_F(TrapSender, PendingTrapsGoOutAsOneTrapWithABindingEach)
{
    clock.AdvanceTicks(5000); // 5 s after Init
    SnmpLinkRecord notATrap = SnmpRecord::MakeTrap(9, 4, 1, 1, "path byte 2");
    // The third suffix byte marks a trap: with 2 in place of 1 the record is passed over, and its
    // text is missing from the expected list.
    notATrap.oidSuffix[2] = 2;
    Pending({SnmpRecord::MakeTrap(1, 4, 1, 1, "info line"), SnmpRecord::MakeConnect(4, 1), notATrap,
             SnmpRecord::MakeTrap(2, 4, 1, 2, "warning line"), SnmpRecord::MakeTrap(3, 4, 1, 3, "alarm line")});
    const Trap t = Take();
    ASSERT_TRUE(t.sent);
    EXPECT_EQ(t.enterprise, (std::vector<UINT>{1, 3, 6, 1, 4, 1, 47251}));
    // Generic type 6 is enterpriseSpecific in SNMPv1, where the specific number tells the trap's
    // kind.
    EXPECT_EQ(t.generic, 6);
    EXPECT_EQ(t.specific, 1);
    // Time stamps count hundredths of a second, so 5000 ms give 500.
    EXPECT_EQ(t.stamp, 500u);
    EXPECT_EQ(t.texts, (std::vector<std::string>{"info line", "warning line", "alarm line"}));
    ASSERT_EQ(t.names.size(), 3u);
    // A binding's name is the enterprise followed by the record's four suffix bytes, here 4, 1, 1,
    // 2 for the warning.
    EXPECT_EQ(t.names[1], (std::vector<UINT>{1, 3, 6, 1, 4, 1, 47251, 4, 1, 1, 2}));
    EXPECT_FALSE(Take().sent);
}

TEST_F(TrapSender, TheRangeWrapsFrom1023ToOne)
{
    // T = 1020, R = 3: slots 1020 to 1023, then 1 and 2
    void* ring = mainArea.Data();
    // The slots are filled directly, without Write or a pass, so the indices can be placed right
    // at the wrap.
    for (std::uint16_t i : {1020, 1021, 1022, 1023, 1, 2})
        *SnmpRing::Slot(ring, i) = SnmpRecord::MakeTrap(i, 4, 1, 1, "slot " + std::to_string(i));
    Shared::Store(Header()->trapReadIndex, std::uint16_t(1020));
    // The read index is the exclusive end of the trap range, so slot 3 is not sent. The write
    // index gets the same value, which leaves the worker nothing to drain.
    SnmpRing::StoreReadIndex(ring, 3);
    SnmpRing::StoreWriteIndex(ring, 3);
    const Trap t = Take();
    EXPECT_EQ(t.texts,
              (std::vector<std::string>{"slot 1020", "slot 1021", "slot 1022", "slot 1023", "slot 1", "slot 2"}));
    EXPECT_EQ(Header()->trapReadIndex, 3);
}

TEST_F(TrapSender, AnUnservedEnterpriseIsSentUnderTheAgentsOwn)
{
    SnmpLinkRecord r = SnmpRecord::MakeTrap(1, 4, 1, 1, "x");
    r.pen = 1234;
    SnmpLinkRecord n = SnmpRecord::MakeTrap(2, 4, 1, 1, "");
    // The value becomes an integer, so this binding ends up in numbers and not in texts.
    SnmpRecord::SetInteger(n, -5);
    n.pen = 1234;
    Pending({r, n});
    const Trap t = Take();
    // The agent's own number 52917 replaces 1234 in the enterprise and in the binding names alike.
    EXPECT_EQ(t.enterprise, (std::vector<UINT>{1, 3, 6, 1, 4, 1, 52917}));
    EXPECT_EQ(t.names[0], (std::vector<UINT>{1, 3, 6, 1, 4, 1, 52917, 4, 1, 1, 1}));
    EXPECT_EQ(t.numbers, (std::vector<AsnInteger32>{-5}));
}

TEST_F(TrapSender, ABatchTooLargeForOneDatagramIsSplitWithNothingLost)
{
    std::vector<SnmpLinkRecord> records;
    // 40 texts of 900 bytes make 36000 bytes. Four of them, 3600 bytes, stay within the 4096
    // checked below and five would not, so at least ten traps are needed. The changing letter
    // reveals a lost or swapped record.
    for (int i = 0; i < 40; ++i)
        records.push_back(SnmpRecord::MakeTrap(std::uint16_t(i), 4, 1, 1, std::string(900, char('A' + i % 26))));
    Pending(records);
    std::vector<std::string> all;
    int traps = 0;
    for (Trap t = Take(); t.sent; t = Take()) {
        ++traps;
        std::size_t bytes = 0;
        for (const std::string& s : t.texts)
            bytes += s.size();
        EXPECT_LE(bytes, 4096u);
        all.insert(all.end(), t.texts.begin(), t.texts.end());
    }
    EXPECT_GT(traps, 1);
    ASSERT_EQ(all.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(all[i], std::string(900, char('A' + i % 26)));
}

TEST_F(TrapSender, AnIndexOutOfStepIsSetBack)
{
    Pending({SnmpRecord::MakeConnect(4, 1)});
    const std::uint16_t r = Header()->mainReadIndex;
    // One step past the read index claims a record that the worker has not drained yet.
    Shared::Store(Header()->trapReadIndex, SnmpRing::Next(r));
    EXPECT_FALSE(Take().sent);
    EXPECT_EQ(Header()->trapReadIndex, r);
    // 4000 lies outside the ring, whose last slot is 1023; it is set back to the read index in the
    // same way.
    Shared::Store(Header()->trapReadIndex, std::uint16_t(4000));
    EXPECT_FALSE(Take().sent);
    EXPECT_EQ(Header()->trapReadIndex, r);
}

TEST_F(TrapSender, TheWorkerSignalsTheTrapEventWhenItSeesATrap)
{
    HANDLE event = nullptr;
    AsnObjectIdentifier view{};
    // The fixture has loaded the agent already and kept the event handle to itself, so it is
    // loaded again here to get hold of one.
    TwsnmpProcessDetach();
    ASSERT_TRUE(TwsnmpProcessAttach("/usr/lib/snmp"));
    ASSERT_TRUE(SnmpExtensionInit(0, &event, &view));
    const int fd = static_cast<SnmpEventObject*>(event)->fd;
    std::uint64_t n = 0;
    Pending({SnmpRecord::MakeConnect(4, 1)});
    EXPECT_LT(read(fd, &n, sizeof n), 0); // nothing to send
    Pending({SnmpRecord::MakeTrap(1, 4, 1, 1, "x")});
    // A successful read yields an 8-byte count, and 1 means a single signal for this trap.
    EXPECT_EQ(read(fd, &n, sizeof n), ssize_t(sizeof n));
    EXPECT_EQ(n, 1u);
}
