// test-label: threads
// Request forwarding: the agent writes requests into a session's OUT ring
// and waits for the answer that a responder thread (the recorder) writes.
#include "common/WaitUntil.h"
#include "support/AgentFixture.h"
#include "twsnmp/SharedFields.h"
#include "twsnmp/SnmpArea.h"
#include "twsnmp/SnmpRecord.h"
#include "twsnmp/SnmpRing.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace testsupport;
using Answer = std::function<bool(const SnmpLinkRecord& request, SnmpLinkRecord& answer)>;

// Binding lists built and freed with the service helpers.
struct Bindings {
    // The list owns its names: each one is copied in, so the vectors passed may be temporaries.
    // The values start as ASN_NULL, which leaves the destructor nothing to free in them until a
    // test or the agent fills one.
    explicit Bindings(const std::vector<std::vector<UINT>>& names)
    {
        list.len = static_cast<UINT>(names.size());
        // Allocated with the service helper because SnmpUtilVarBindListFree in the destructor
        // gives the array back the same way; memory from new would not match it.
        list.list = static_cast<SnmpVarBind*>(SnmpUtilMemAlloc(sizeof(SnmpVarBind) * names.size()));
        for (std::size_t i = 0; i < names.size(); ++i) {
            // This identifier only borrows the vector's numbers for the copy below; the const_cast
            // is needed because the struct's pointer is not const.
            AsnObjectIdentifier id{static_cast<UINT>(names[i].size()), const_cast<UINT*>(names[i].data())};
            SnmpUtilOidCpy(&list.list[i].name, &id);
            list.list[i].value.asnType = ASN_NULL;
        }
    }
    ~Bindings() { SnmpUtilVarBindListFree(&list); }
    SnmpVarBind& operator[](std::size_t i) { return list.list[i]; }
    std::vector<UINT> Name(std::size_t i)
    {
        return {list.list[i].name.ids, list.list[i].name.ids + list.list[i].name.idLength};
    }
    std::string Text(std::size_t i)
    {
        // An octet string carries a length and need not end in a zero byte, so the text is built
        // from both. Valid only once the binding holds ASN_OCTETSTRING, since asnValue is a union.
        const AsnOctetString& s = list.list[i].value.asnValue.string;
        return std::string(reinterpret_cast<const char*>(s.stream), s.length);
    }
    SnmpVarBindList list{};
};

// Builds the full name of a recorder variable: enterprises, 47251, 4, the instance, then the path.
// Recorder({2, 7}) is 1.3.6.1.4.1.47251.4.1.2.7, and a request record carries what follows 47251,
// here 4, 1, 2, 7.
std::vector<UINT> Recorder(std::initializer_list<UINT> path, UINT inst = 1)
{
    std::vector<UINT> n{1, 3, 6, 1, 4, 1, 47251, 4, inst};
    n.insert(n.end(), path);
    return n;
}
} // namespace

