// test-label: snmp threads
// GET, GETNEXT, SET and walks through snmp-service to a fake recorder, and
// the error codes managers see for v1 and v2c.
#include "support/SnmpServiceFixture.h"

#include <gmock/gmock.h>

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using namespace testsupport;
// Two communities for the local host: public may only read, private may also write. The SET tests
// therefore go through private, and ReadOnlyCommunityCannotSet depends on public having no write
// right.
const std::string kConfig = "rocommunity public 127.0.0.1\nrwcommunity private 127.0.0.1\n";
// Builds a name below instance 1 without the leading dot. The tools print names with one, so
// comparisons of whole output put "." in front while HasSubstr checks can do without it.
std::string Oid(const std::string& path) { return std::string(kRecorder) + "." + path; }
} // namespace

// Gives each test its own service with one connected recorder, so a value stored by one test is
// not there for the next and the expected start values (3600, /tmp/kelvra/record.ts) hold.
class ServiceRequests : public SnmpServiceFixture {
protected:
    void SetUp() override
    {
        // An override replaces the base set-up, so it has to be called here, before the service is
        // started.
        SnmpServiceFixture::SetUp();
        StartServiceWithRecorders(kConfig, 1);
    }
};

TEST_F(ServiceRequests, SessionListNamesTheConnectedRecorderAndGetReachesIt)
{
    const CommandResult list = Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.52917"});
    EXPECT_EQ(list.exitCode, 0) << list.output;
    // ApId(4) and ApInst(1) are the two sub-identifiers that follow enterprise 47251 in the
    // recorder's names. The three spaces at the end belong to the text; with two recorders they
    // separate the entries.
    EXPECT_THAT(list.output, HasSubstr("STRING: \"S[0]: Up(2) Pen(47251) ApId(4) ApInst(1)   \""));

    const CommandResult get = Snmp("snmpget", "2c", "public", {Oid("2.7"), Oid("2.2.3")});
    EXPECT_EQ(get.exitCode, 0) << get.output;
    EXPECT_THAT(get.output, HasSubstr(Oid("2.7") + " = STRING: \"Version 2.38.24 Build 385\""));
    EXPECT_THAT(get.output, HasSubstr(Oid("2.2.3") + " = INTEGER: 3600"));
}

TEST_F(ServiceRequests, WalksOfTheRecorderEndCleanlyInEveryForm)
{
    // The recorder's five variables in name order, compared with the entire output. An extra line,
    // such as an end-of-MIB notice or an error after 2.7, fails the test just as a missing
    // variable does.
    const std::string expected = "." + Oid("2.1.1.1") + " = STRING: \"Simulated adapter #1 \"\n" + "." + Oid("2.2.1") +
                                 " = STRING: \"/tmp/kelvra/record.ts\"\n" + "." + Oid("2.2.3") + " = INTEGER: 3600\n" +
                                 "." + Oid("2.5.1") + " = INTEGER: 0\n" + "." + Oid("2.7") +
                                 " = STRING: \"Version 2.38.24 Build 385\"\n";
    struct Case {
        const char* tool;
        const char* version;
    };
    // Version 1 has no GETBULK, so the bulk walk runs with 2c only.
    for (const Case c : {Case{"snmpwalk", "2c"}, Case{"snmpwalk", "1"}, Case{"snmpbulkwalk", "2c"}}) {
        const CommandResult walk = Snmp(c.tool, c.version, "public", {kRecorder});
        EXPECT_EQ(walk.exitCode, 0) << c.tool << " v" << c.version << "\n" << walk.output;
        EXPECT_EQ(walk.output, expected) << c.tool << " v" << c.version;
    }
}

