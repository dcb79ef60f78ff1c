// The recorder's SNMP variables without a window: which variable a GET,
// GETNEXT or SET names, the walk order, the answers' names, types and
// statuses, and what reaches the target.
#include "window_logic/MibTable.h"

#include "twsnmp/SnmpRecord.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Answers every INTEGER with the variable's position and every text with
// its name; records the SETs.
class FakeTarget final : public MibTarget {
public:
    // Fills number and text alike, so the answer shows which of the two the variable's type
    // selected. The number is ten times the table position plus the index, and AdapterList returns
    // longText so that a test can choose its length.
    MibValue Get(MibVar var, int index) override
    {
        const MibVariable& v = PrivateMibTable()[std::size_t(var)];
        return MibValue{std::int32_t(var) * 10 + index, var == MibVar::AdapterList ? longText : v.name};
    }
    // Records the call before answering, so refused SETs are counted too. Of the earlier bindings
    // just the number is kept, because the span refers to storage the target does not own.
    std::uint8_t Set(MibVar var, int index, const MibValue& value, bool checkOnly,
                     std::span<const MibBinding> earlier) override
    {
        sets.push_back({var, index, value.number, value.text, checkOnly, earlier.size()});
        return setStatus;
    }
    void EnterIpGroup() override { ++ipEntries; }

    struct SetCall {
        MibVar var;
        int index;
        std::int32_t number;
        std::string text;
        bool checkOnly;
        std::size_t earlier;
    };
    // The accepted checks that AnswerMibRequest carries from one request to the next. Each new
    // FakeTarget therefore starts with none.
    MibSetChecks checks;
    std::vector<SetCall> sets;
    std::uint8_t setStatus = SNMP_ST_OK;
    int ipEntries = 0;
    std::string longText = "list";
};

// Builds a request whose name is 4.1 followed by the path. The rest of the record is zero and no
// length is stored, so a path ending in 0 gives the same bytes as the path without it. The
// sequence number and tag are there to be found again in the answer.
SnmpLinkRecord Request(std::uint8_t type, const std::vector<std::uint8_t>& path)
{
    SnmpLinkRecord r{};
    r.seq = 77;
    r.pen = SNMP_RECORDER_PEN;
    r.recType = type;
    r.oidSuffix[0] = 4;
    r.oidSuffix[1] = 1;
    std::copy(path.begin(), path.end(), r.oidSuffix + 2);
    r.reqTag[0] = 9;
    return r;
}

// The name without its leading 4.1, in the dotted form of the test tables. A record that holds
// nothing after 4.1 gives an empty string.
std::string Name(const SnmpLinkRecord& r)
{
    std::string s;
    for (std::size_t i = 2; i < SnmpRecord::SuffixLength(r); ++i)
        s += (s.empty() ? "" : ".") + std::to_string(r.oidSuffix[i]);
    return s;
}

// The reverse of Name, with an empty string giving an empty path. After the last number find
// returns npos, which min turns into the string's length, so the loop ends: "2.10" is cut at 1 and
// then at 4. Each number must fit a byte.
std::vector<std::uint8_t> Path(const std::string& dotted)
{
    std::vector<std::uint8_t> p;
    std::size_t at = 0;
    while (at < dotted.size()) {
        const std::size_t dot = std::min(dotted.find('.', at), dotted.size());
        p.push_back(std::uint8_t(std::stoi(dotted.substr(at, dot - at))));
        at = dot + 1;
    }
    return p;
}

TEST(MibTable, TheTableHoldsEachVariableOnceInWalkOrderAtItsOwnPosition)
{
    const auto& table = PrivateMibTable();
    ASSERT_EQ(table.size(), 47u);
    // The enum value doubles as the table index, as FakeTarget::Get relies on. The strict
    // comparison with the predecessor rules out duplicates as well as a wrong order, which GETNEXT
    // would turn into skipped or repeated names.
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(std::size_t(table[i].var), i) << table[i].name;
        if (i > 0) {
            EXPECT_TRUE(std::lexicographical_compare(table[i - 1].path.begin(), table[i - 1].path.end(),
                                                     table[i].path.begin(), table[i].path.end()))
                << table[i].name;
        }
    }
}

struct NextCase {
    const char* request;
    const char* answer; // "" for the end of the table, nullptr for noSuchName
};