// Tests against one acknowledged session, instance 1 in slot 0, with a thread playing the
// recorder. The thread notes each request it reads before it answers, so once a query has its
// answer, Seen() already holds the request.
class AgentQuery : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        LoadAgent();
        session = ConnectAndAck(1);
        ASSERT_EQ(session, 0);
    }
    void TearDown() override
    {
        // The responder polls this session's rings, so it is joined before the fixture takes
        // anything down; a std::thread destroyed while still joinable would also end the whole
        // test program.
        StopResponder();
        AgentFixture::TearDown();
    }
    // Answers every request with `answer` (false: no answer) after delay.
    void StartResponder(Answer answer, std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        // Cleared before the thread starts: left true from an earlier stop, it would end the loop
        // at once.
        stop = false;
        // The answer function and the delay are captured by value because the thread goes on after
        // StartResponder has returned.
        responder = std::thread([this, answer, delay] {
            void* out = RecorderOut(session);
            void* in = RecorderIn(session);
            while (!stop) {
                SnmpLinkRecord req;
                // Nothing to read is the usual case. The short sleep keeps the loop from spinning,
                // and going round again looks at stop, so an idle ring cannot keep StopResponder
                // waiting.
                if (SnmpRing::Read(out, req) != SnmpRing::RingResult::Ok) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                // Taken under the lock and kept for the delay below, so the lock is held neither
                // while answering nor while sleeping and Seen() is not held up.
                std::size_t count;
                {
                    std::lock_guard lock(seenLock);
                    seenRequests.push_back(req);
                    count = seenRequests.size();
                }
                // The answer starts as a copy of the request, so its number, tag and name come
                // back unchanged. The type one above the request's marks it as the answer, and the
                // test's function fills in the rest or overrides it.
                SnmpLinkRecord ans = req;
                ans.recType = static_cast<std::uint8_t>(req.recType + 1);
                if (!answer(req, ans))
                    continue;
                // Only the first request noted is answered late. The thread sleeps here itself, so
                // a request arriving meanwhile stays in the OUT ring until the late answer is
                // written, and the answers keep their order.
                if (delay.count() > 0 && count == 1)
                    std::this_thread::sleep_for(delay);
                SnmpRing::Write(in, ans);
            }
        });
    }
    void StopResponder()
    {
        // May be called when no responder was started or when it is already joined: the joinable
        // check makes it do nothing then.
        stop = true;
        if (responder.joinable())
            responder.join();
    }
    std::vector<SnmpLinkRecord> Seen()
    {
        // Hands out a copy made under the lock, so a test can walk through it while the responder
        // is still adding requests.
        std::lock_guard lock(seenLock);
        return seenRequests;
    }

    int session = -1;
    std::thread responder;
    std::atomic<bool> stop{false};
    std::mutex seenLock;
    std::vector<SnmpLinkRecord> seenRequests;
};

TEST_F(AgentQuery, AGetIsForwardedAsARequestRecordAndItsTextAnswerFilled)
{
    StartResponder([](const SnmpLinkRecord&, SnmpLinkRecord& a) {
        a.status = SNMP_ST_OK;
        SnmpRecord::SetText(a, "Version 2.38.24 Build 385");
        return true;
    });
    Bindings b({Recorder({2, 7})});
    // Both start at -1 so that the zeros expected below can only have been written by the agent.
    AsnInteger32 es = -1, ei = -1;
    EXPECT_TRUE(SnmpExtensionQuery(SNMP_PDU_GET, &b.list, &es, &ei));
    EXPECT_EQ(es, 0);
    EXPECT_EQ(ei, 0);
    EXPECT_EQ(b[0].value.asnType, ASN_OCTETSTRING);
    EXPECT_EQ(b.Text(0), "Version 2.38.24 Build 385");
    // Marks the text as allocated for the binding, so SnmpUtilVarBindListFree releases it together
    // with the list.
    EXPECT_TRUE(b[0].value.asnValue.string.dynamic);
    EXPECT_EQ(b.Name(0), Recorder({2, 7}));

    const std::vector<SnmpLinkRecord> seen = Seen();
    ASSERT_EQ(seen.size(), 1u);
    const SnmpLinkRecord& r = seen[0];
    EXPECT_EQ(r.recType, SNMP_REC_GET);
    EXPECT_EQ(r.pen, 47251);
    // The name below 47251, one byte for each number: 4 and instance 1, then 2 and 7. The fifth
    // byte compared, 0, shows that nothing follows them.
    const std::uint8_t suffix[5] = {4, 1, 2, 7, 0};
    EXPECT_EQ(std::memcmp(r.oidSuffix, suffix, 5), 0);
    EXPECT_EQ(r.access, 3);
    EXPECT_EQ(r.asnType, 0);
    EXPECT_EQ(r.value[0], 1);
    EXPECT_EQ(r.reqTag[0], 1);
    EXPECT_EQ(r.reqTag[1], 2);
    EXPECT_EQ(r.status, 0);
}