TEST_F(ServiceRequests, GetNextFromBeforeAndInsideTheSubtree)
{
    // One request with three starting points: the recorder's root leads to its first variable,
    // 2.2.1 to 2.2.3 because there is no 2.2.2, and 52916, which lies between the two subtrees, to
    // the session list.
    const CommandResult next = Snmp("snmpgetnext", "2c", "public", {kRecorder, Oid("2.2.1"), "1.3.6.1.4.1.52916"});
    EXPECT_EQ(next.exitCode, 0) << next.output;
    EXPECT_THAT(next.output, HasSubstr(Oid("2.1.1.1") + " = STRING"));
    EXPECT_THAT(next.output, HasSubstr(Oid("2.2.3") + " = INTEGER: 3600"));
    // from before the agent's own subtree: its session list
    EXPECT_THAT(next.output, HasSubstr(".1.3.6.1.4.1.52917 = STRING: \"S[0]"));
}

TEST_F(ServiceRequests, SetOfIntegerAndTextIsStoredByTheRecorder)
{
    const CommandResult set =
        Snmp("snmpset", "2c", "private", {Oid("2.2.3"), "i", "42", Oid("2.2.1"), "s", "/srv/rec/a.ts"});
    EXPECT_EQ(set.exitCode, 0) << set.output;
    // Reads back in a separate request, since the reply to a SET only echoes the values sent and
    // would not show that they were stored. It also reads over v1 what was set over v2c.
    const CommandResult get = Snmp("snmpget", "1", "public", {Oid("2.2.3"), Oid("2.2.1")});
    EXPECT_THAT(get.output, HasSubstr(Oid("2.2.3") + " = INTEGER: 42"));
    EXPECT_THAT(get.output, HasSubstr(Oid("2.2.1") + " = STRING: \"/srv/rec/a.ts\""));
}

// A SET is checked whole before anything is changed: one that fails at any
// binding, in any subtree of the service, changes none of them (v1 and v2c).
TEST_F(ServiceRequests, ASetThatFailsAtAnyBindingChangesNothing)
{
    struct Case {
        const char* what;
        // Name, type and value of the failing binding as snmpset takes them; last[0] is also the
        // name the error must point at.
        std::vector<std::string> last;
        const char* v2c;
        const char* v1;
    };
    const std::vector<Case> cases = {
        {"a wrong type", {Oid("2.5.1"), "s", "x"}, "wrongValue", "(badValue)"},
        {"a read-only variable", {Oid("2.7"), "s", "x"}, "notWritable", "(readOnly)"},
        {"an unknown instance", {"1.3.6.1.4.1.47251.4.9.2.2.3", "i", "1"}, "noCreation", "(noSuchName)"},
        {"the agent's own subtree", {"1.3.6.1.4.1.52917", "i", "1"}, "notWritable", "(readOnly)"},
    };
    for (const Case& c : cases) {
        for (const std::string version : {"2c", "1"}) {
            // The two valid bindings come first and the failing one last, so a service that
            // applied bindings one by one would already have changed both variables when it met
            // the error.
            std::vector<std::string> args = {Oid("2.2.1"), "s", "/srv/other.ts", Oid("2.2.3"), "i", "5"};
            args.insert(args.end(), c.last.begin(), c.last.end());
            const CommandResult set = Snmp("snmpset", version, "private", args);
            const std::string reason = version == "1" ? c.v1 : c.v2c;
            EXPECT_THAT(set.output, HasSubstr("Reason: " + reason)) << c.what << " (v" << version << ")";
            // The tool finds this name through the error index in the reply, so the check shows
            // that the index points at the third binding and not at a valid one.
            EXPECT_THAT(set.output, HasSubstr("Failed object: ." + c.last[0])) << c.what << " (v" << version << ")";
            // Both variables must still have their start values after each of the eight SETs. A
            // change let through by one case would also show in the cases after it.
            const CommandResult get = Snmp("snmpget", "2c", "public", {Oid("2.2.1"), Oid("2.2.3")});
            EXPECT_THAT(get.output, HasSubstr(Oid("2.2.1") + " = STRING: \"/tmp/kelvra/record.ts\""))
                << c.what << " (v" << version << ")";
            EXPECT_THAT(get.output, HasSubstr(Oid("2.2.3") + " = INTEGER: 3600")) << c.what << " (v" << version << ")";
        }
    }
}

