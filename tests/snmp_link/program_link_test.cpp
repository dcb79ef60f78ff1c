// The whole program against the agent: two `kelvra` processes (offscreen,
// each with a profile of its own and remote control on) beside snmp-service,
// walked apart by their instances; a program that ends gives its session
// up, one started again gets a session again, and an agent restart is
// survived.
#include "support/SnmpServiceFixture.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

class ProgramLinkTest : public SnmpServiceFixture {
protected:
    void TearDown() override
    {
        for (auto& p : programs)
            p->Stop(30000ms);
        programs.clear();
        SnmpServiceFixture::TearDown();
    }

    // Starts the program with its own profile recording to name.
    void StartProgram(const std::string& name)
    {
        const std::string profile = Path(name + ".conf");
        if (!std::filesystem::exists(profile)) {
            std::ofstream out(profile);
            out << "# Kelvra profile\n[SelectedDevice]\nDevice Index=s:4702145000_01\n[4702145000_01]\nRecord File=s:"
                << Path(name) << ".ts\n[SnmpEnable]\nRemote Control Status=i:1\n";
        }
        auto p = std::make_unique<TestProcess>();
        ASSERT_TRUE(p->Start({"env", "QT_QPA_PLATFORM=offscreen", "KELVRA_PROFILE=" + profile, BinDir() + "/kelvra"},
                             Path(name + ".out")));
        programs.push_back(std::move(p));
    }
    std::string Sessions() { return Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.52917"}).output; }
    bool Listed(int instance)
    {
        return Sessions().find("Up(2) Pen(47251) ApId(4) ApInst(" + std::to_string(instance) + ")") !=
               std::string::npos;
    }
    std::string RecordFileOf(int instance)
    {
        return Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.47251.4." + std::to_string(instance) + ".2.2.1"}).output;
    }

    std::vector<std::unique_ptr<TestProcess>> programs;
};

TEST_F(ProgramLinkTest, TwoProgramsGetTwoInstancesAndKeepOrRegainTheirSessions)
{
    StartService("rocommunity public 127.0.0.1\n");
    // Started together: the second acknowledge of one instance fails and
    // that program takes the next free one.
    StartProgram("first");
    StartProgram("second");
    ASSERT_TRUE(WaitUntil([&] { return Listed(1) && Listed(2); }, 60s)) << Sessions();
    const std::string one = RecordFileOf(1), two = RecordFileOf(2);
    const bool firstIsOne = one.find(Path("first")) != std::string::npos;
    EXPECT_THAT(firstIsOne ? one : two, HasSubstr("STRING: \"" + Path("first") + "\""));
    EXPECT_THAT(firstIsOne ? two : one, HasSubstr("STRING: \"" + Path("second") + "\""));
    // A whole walk of each instance stays within it and ends cleanly.
    for (int instance : {1, 2}) {
        const CommandResult walk =
            Snmp("snmpwalk", "2c", "public", {"1.3.6.1.4.1.47251.4." + std::to_string(instance)});
        EXPECT_EQ(walk.exitCode, 0) << walk.output;
        EXPECT_EQ(CountOccurrences(walk.output, "\n"), 146) << walk.output;
        EXPECT_EQ(CountOccurrences(walk.output, ".1.3.6.1.4.1.47251.4." + std::to_string(instance) + "."), 146);
    }

    // The program on instance 1 ends: its session goes with it.
    TestProcess& onOne = *programs[firstIsOne ? 0 : 1];
    EXPECT_EQ(onOne.Stop(30000ms), 0) << onOne.Output();
    ASSERT_TRUE(WaitUntil([&] { return !Listed(1); }, 20s)) << Sessions();
    EXPECT_TRUE(Listed(2));
    // Started again while the agent runs, it gets a session again.
    StartProgram(firstIsOne ? "first" : "second");
    ASSERT_TRUE(WaitUntil([&] { return Listed(1) && Listed(2); }, 60s)) << Sessions();

    // The agent restarts under both: they attach again and are answered.
    service.Stop();
    StartService("rocommunity public 127.0.0.1\n");
    ASSERT_TRUE(WaitUntil([&] { return Listed(1) && Listed(2); }, 60s)) << Sessions();
    EXPECT_THAT(RecordFileOf(1), HasSubstr("STRING: \""));
    EXPECT_THAT(RecordFileOf(2), HasSubstr("STRING: \""));
}

} // namespace