TEST_F(AgentQuery, ThreeBindingsWithAnUnknownInstanceSecondStopThereWithIndexTwo)
{
    StartResponder([](const SnmpLinkRecord&, SnmpLinkRecord& a) {
        a.status = SNMP_ST_OK;
        SnmpRecord::SetInteger(a, 5);
        return true;
    });
    // Only instance 1 is connected, so the name with instance 9 finds no session and the agent
    // refuses it without asking. The error index counts from 1, hence 2 for the second binding.
    Bindings b({Recorder({2, 2, 3}), Recorder({2, 7}, 9), Recorder({2, 2, 4})});
    AsnInteger32 es = 0, ei = 0;
    SnmpExtensionQuery(SNMP_PDU_GET, &b.list, &es, &ei);
    EXPECT_EQ(es, SNMP_ERRORSTATUS_NOSUCHNAME);
    EXPECT_EQ(ei, 2);
    // The first binding was answered before the error and keeps its value, although the request as
    // a whole failed.
    EXPECT_EQ(b[0].value.asnValue.number, 5);
    EXPECT_EQ(Seen().size(), 1u); // neither the unknown instance nor the third was asked
}

TEST_F(AgentQuery, GetNextTakesTheAnswersNameAndTheEndOfTheLastInstanceEndsTheSubtree)
{
    StartResponder([](const SnmpLinkRecord& q, SnmpLinkRecord& a) {
        a.status = SNMP_ST_OK;
        // The answer still holds the request's name, so it is cleared first; otherwise numbers of
        // the old name could remain behind a shorter new one.
        std::memset(a.oidSuffix, 0, sizeof a.oidSuffix);
        a.oidSuffix[0] = 4;
        a.oidSuffix[1] = 1;
        // Byte 2 is the first number after the instance. Recorder({1}) arrives as 4, 1, 1 and
        // takes this branch; Recorder({2, 7}) arrives as 4, 1, 2, 7 and gets the end of the table.
        if (q.oidSuffix[2] == 1) { // a walk's start: the first variable
            const std::uint8_t first[] = {4, 1, 2, 1, 1, 1};
            std::memcpy(a.oidSuffix, first, sizeof first);
            SnmpRecord::SetInteger(a, 77);
        } else {
            // Replaces the answer type that StartResponder had put in. This type, and not the
            // status, tells the agent that the instance has no further variable.
            a.recType = SNMP_REC_GETNEXT; // end of the table
        }
        return true;
    });
    Bindings b({Recorder({1}), Recorder({2, 7})});
    AsnInteger32 es = -1, ei = -1;
    SnmpExtensionQuery(SNMP_PDU_GETNEXT, &b.list, &es, &ei);
    // The agent puts the answer's name behind the enterprise: 4, 1, 2, 1, 1, 1 becomes
    // 1.3.6.1.4.1.47251.4.1.2.1.1.1, which replaces the name asked for.
    EXPECT_EQ(b.Name(0), Recorder({2, 1, 1, 1}));
    EXPECT_EQ(b[0].value.asnType, ASN_INTEGER);
    EXPECT_EQ(b[0].value.asnValue.number, 77);
    // no instance after this one: nothing follows in the subtree
    EXPECT_EQ(es, SNMP_ERRORSTATUS_NOSUCHNAME);
    EXPECT_EQ(ei, 2);
}