TEST_F(ServiceRequests, ErrorCodesOfVersion1AndVersion2c)
{
    struct Case {
        const char* what;
        const char* tool;
        const char* version;
        const char* community;
        // Everything after the community, so tool options such as -Cf can stand in front of the
        // names.
        std::vector<std::string> args;
        std::string expected;
    };
    // Instance 9 has no recorder. The 257 case guards against cutting a sub-identifier to one
    // byte: 257 would become 1 and wrongly reach instance 1, whose 2.7 exists. A v2c GET marks the
    // single unknown name, while v1 fails the whole request; -Cf keeps snmpget from dropping the
    // bad name and asking again, which would hide that error.
    const std::vector<Case> cases = {
        {"SET of a read-only variable", "snmpset", "2c", "private", {Oid("2.7"), "s", "x"}, "Reason: notWritable"},
        {"SET of a read-only variable", "snmpset", "1", "private", {Oid("2.7"), "s", "x"}, "Reason: (readOnly)"},
        {"SET of the wrong type", "snmpset", "2c", "private", {Oid("2.2.3"), "s", "x"}, "Reason: wrongValue"},
        {"SET of the wrong type", "snmpset", "1", "private", {Oid("2.2.3"), "s", "x"}, "Reason: (badValue)"},
        {"SET of the bare enterprise",
         "snmpset",
         "2c",
         "private",
         {"1.3.6.1.4.1.47251", "i", "1"},
         "Reason: notWritable"},
        {"GET of an unknown instance",
         "snmpget",
         "2c",
         "public",
         {"1.3.6.1.4.1.47251.4.9.2.7"},
         "No Such Object available on this agent at this OID"},
        {"GET of the bare enterprise", "snmpget", "2c", "public", {"1.3.6.1.4.1.47251"}, "No Such Object"},
        {"GET of a sub-identifier above 255",
         "snmpget",
         "2c",
         "public",
         {"1.3.6.1.4.1.47251.4.257.2.7"},
         "No Such Object"},
        {"GET of a trailing 0", "snmpget", "2c", "public", {Oid("2.7.0")}, "No Such Object"},
        {"three-binding v1 GET, second unknown",
         "snmpget",
         "1",
         "public",
         {"-Cf", Oid("2.7"), "1.3.6.1.4.1.47251.4.9.2.7", Oid("2.2.3")},
         "Reason: (noSuchName) There is no such variable name in this MIB.\nFailed object: "
         ".1.3.6.1.4.1.47251.4.9.2.7"},
    };
    for (const Case& c : cases) {
        const CommandResult r = Snmp(c.tool, c.version, c.community, c.args);
        // Only the text is compared: snmpget also exits with 0 when the answer is No Such Object.
        EXPECT_THAT(r.output, HasSubstr(c.expected)) << c.what << " (v" << c.version << ")";
    }
    // nothing of that disturbed the session
    EXPECT_THAT(Snmp("snmpget", "2c", "public", {Oid("2.7")}).output, HasSubstr("Version 2.38.24"));
}

TEST_F(ServiceRequests, ATooLongSetTextIsRefusedAndNothingIsStored)
{
    // A text of 960 characters gets the same code as a wrong type. The GET below shows that it was
    // not cut short and stored either.
    const CommandResult set = Snmp("snmpset", "2c", "private", {Oid("2.2.1"), "s", std::string(960, 'x')});
    EXPECT_THAT(set.output, HasSubstr("Reason: wrongValue"));
    EXPECT_THAT(Snmp("snmpget", "2c", "public", {Oid("2.2.1")}).output, HasSubstr("\"/tmp/kelvra/record.ts\""));
}

TEST_F(ServiceRequests, ReadOnlyCommunityCannotSet)
{
    const CommandResult set = Snmp("snmpset", "2c", "public", {Oid("2.2.3"), "i", "7"});
    EXPECT_NE(set.exitCode, 0);
    // On success snmpset prints the new value, so its absence, with the exit code, shows the
    // refusal. The exact error is left open here.
    EXPECT_THAT(set.output, Not(HasSubstr("INTEGER: 7")));
    EXPECT_THAT(Snmp("snmpget", "2c", "public", {Oid("2.2.3")}).output, HasSubstr("INTEGER: 3600"));
}