// The name asked for need not exist: the answer is the first variable behind it in walk order,
// whether it is a group, a name below a variable or a gap. From 2.7 on there is a difference
// between the end of the table, answered OK with an empty name, and names past it, which are
// refused.
TEST(MibTable, GetNextAnswersTheVariableAfterTheNameAcrossGroups)
{
    const std::vector<NextCase> cases{
        {"", "2.1.1.1"},
        {"1", "2.1.1.1"},
        {"1.9.9", "2.1.1.1"},
        {"2", "2.1.1.1"},
        {"2.1", "2.1.1.1"},
        {"2.1.1", "2.1.1.1"},
        {"2.1.1.1", "2.1.1.2"},
        {"2.1.1.3", "2.1.2.1"},
        {"2.1.1.3.4", "2.1.2.1"},
        {"2.1.3.8", "2.1.4.1"},
        {"2.1.4.6", "2.2.1"},
        {"2.2", "2.2.1"},
        {"2.2.13", "2.3.1.1"},
        {"2.3", "2.3.1.1"},
        {"2.3.1", "2.3.1.1"},
        {"2.3.1.1", "2.3.1.2"},
        {"2.3.1.99", "2.3.1.100"},
        {"2.3.1.100", "2.3.2"},
        {"2.3.3", "2.4.1"},
        {"2.5.4", "2.6"},
        {"2.6", "2.7"},
        {"2.7", ""},
        {"2.7.1", ""},
        // From a name between variables: the next one in walk order.
        {"2.1.1.4", "2.1.2.1"},
        {"2.1.1.4.9", "2.1.2.1"},
        {"2.1.2.9", "2.1.3.1"},
        {"2.1.5", "2.2.1"},
        {"2.2.14", "2.3.1.1"},
        {"2.3.1.101", "2.3.2"},
        {"2.3.1.255", "2.3.2"},
        {"2.3.4", "2.4.1"},
        {"2.4.5", "2.5.1"},
        {"2.5.5", "2.6"},
        {"2.6.3", "2.7"},
        // Past the last variable.
        {"2.8", nullptr},
        {"3", nullptr},
    };
    for (const NextCase& c : cases) {
        SCOPED_TRACE(c.request);
        FakeTarget target;
        const SnmpLinkRecord r = AnswerMibRequest(Request(SNMP_REC_GETNEXT, Path(c.request)), target, target.checks);
        EXPECT_EQ(r.seq, 77);
        EXPECT_EQ(r.reqTag[0], 9);
        if (c.answer == nullptr) {
            EXPECT_EQ(r.status, SNMP_ST_NOSUCHNAME);
            continue;
        }
        EXPECT_EQ(r.status, SNMP_ST_OK);
        EXPECT_EQ(Name(r), c.answer);
        EXPECT_EQ(r.oidSuffix[0], 4);
        EXPECT_EQ(r.oidSuffix[1], 1);
        // The end of the table keeps the request's type.
        EXPECT_EQ(r.recType, *c.answer ? SNMP_REC_GETNEXT_RESPONSE : SNMP_REC_GETNEXT);
    }
}

// 47 variables, one of which has 100 schedule entries, make 46 + 100 = 146 names. 34 names come
// before the schedule, so its entries take positions 34 to 133 and 12 names follow.
TEST(MibTable, AWalkVisitsEveryVariableAndEveryScheduleEntryOnce)
{
    FakeTarget target;
    std::vector<std::uint8_t> at;
    std::vector<std::string> names;
    // The limit lies well above the 146 names, so a walk that runs in circles ends and fails the
    // count instead of hanging.
    for (int i = 0; i < 300; ++i) {
        const SnmpLinkRecord r = AnswerMibRequest(Request(SNMP_REC_GETNEXT, at), target, target.checks);
        ASSERT_EQ(r.status, SNMP_ST_OK);
        // Just 4.1 is left in the name, which marks the end of the table.
        if (SnmpRecord::SuffixLength(r) == 2)
            break;
        names.push_back(Name(r));
        // The name of this answer becomes the next request, as an SNMP manager does when it walks.
        at.assign(r.oidSuffix + 2, r.oidSuffix + SnmpRecord::SuffixLength(r));
    }
    ASSERT_EQ(names.size(), 146u);
    EXPECT_EQ(names.front(), "2.1.1.1");
    EXPECT_EQ(names[34], "2.3.1.1");
    EXPECT_EQ(names[133], "2.3.1.100");
    EXPECT_EQ(names.back(), "2.7");
}