// Each binding is checked (the recorder answers what the SET would answer
// and changes nothing) before any is set: checks first, then the SETs, each
// with the binding's value.
TEST_F(AgentQuery, SetIsCheckedWholeThenSetCarryingIntegerAndText)
{
    StartResponder([](const SnmpLinkRecord&, SnmpLinkRecord& a) {
        a.status = SNMP_ST_OK;
        return true;
    });
    Bindings b({Recorder({2, 2, 3}), Recorder({2, 2, 1})});
    b[0].value.asnType = ASN_INTEGER;
    // A negative number, so that the sign has to survive the way through the record's four value
    // bytes.
    b[0].value.asnValue.number = -12;
    std::string text = "/srv/record.ts";
    b[1].value.asnType = ASN_OCTETSTRING;
    // The binding borrows the bytes of text and says so with FALSE, so text must outlive the
    // query.
    b[1].value.asnValue.string = {reinterpret_cast<BYTE*>(text.data()), UINT(text.size()), FALSE};
    AsnInteger32 es = -1, ei = -1;
    SnmpExtensionQuery(SNMP_PDU_SET, &b.list, &es, &ei);
    EXPECT_EQ(es, SNMP_ERRORSTATUS_NOERROR);
    EXPECT_EQ(ei, 0);
    const std::vector<SnmpLinkRecord> seen = Seen();
    // Two bindings give four requests: check of the first, check of the second, SET of the first,
    // SET of the second. In the loop below an even index is therefore the integer binding and an
    // odd one the text.
    ASSERT_EQ(seen.size(), 4u);
    const std::uint8_t types[] = {SNMP_REC_SET_CHECK, SNMP_REC_SET_CHECK, SNMP_REC_SET, SNMP_REC_SET};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].recType, types[i]) << i;
        const SnmpLinkRecord& r = seen[i];
        if (i % 2 == 0) {
            EXPECT_EQ(r.asnType, SNMP_ASN_INTEGER);
            EXPECT_EQ(r.valueLength, 4);
            EXPECT_EQ(SnmpRecord::Integer(r), -12);
        } else {
            EXPECT_EQ(r.asnType, SNMP_ASN_OCTETSTRING);
            EXPECT_EQ(r.valueLength, text.size());
            EXPECT_EQ(SnmpRecord::Text(r), text);
        }
        // Checks and SETs share one run of numbers, each one above the last. The first is left out
        // because its starting value is not fixed here.
        if (i > 0) {
            EXPECT_EQ(r.seq, seen[i - 1].seq + 1);
        }
    }
    b[1].value.asnType = ASN_NULL; // borrowed texts: not freed by the list
}

// A SET that fails changes nothing: at the first binding whose check fails
// (by the agent's own refusal or the recorder's answer) the SET ends with
// that binding's error and no binding is set.
TEST_F(AgentQuery, ASetWhoseCheckFailsAnywhereSetsNothing)
{
    StartResponder([](const SnmpLinkRecord& q, SnmpLinkRecord& a) {
        // Recorder({2, 2, 7}) arrives as 4, 1, 2, 2, 7, so the variable's last number is byte 4.
        // Checks and SETs are answered alike, which is how a SET sent by mistake would show up in
        // the list of requests.
        a.status = q.oidSuffix[4] == 7 ? SNMP_ST_BADVALUE : SNMP_ST_OK; // 2.2.7 is refused
        return true;
    });
    // Longer than a record's value can hold, so the agent has to refuse it itself, without a
    // request.
    std::string tooLong(960, 'x');
    struct Case {
        const char* what;
        std::vector<std::vector<UINT>> names;
        AsnInteger32 error;
        AsnInteger32 index;
        std::size_t checks; // requests the recorder saw, all of them checks
        bool tooLongSecond = false;
    };
    // The count of checks tells who refused. When the recorder refuses the third binding it has
    // seen all 3 checks; when the agent refuses the second itself, only the first binding's check
    // was sent, so 1. The errors are 2 for noSuchName, 3 for badValue and 4 for readOnly.
    const std::vector<Case> cases = {
        {"refused by the recorder", {Recorder({2, 2, 1}), Recorder({2, 2, 2}), Recorder({2, 2, 7})}, 3, 3, 3},
        {"a text that does not fit", {Recorder({2, 2, 1}), Recorder({2, 2, 1}), Recorder({2, 2, 2})}, 3, 2, 1, true},
        {"an unknown instance", {Recorder({2, 2, 1}), Recorder({2, 2, 2}, 9)}, 2, 2, 1},
        {"the bare enterprise", {Recorder({2, 2, 1}), {1, 3, 6, 1, 4, 1, 47251}}, 4, 2, 1},
    };
    for (const Case& c : cases) {
        {
            // Emptied for each case so that the count below is that case's alone. The previous
            // query has returned, but the responder still shares the list, hence the lock.
            std::lock_guard lock(seenLock);
            seenRequests.clear();
        }
        Bindings b(c.names);
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            b[i].value.asnType = ASN_INTEGER;
            b[i].value.asnValue.number = 1;
        }
        if (c.tooLongSecond) {
            b[1].value.asnType = ASN_OCTETSTRING;
            b[1].value.asnValue.string = {reinterpret_cast<BYTE*>(tooLong.data()), UINT(tooLong.size()), FALSE};
        }
        AsnInteger32 es = 0, ei = 0;
        SnmpExtensionQuery(SNMP_PDU_SET, &b.list, &es, &ei);
        EXPECT_EQ(es, c.error) << c.what;
        EXPECT_EQ(ei, c.index) << c.what;
        const std::vector<SnmpLinkRecord> seen = Seen();
        EXPECT_EQ(seen.size(), c.checks) << c.what;
        for (const SnmpLinkRecord& r : seen)
            EXPECT_EQ(r.recType, SNMP_REC_SET_CHECK) << c.what;
        // The second binding may be borrowing tooLong's bytes; as ASN_NULL it leaves the list
        // nothing to free there.
        b[1].value.asnType = ASN_NULL;
    }
}