// Two recorders, instances 1 and 2: GETNEXT follows the names' order from
// above them, between them and from names the record cannot carry, and a
// walk goes on from the recorders to the session list.
class ServiceWalkTwoRecorders : public SnmpServiceFixture {
protected:
    void SetUp() override
    {
        SnmpServiceFixture::SetUp();
        StartServiceWithRecorders(kConfig, 2);
    }
};

TEST_F(ServiceWalkTwoRecorders, AWalkOfTheEnterpriseFindsEveryRecorderAndGoesOnToTheSessionList)
{
    // Instance 1 sorts before instance 2, so a walk of the enterprise must be the two single walks
    // joined, with no name repeated or lost at the border.
    const std::string both = RecorderWalk(1) + RecorderWalk(2);
    struct Case {
        const char* tool;
        const char* version;
    };
    for (const Case c : {Case{"snmpwalk", "2c"}, Case{"snmpwalk", "1"}, Case{"snmpbulkwalk", "2c"}}) {
        const CommandResult walk = Snmp(c.tool, c.version, "public", {"1.3.6.1.4.1.47251"});
        EXPECT_EQ(walk.exitCode, 0) << c.tool << " v" << c.version << "\n" << walk.output;
        EXPECT_EQ(walk.output, both) << c.tool << " v" << c.version;
    }
    // Starting one level higher, the walk leaves 47251 and must go on to 52917, where one string
    // lists both sessions.
    const CommandResult all = Snmp("snmpwalk", "2c", "public", {"1.3.6.1.4.1"});
    EXPECT_EQ(all.exitCode, 0) << all.output;
    EXPECT_EQ(all.output, both + ".1.3.6.1.4.1.52917 = STRING: \"S[0]: Up(2) Pen(47251) ApId(4) ApInst(1)   S[1]: "
                                 "Up(2) Pen(47251) ApId(4) ApInst(2)   \"\n");
}

TEST_F(ServiceWalkTwoRecorders, GetNextGoesToTheNextNameInTheirOrder)
{
    const std::string e = "1.3.6.1.4.1.47251";
    struct Case {
        std::string from;
        std::string next;
    };
    // Names compare one sub-identifier at a time, and a name sorts before any longer name that
    // begins with it. So .4.1.2.2.1.999 comes after the variable .4.1.2.2.1 but before .4.1.2.2.3,
    // which is the answer.
    const std::vector<Case> cases = {
        {e, e + ".4.1.2.1.1.1"},
        {e + ".4", e + ".4.1.2.1.1.1"},
        {e + ".4.0", e + ".4.1.2.1.1.1"},
        {e + ".4.1.2.3.1.256", e + ".4.1.2.5.1"}, // past every name below 2.3.1
        {e + ".4.1.2.1.300", e + ".4.1.2.2.1"},   // past every name below 2.1
        {e + ".4.1.2.2.1.999", e + ".4.1.2.2.3"}, // past the variable
        {e + ".4.1.2.7", e + ".4.2.2.1.1.1"},     // from instance 1 into instance 2
        {e + ".4.1.300", e + ".4.2.2.1.1.1"},     // past instance 1
        {e + ".4.2.2.7", "1.3.6.1.4.1.52917"},    // past the last one
        {e + ".4.300", "1.3.6.1.4.1.52917"},      // past application 4
        {e + ".70000", "1.3.6.1.4.1.52917"},      // past the enterprise
    };
    for (const Case& c : cases) {
        const CommandResult next = Snmp("snmpgetnext", "2c", "public", {c.from});
        EXPECT_EQ(next.exitCode, 0) << c.from << "\n" << next.output;
        // Compares the text up to the first space, which is the returned name. If the output has
        // no space, the whole of it is compared and the check fails with it shown.
        EXPECT_EQ(next.output.substr(0, next.output.find(' ')), "." + c.next) << c.from << "\n" << next.output;
    }
}

// Has no set-up of its own, because each test needs a different recorder delay or service
// environment.
class ServiceLateAnswer : public SnmpServiceFixture {};