TEST(MibTable, GetAnswersTheNamedVariableWithItsTypeAccessAndValue)
{
    FakeTarget target;
    SnmpLinkRecord r = AnswerMibRequest(Request(SNMP_REC_GET, Path("2.2.3")), target, target.checks);
    EXPECT_EQ(r.status, SNMP_ST_OK);
    EXPECT_EQ(r.recType, SNMP_REC_GET_RESPONSE);
    EXPECT_EQ(r.asnType, SNMP_ASN_INTEGER);
    EXPECT_EQ(r.access, SNMP_ACCESS_READWRITE);
    EXPECT_EQ(r.valueLength, 4);
    // A variable without entries is read with index 0, so the fake's number is the position times
    // ten.
    EXPECT_EQ(SnmpRecord::Integer(r), std::int32_t(MibVar::FileDuration) * 10);

    r = AnswerMibRequest(Request(SNMP_REC_GET, Path("2.7")), target, target.checks);
    EXPECT_EQ(r.asnType, SNMP_ASN_OCTETSTRING);
    EXPECT_EQ(r.access, SNMP_ACCESS_READONLY);
    EXPECT_EQ(SnmpRecord::Text(r), "mibVersionInfo");
    EXPECT_EQ(r.valueLength, std::string("mibVersionInfo").size());

    r = AnswerMibRequest(Request(SNMP_REC_GET, Path("2.3.1.42")), target, target.checks);
    EXPECT_EQ(r.status, SNMP_ST_OK);
    EXPECT_EQ(Name(r), "2.3.1.42");
    EXPECT_EQ(r.access, SNMP_ACCESS_READWRITE);
}

// Unlike GETNEXT, a GET needs the exact name: groups, names below a variable and schedule entries
// outside 1 to 100 are refused.
TEST(MibTable, GetOfNamesThatAreNoVariableAnswersNoSuchName)
{
    for (const char* name : {"2", "2.1", "2.1.1", "2.1.1.4", "2.1.1.1.5", "2.3.1", "2.3.1.101", "2.3.1.5.1", "2.8"}) {
        SCOPED_TRACE(name);
        FakeTarget target;
        EXPECT_EQ(AnswerMibRequest(Request(SNMP_REC_GET, Path(name)), target, target.checks).status,
                  SNMP_ST_NOSUCHNAME);
    }
}

// A SET check takes the SET's road with the check switch on: the same
// refusals before the target, the target's answer, its own answer type.
TEST(MibTable, SetAndSetCheckReachTheTargetOnlyForAWritableVariableOfItsOwnType)
{
    for (const std::uint8_t type : {SNMP_REC_SET, SNMP_REC_SET_CHECK}) {
        SCOPED_TRACE(type);
        FakeTarget target;
        // The refusal must be for access, since the value itself is an INTEGER; the next request
        // then fails for its type on a writable text variable.
        SnmpLinkRecord set = Request(type, Path("2.2.10"));
        SnmpRecord::SetInteger(set, 5);
        EXPECT_EQ(AnswerMibRequest(set, target, target.checks).status, SNMP_ST_READONLY);

        set = Request(type, Path("2.2.1"));
        SnmpRecord::SetInteger(set, 5);
        EXPECT_EQ(AnswerMibRequest(set, target, target.checks).status, SNMP_ST_BADVALUE);
        // Checked after both refusals: neither may have reached the target.
        EXPECT_TRUE(target.sets.empty());

        // The same request again with a text in place of the number, which shows that the type
        // alone was the obstacle.
        SnmpRecord::SetText(set, "/data/take");
        SnmpLinkRecord r = AnswerMibRequest(set, target, target.checks);
        EXPECT_EQ(r.status, SNMP_ST_OK);
        EXPECT_EQ(r.recType, type == SNMP_REC_SET ? SNMP_REC_SET_RESPONSE : SNMP_REC_SET_CHECK_RESPONSE);
        EXPECT_EQ(r.seq, 77);
        EXPECT_EQ(SnmpRecord::Text(r), "/data/take");
        ASSERT_EQ(target.sets.size(), 1u);
        EXPECT_EQ(target.sets[0].var, MibVar::RecordFile);
        EXPECT_EQ(target.sets[0].text, "/data/take");
        EXPECT_EQ(target.sets[0].checkOnly, type == SNMP_REC_SET_CHECK);

        set = Request(type, Path("2.3.1.7"));
        SnmpRecord::SetText(set, "entry");
        // From here on the target refuses, and its status has to come back unchanged although the
        // name and the type are right.
        target.setStatus = SNMP_ST_BADVALUE;
        EXPECT_EQ(AnswerMibRequest(set, target, target.checks).status, SNMP_ST_BADVALUE);
        ASSERT_EQ(target.sets.size(), 2u);
        EXPECT_EQ(target.sets[1].var, MibVar::ScheduleEntry);
        EXPECT_EQ(target.sets[1].index, 7);

        // Entry 0 does not exist. The target would answer bad value, so noSuchName and the
        // unchanged count show that the request was turned down before it.
        set = Request(type, Path("2.3.1.0"));
        SnmpRecord::SetText(set, "entry");
        EXPECT_EQ(AnswerMibRequest(set, target, target.checks).status, SNMP_ST_NOSUCHNAME);
        EXPECT_EQ(target.sets.size(), 2u);
    }
}