TEST_F(AgentQuery, AnEmptyTextWithoutBytesIsSetAsAnEmptyText)
{
    StartResponder([](const SnmpLinkRecord&, SnmpLinkRecord& a) {
        a.status = SNMP_ST_OK;
        return true;
    });
    Bindings b({Recorder({2, 3, 1, 5})});
    b[0].value.asnType = ASN_OCTETSTRING;
    b[0].value.asnValue.string = {nullptr, 0, FALSE}; // as the host passes an empty value
    AsnInteger32 es = 0, ei = 0;
    SnmpExtensionQuery(SNMP_PDU_SET, &b.list, &es, &ei);
    EXPECT_EQ(es, SNMP_ERRORSTATUS_NOERROR);
    const std::vector<SnmpLinkRecord> seen = Seen();
    ASSERT_EQ(seen.size(), 2u); // its check, then the SET
    EXPECT_EQ(seen[1].recType, SNMP_REC_SET);
    EXPECT_EQ(seen[1].asnType, SNMP_ASN_OCTETSTRING);
    EXPECT_EQ(seen[1].valueLength, 0);
    EXPECT_EQ(SnmpRecord::Text(seen[1]), "");
}

TEST_F(AgentQuery, ReplyStatusesBecomeSnmpErrors)
{
    // Set by the test before each query and read by the responder thread, hence atomic.
    std::atomic<int> status{SNMP_ST_OK};
    StartResponder([&](const SnmpLinkRecord&, SnmpLinkRecord& a) {
        a.status = static_cast<std::uint8_t>(status.load());
        SnmpRecord::SetInteger(a, 1);
        return true;
    });
    struct Case {
        int status;
        BYTE type;
        AsnInteger32 error;
    };
    // For the SET rows the responder gives the check the same status, so the error already comes
    // from the check. Status 9 is noSuchName for GET and SET, while a GETNEXT ends without an
    // error and keeps its name.
    const Case cases[] = {
        {SNMP_ST_OK, SNMP_PDU_GET, 0},
        {SNMP_ST_GENERR, SNMP_PDU_GET, 5},
        {SNMP_ST_NOSUCHNAME, SNMP_PDU_GET, 2},
        {SNMP_ST_READONLY, SNMP_PDU_SET, 4},
        {SNMP_ST_BADVALUE, SNMP_PDU_SET, 3},
        {9, SNMP_PDU_GET, 2},
        {9, SNMP_PDU_SET, 2},
        {9, SNMP_PDU_GETNEXT, 0},
    };
    for (const Case& c : cases) {
        status = c.status;
        Bindings b({Recorder({2, 2, 3})});
        b[0].value.asnType = ASN_INTEGER;
        AsnInteger32 es = -1, ei = -1;
        SnmpExtensionQuery(c.type, &b.list, &es, &ei);
        EXPECT_EQ(es, c.error) << "status " << c.status << " type " << int(c.type);
        if (c.status == 9 && c.type == SNMP_PDU_GETNEXT) {
            EXPECT_EQ(b.Name(0), Recorder({2, 2, 3})); // unchanged
        }
    }
}