TEST_F(ServiceLateAnswer, ALateAnswerFailsThatRequestAndTheNextOneIsAnsweredRight)
{
    StartService(kConfig);
    // Only the first answer is held back, for 3 seconds, which is longer than the agent's default
    // wait; later ones come at once.
    StartRecorder({"--delay-ms", "3000", "--delay-count", "1"});
    const CommandResult late = Snmp("snmpget", "2c", "public", {Oid("2.7")});
    EXPECT_THAT(late.output, HasSubstr("Reason: resourceUnavailable"));
    // the late answer (to 2.7) reaches the ring after the agent gave up; the
    // next request must get its own answer, not that one
    ASSERT_TRUE(recorders[0]->WaitForOutput("answered"));
    // Asks for an integer after the late text, so a leftover answer passed on by mistake could not
    // look right.
    const CommandResult next = Snmp("snmpget", "2c", "public", {Oid("2.2.3")});
    EXPECT_EQ(next.exitCode, 0) << next.output;
    EXPECT_THAT(next.output, HasSubstr(Oid("2.2.3") + " = INTEGER: 3600"));
}

TEST_F(ServiceLateAnswer, AServiceGivenALongerReplyWaitTakesTheLateAnswer)
{
    // The service inherits the environment when it starts, so the variable must be set before
    // StartService. It is removed right after, or services started by later tests in this process
    // would get the long wait too.
    setenv("TWSNMP_REPLY_MS", "20000", 1);
    StartService(kConfig);
    unsetenv("TWSNMP_REPLY_MS");
    StartRecorder({"--delay-ms", "3000", "--delay-count", "1"});
    const CommandResult late = Snmp("snmpget", "2c", "public", {Oid("2.2.3")});
    EXPECT_EQ(late.exitCode, 0) << late.output;
    EXPECT_THAT(late.output, HasSubstr(Oid("2.2.3") + " = INTEGER: 3600"));
}

TEST_F(ServiceLateAnswer, Version1SeesGenErrForARecorderThatNeverAnswers)
{
    StartService(kConfig);
    // Without --delay-count every answer is delayed, here by ten minutes, so none can arrive
    // during the test. Version 1 has no resourceUnavailable, and the same failure appears as
    // genErr.
    StartRecorder({"--delay-ms", "600000"});
    const CommandResult r = Snmp("snmpget", "1", "public", {Oid("2.7")});
    EXPECT_THAT(r.output, HasSubstr("Reason: (genError)"));
}

class ServiceTwoRecorders : public SnmpServiceFixture {};

TEST_F(ServiceTwoRecorders, AHealthyRecorderIsAnsweredWhileAnotherOnesRequestWaits)
{
    StartService(kConfig);
    TestProcess& slow = StartRecorder({"--delay-ms", "1800"}); // answers late, within the agent's wait
    StartRecorder();                                           // instance 2 answers at once
    TestProcess pending;
    // Runs in the background, as the test must go on while this GET waits. With -r 0 the tool
    // sends no second request, and its 5 second time-out outlasts the 1.8 second delay.
    ASSERT_TRUE(pending.Start({"snmpget", "-v2c", "-c", "public", "-On", "-t", "5", "-r", "0",
                               "127.0.0.1:" + std::to_string(world->Port()), Oid("2.7")},
                              Path("pending.log")));
    // The second GET may start only once the slow recorder holds the first request; otherwise it
    // could be served before there was anything to wait behind.
    ASSERT_TRUE(slow.WaitForOutput("request")) << slow.Output();
    // the slow recorder holds its request; the other one is served meanwhile
    const CommandResult fast = Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.47251.4.2.2.7"});
    EXPECT_THAT(fast.output, HasSubstr("Version 2.38.24 Build 385"));
    // Proves the overlap: had the fast GET queued behind the slow one, the slow recorder would
    // have answered by now.
    EXPECT_THAT(slow.Output(), Not(HasSubstr("answered")));
    // The waiting request must not be lost either; its answer arrives later in the log.
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(Path("pending.log")).find("Version 2.38.24") != std::string::npos; }))
        << ReadFile(Path("pending.log"));
}