// The checks of one SET reach the target with the bindings that its checks
// accepted before; a check without a SET number, or of another SET, with
// none; once the SET is carried out its checks are forgotten.
TEST(MibTable, ASetChecksEachBindingAfterTheOnesItsEarlierChecksAccepted)
{
    FakeTarget target;
    // Sends one check and returns its status; the number of earlier bindings the target saw is
    // read from target.sets at the end.
    auto check = [&](std::uint64_t setNumber, const char* path, std::int32_t n) {
        SnmpLinkRecord r = Request(SNMP_REC_SET_CHECK, Path(path));
        r.setNumber = setNumber;
        SnmpRecord::SetInteger(r, n);
        return AnswerMibRequest(r, target, target.checks).status;
    };
    EXPECT_EQ(check(7, "2.5.1", 1), SNMP_ST_OK);
    EXPECT_EQ(check(7, "2.2.7", 5), SNMP_ST_OK);
    // A check of another SET and one without a number come in between. They see no earlier
    // bindings, and they must not disturb those kept for SET 7.
    EXPECT_EQ(check(9, "2.2.7", 5), SNMP_ST_OK);
    EXPECT_EQ(check(0, "2.2.7", 5), SNMP_ST_OK);
    target.setStatus = SNMP_ST_BADVALUE;
    // This check sees the two accepted before it but is refused, so the one after it still sees
    // two, not three.
    EXPECT_EQ(check(7, "2.2.6", 1), SNMP_ST_BADVALUE);
    target.setStatus = SNMP_ST_OK;
    EXPECT_EQ(check(7, "2.2.9", 3), SNMP_ST_OK);
    SnmpLinkRecord set = Request(SNMP_REC_SET, Path("2.5.1"));
    set.setNumber = 7;
    SnmpRecord::SetInteger(set, 1);
    EXPECT_EQ(AnswerMibRequest(set, target, target.checks).status, SNMP_ST_OK);
    EXPECT_EQ(check(7, "2.2.7", 5), SNMP_ST_OK);

    std::vector<std::size_t> earlier;
    for (const FakeTarget::SetCall& c : target.sets)
        earlier.push_back(c.earlier);
    // In call order: SET 7 sees 0 and then 1, SET 9 and the unnumbered check see 0, the refused
    // check and its successor see 2 each. The SET itself gets 0, and so does the last check with
    // number 7, because carrying out the SET cleared the list.
    EXPECT_EQ(earlier, (std::vector<std::size_t>{0, 1, 0, 0, 2, 2, 0, 0}));
    ASSERT_EQ(target.sets.size(), 8u);
    EXPECT_FALSE(target.sets[6].checkOnly);
}

TEST(MibTable, TheIpGroupIsEnteredOncePerRequestThatReachesIt)
{
    FakeTarget target;
    AnswerMibRequest(Request(SNMP_REC_GET, Path("2.1.4.3")), target, target.checks);
    EXPECT_EQ(target.ipEntries, 1);
    AnswerMibRequest(Request(SNMP_REC_GET, Path("2.2.3")), target, target.checks);
    EXPECT_EQ(target.ipEntries, 1);
    AnswerMibRequest(Request(SNMP_REC_GETNEXT, Path("2.1.3.8")), target, target.checks);
    EXPECT_EQ(target.ipEntries, 2);
}

TEST(MibTable, ALongTextIsCutOnACharacterBoundaryInsteadOfRefused)
{
    FakeTarget target;
    // 955 single bytes, then one character of two bytes in UTF-8, then more text. A cut after byte
    // 956 would leave half of that character, so the answer has to stop at 955.
    target.longText = std::string(955, 'a') + "\xC3\x84" + std::string(200, 'b');
    const SnmpLinkRecord r = AnswerMibRequest(Request(SNMP_REC_GET, Path("2.1.1.1")), target, target.checks);
    EXPECT_EQ(r.status, SNMP_ST_OK);
    EXPECT_EQ(r.valueLength, 955);
    EXPECT_EQ(SnmpRecord::Text(r), std::string(955, 'a'));
}

TEST(MibTable, OtherRecordTypesAreAnsweredNoSuchName)
{
    FakeTarget target;
    // 2.7 is an existing variable, so the refusal comes from the record type and not from the
    // name.
    EXPECT_EQ(AnswerMibRequest(Request(SNMP_REC_TRAP, Path("2.7")), target, target.checks).status, SNMP_ST_NOSUCHNAME);
}

} // namespace