TEST_F(AgentQuery, ALateAnswerGivesThirteenAndIsDroppedByTheNextRequest)
{
    // The responder holds its first answer back for 800 ms, longer than the agent waits with these
    // settings, so the first query gives up while its answer is still to come.
    Agent().SetReplyPoll(10, 300);
    std::atomic<int> value{100};
    StartResponder(
        [&](const SnmpLinkRecord&, SnmpLinkRecord& a) {
            a.status = SNMP_ST_OK;
            // Each answer carries its own number: 100 belongs to the request that was given up,
            // 101 to the next one.
            SnmpRecord::SetInteger(a, value++);
            return true;
        },
        std::chrono::milliseconds(800));
    Bindings first({Recorder({2, 2, 3})});
    AsnInteger32 es = 0, ei = 0;
    SnmpExtensionQuery(SNMP_PDU_GET, &first.list, &es, &ei);
    EXPECT_EQ(es, SNMP_ERRORSTATUS_RESOURCEUNAVAILABLE);
    EXPECT_EQ(ei, 1);
    // wait until the late answer (100) is in the ring
    ASSERT_TRUE(testsupport::WaitUntil([&] { return SnmpRing::Count(RecorderIn(session)) != 0; }));
    Bindings second({Recorder({2, 2, 3})});
    SnmpExtensionQuery(SNMP_PDU_GET, &second.list, &es, &ei);
    EXPECT_EQ(es, 0);
    // The late 100 lies ahead of 101 in the ring. Had the agent taken the first record it found,
    // this would be 100.
    EXPECT_EQ(second[0].value.asnValue.number, 101);
}

// Requests to one recorder are on their way together: one that waits for
// its answer holds none behind it up, and each gets the answer with its
// own number, whatever the order the answers come in.
TEST_F(AgentQuery, ARequestWaitingForItsAnswerHoldsNoneBehindIt)
{
    // A long wait, so that the first request cannot give up while its answer is deliberately held
    // back.
    Agent().SetReplyPoll(50, 20000);
    std::atomic<bool> releaseFirst{false};
    std::atomic<int> taken{0};
    // A recorder of its own, because StartResponder's answers each request before it reads the
    // next. This one takes both requests first and can then answer them in reverse.
    std::thread recorder([&] {
        std::vector<SnmpLinkRecord> requests;
        SnmpLinkRecord r;
        while (requests.size() < 2) {
            if (SnmpRing::Read(RecorderOut(session), r) == SnmpRing::RingResult::Ok) {
                requests.push_back(r);
                ++taken;
            } else {
                std::this_thread::yield();
            }
        }
        // The second request is answered at once, the first only after releaseFirst. The value is
        // 100 plus the place in the order of arrival, so a mixed-up answer would show as the wrong
        // number.
        for (int i : {1, 0}) {
            while (i == 0 && !releaseFirst)
                std::this_thread::yield();
            SnmpLinkRecord a = requests[std::size_t(i)];
            a.recType = static_cast<std::uint8_t>(a.recType + 1);
            a.status = SNMP_ST_OK;
            SnmpRecord::SetInteger(a, 100 + i);
            ASSERT_EQ(SnmpRing::Write(RecorderIn(session), a), SnmpRing::RingResult::Ok);
        }
    });
    struct Asked {
        std::atomic<bool> done{false};
        AsnInteger32 status = -1;
        AsnInteger32 value = -1;
    };
    // The name is copied into the thread, but the result is written through a reference, so each
    // Asked must live until its thread is joined. done is set last: whoever sees it true also sees
    // the status and the value.
    auto ask = [](std::vector<UINT> name, Asked& out) {
        return std::thread([name, &out] {
            Bindings b({name});
            AsnInteger32 ei = 0;
            SnmpExtensionQuery(SNMP_PDU_GET, &b.list, &out.status, &ei);
            out.value = b[0].value.asnValue.number;
            out.done = true;
        });
    };
    Asked first, second;
    std::thread a = ask(Recorder({2, 2, 3}), first);
    // The second query starts only after the first has been taken from the ring; this fixes which
    // of them is requests[0].
    ASSERT_TRUE(testsupport::WaitUntil([&] { return taken.load() == 1; }));
    std::thread b = ask(Recorder({2, 2, 4}), second);
    // Expected and not asserted: leaving the test here would skip releaseFirst and the joins, with
    // the recorder thread still waiting.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return second.done.load(); }));
    EXPECT_FALSE(first.done); // still waiting for its answer
    releaseFirst = true;
    a.join();
    b.join();
    recorder.join();
    EXPECT_EQ(first.status, SNMP_ERRORSTATUS_NOERROR);
    EXPECT_EQ(first.value, 100);
    EXPECT_EQ(second.status, SNMP_ERRORSTATUS_NOERROR);
    EXPECT_EQ(second.value, 101);
}

