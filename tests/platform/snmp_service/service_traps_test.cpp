// test-label: snmp
// Trap records of a recorder reach a trap receiver as v1 and v2c traps.
#include "support/SnmpServiceFixture.h"

#include <gmock/gmock.h>

using namespace testsupport;

using namespace std::chrono_literals;
using ::testing::HasSubstr;

class ServiceTraps : public SnmpServiceFixture {
protected:
    // A failed ASSERT leaves only this helper, so the test itself goes on and fails later at its
    // wait for the log.
    void StartReceiver() { ASSERT_TRUE(world->StartTrapReceiver()); }
    std::string Sink() const { return world->TrapSink(); }
};

TEST_F(ServiceTraps, ATrapRecordArrivesAsVersion1AndVersion2cTrap)
{
    StartReceiver();
    // One receiver is entered twice, trapsink for v1 and trap2sink for v2c, so a single record
    // must show up two times in the log. The receiver starts first because traps are not
    // acknowledged or repeated.
    StartService("rocommunity public 127.0.0.1\ntrapsink " + Sink() + " traps\ntrap2sink " + Sink() + " traps\n");
    StartRecorder({"--trap", "Recording started"});

    const std::string binding = ".1.3.6.1.4.1.47251.4.1.1.1 = STRING: \"Recording started\"";
    ASSERT_TRUE(WaitUntil([&] { return CountOccurrences(ReadFile(Path("traps.log")), binding) >= 2; }))
        << ReadFile(Path("traps.log"));
    const std::string log = ReadFile(Path("traps.log"));
    // v1: enterprise 47251, generic 6 (enterprise-specific), specific 1
    EXPECT_THAT(log, HasSubstr("TRAP, SNMP v1, community traps"));
    EXPECT_THAT(log, HasSubstr(".1.3.6.1.4.1.47251 Enterprise Specific Trap (1)"));
    // v2c: snmpTrapOID enterprise.0.1
    EXPECT_THAT(log, HasSubstr(".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.47251.0.1"));
}

TEST_F(ServiceTraps, ABatchTooLargeForOneDatagramArrivesAsSeveralTraps)
{
    StartReceiver();
    StartService("rocommunity public 127.0.0.1\ntrap2sink " + Sink() + " traps\n");
    std::vector<std::string> args;
    // Twelve texts of 900 characters, 10800 in all, each of its own letter from a to l so that a
    // lost one is noticed.
    for (int i = 0; i < 12; ++i)
        args.insert(args.end(), {"--trap", std::string(900, char('a' + i))});
    StartRecorder(args);

    ASSERT_TRUE(WaitUntil([&] {
        const std::string log = ReadFile(Path("traps.log"));
        for (int i = 0; i < 12; ++i)
            if (log.find(std::string(900, char('a' + i))) == std::string::npos)
                return false;
        return true;
    })) << ReadFile(Path("traps.log"));
    // The trap's OID appears in each v2c trap, so more than one match means the batch was split.
    EXPECT_GT(CountOccurrences(ReadFile(Path("traps.log")), ".1.3.6.1.4.1.47251.0.1"), 1);
}