TEST_F(AgentQuery, NamesTheRecordCannotCarryAreRefusedWithoutARequest)
{
    StartResponder([](const SnmpLinkRecord&, SnmpLinkRecord& a) {
        a.status = SNMP_ST_OK;
        return true;
    });
    std::vector<UINT> deep = Recorder({2});
    // Seven numbers reach the enterprise and 30 follow, one more than a record carries. They are
    // filled with 1 because a 0 would be refused for a reason of its own.
    deep.resize(7 + 30, 1);
    struct Case {
        const char* what;
        BYTE type;
        std::vector<UINT> name;
        AsnInteger32 error;
    };
    // Several names would turn into another valid one if they were simply cut to size: 257 in one
    // byte is 1, and 47251 + 65536 in 16 bits is 47251 again. They must be refused, or the request
    // would reach a variable nobody named.
    const std::vector<Case> cases = {
        {"shorter than an enterprise", SNMP_PDU_GET, {1, 3, 6}, SNMP_ERRORSTATUS_NOSUCHNAME},
        {"outside enterprises", SNMP_PDU_GET, {1, 3, 6, 1, 2, 1, 1}, SNMP_ERRORSTATUS_NOSUCHNAME},
        {"bare recorder enterprise", SNMP_PDU_GET, {1, 3, 6, 1, 4, 1, 47251}, SNMP_ERRORSTATUS_NOSUCHNAME},
        {"bare enterprise SET", SNMP_PDU_SET, {1, 3, 6, 1, 4, 1, 47251}, SNMP_ERRORSTATUS_READONLY},
        {"bare agent enterprise SET", SNMP_PDU_SET, {1, 3, 6, 1, 4, 1, 52917}, SNMP_ERRORSTATUS_READONLY},
        {"instance 257 (would alias 1)", SNMP_PDU_GET, Recorder({2, 7}, 257), SNMP_ERRORSTATUS_NOSUCHNAME},
        {"sub-identifier 300", SNMP_PDU_SET, Recorder({2, 300}), SNMP_ERRORSTATUS_NOSUCHNAME},
        {"a 0 inside the name", SNMP_PDU_GET, Recorder({2, 7, 0}), SNMP_ERRORSTATUS_NOSUCHNAME},
        {"more than 29 below the enterprise", SNMP_PDU_GET, deep, SNMP_ERRORSTATUS_NOSUCHNAME},
        {"enterprise above 16 bits",
         SNMP_PDU_GET,
         {1, 3, 6, 1, 4, 1, 47251 + 65536, 4, 1, 2, 7},
         SNMP_ERRORSTATUS_NOSUCHNAME},
        {"unknown request type", 0xA2, Recorder({2, 7}), SNMP_ERRORSTATUS_NOSUCHNAME},
    };
    for (const Case& c : cases) {
        Bindings b({c.name});
        AsnInteger32 es = 0, ei = 0;
        SnmpExtensionQuery(c.type, &b.list, &es, &ei);
        EXPECT_EQ(es, c.error) << c.what;
        EXPECT_EQ(ei, 1) << c.what;
    }
    EXPECT_TRUE(Seen().empty());
}

TEST_F(AgentQuery, TheAgentsOwnEnterpriseListsItsSessions)
{
    Connect(2);
    Passes(1); // instance 2 is created, not acknowledged
    Bindings b({{1, 3, 6, 1, 4, 1, 52917}});
    AsnInteger32 es = -1, ei = -1;
    SnmpExtensionQuery(SNMP_PDU_GET, &b.list, &es, &ei);
    EXPECT_EQ(es, 0);
    // Slot 0 is the acknowledged session from SetUp and shows Up(2); the one only created shows
    // Up(1). Each entry ends in three spaces, the last one too.
    EXPECT_EQ(b.Text(0), "S[0]: Up(2) Pen(47251) ApId(4) ApInst(1)   S[1]: Up(1) Pen(47251) ApId(4) ApInst(2)   ");
    EXPECT_EQ(b.Name(0), (std::vector<UINT>{1, 3, 6, 1, 4, 1, 52917}));

    // Unloading clears the sessions, so the agent loaded again has none to list. The bare name is
    // answered for GETNEXT as well as for GET.
    TwsnmpProcessDetach();
    ASSERT_TRUE(TwsnmpProcessAttach("/usr/lib/snmp"));
    Bindings none({{1, 3, 6, 1, 4, 1, 52917}});
    SnmpExtensionQuery(SNMP_PDU_GETNEXT, &none.list, &es, &ei);
    EXPECT_EQ(none.Text(0), "No active session");
}

TEST_F(AgentQuery, ASessionClosedWhileARequestWaitsIsNotWrittenToAfterwards)
{
    StartResponder([](const SnmpLinkRecord&, SnmpLinkRecord&) { return false; }); // never answers
    Agent().SetReplyPoll(10, 500);
    std::atomic<AsnInteger32> result{-1};
    std::thread asker([&] {
        Bindings b({Recorder({2, 7})});
        AsnInteger32 es = 0, ei = 0;
        SnmpExtensionQuery(SNMP_PDU_GET, &b.list, &es, &ei);
        result = es;
    });
    // Once the request has been seen, the asker has sent it and is waiting; only then may the
    // session be closed under it.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !Seen().empty(); })); // the asker is joined below
    Passes(81); // closes the session: the waiting request finds it gone
    asker.join();
    EXPECT_EQ(result.load(), SNMP_ERRORSTATUS_RESOURCEUNAVAILABLE);
    EXPECT_EQ(Header()->sessionState[session], SESSION_FREE);

    // With the session gone no instance 1 is left to ask, so the name itself is now unknown,
    // unlike the waiting request, which ended with resourceUnavailable.
    Bindings again({Recorder({2, 7})});
    AsnInteger32 es = 0, ei = 0;
    SnmpExtensionQuery(SNMP_PDU_GET, &again.list, &es, &ei);
    EXPECT_EQ(es, SNMP_ERRORSTATUS_NOSUCHNAME);
}

// The agent's own worker thread against the recorder side, and an unload
// while it runs.
class AgentWorkerThread : public AgentFixture {};

TEST_F(AgentWorkerThread, TheRunningWorkerServesConnectsUntilUnload)
{
    // Started with its worker thread, so the connect below is served without the test calling
    // Passes.
    LoadAgent(true);
    Connect(1);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Shared::Load(Header()->sessionState[0]) == SESSION_CREATED; }));
    EXPECT_GT(Shared::Load(Header()->heartbeatSeconds), 0);
    // Taken through the fixture's own mapping, because it is read again after the agent has been
    // unloaded.
    TWSNMP_COMBufferHeaderLine* h = SnmpArea::Header(mainArea);
    TwsnmpProcessDetach(); // stops the worker before anything it uses goes
    EXPECT_EQ(Shared::Load(h->serviceUp), 0);
    EXPECT_EQ(Shared::Load(h->sessionState[0]), 0);
}
