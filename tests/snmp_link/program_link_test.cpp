// test-label: snmp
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
using ::testing::Not;

namespace {

using namespace testsupport;

class ProgramLinkTest : public SnmpServiceFixture {
protected:
    void TearDown() override
    {
        for (auto& p : programs)
            p->Stop(30000ms);
        programs.clear();
        SnmpServiceFixture::TearDown();
    }

    // Starts the program with its own profile recording to name; the trap
    // switch is stored as given.
    void StartProgram(const std::string& name, const std::string& recordFile = "", bool traps = true)
    {
        const std::string profile = Path(name + ".conf");
        if (!std::filesystem::exists(profile)) {
            std::ofstream out(profile);
            out << "# Kelvra profile\n[SelectedDevice]\nDevice Index=s:4702145000_01\n[4702145000_01]\nRecord File=s:"
                << (recordFile.empty() ? Path(name) : recordFile)
                << "\n[SnmpEnable]\nRemote Control Status=i:1\nEnable of Trap Sending=i:" << (traps ? 1 : 0) << "\n";
        }
        auto p = std::make_unique<TestProcess>();
        // A small recording buffer: the automatic one is a quarter of the machine's memory, faulted in at start.
        ASSERT_TRUE(p->Start(
            {"env", "QT_QPA_PLATFORM=offscreen", "KELVRA_PROFILE=" + profile, ToolPath("kelvra"), "-bufsize", "32"},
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

// The names a process's threads carry (as a debugger shows them).
std::vector<std::string> ThreadNames(pid_t pid)
{
    std::vector<std::string> names;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        std::string name = ReadFile(task.path().string() + "/comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        names.push_back(name);
    }
    return names;
}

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
    // Its SNMP thread carries its name, cut as the system cuts names.
    EXPECT_THAT(ThreadNames(programs[0]->Pid()), ::testing::Contains("SnmpProcessingT"));
    // A whole walk of each instance stays within it and ends cleanly.
    for (int instance : {1, 2}) {
        const CommandResult walk =
            Snmp("snmpwalk", "2c", "public", {"1.3.6.1.4.1.47251.4." + std::to_string(instance)});
        EXPECT_EQ(walk.exitCode, 0) << walk.output;
        EXPECT_EQ(CountOccurrences(walk.output, "\n"), 146) << walk.output;
        EXPECT_EQ(CountOccurrences(walk.output, ".1.3.6.1.4.1.47251.4." + std::to_string(instance) + "."), 146);
    }
    // A walk of the enterprise finds both, instance 1 first, and GETNEXT
    // from a name the record cannot carry goes on after every name below
    // its prefix.
    const CommandResult all = Snmp("snmpwalk", "2c", "public", {"1.3.6.1.4.1.47251"});
    EXPECT_EQ(all.exitCode, 0) << all.output;
    EXPECT_EQ(CountOccurrences(all.output, "\n"), 292) << all.output;
    EXPECT_LT(all.output.rfind(".1.3.6.1.4.1.47251.4.1."), all.output.find(".1.3.6.1.4.1.47251.4.2.")) << all.output;
    const std::string e = ".1.3.6.1.4.1.47251.4.";
    for (const auto& [from, next] : std::vector<std::pair<std::string, std::string>>{
             {e + "1.2.3.1.256", e + "1.2.3.2 = STRING"},
             {e + "1.2.3.1.200", e + "1.2.3.2 = STRING"},
             {e + "1.2.1.300", e + "1.2.2.1 = STRING"},
             {e + "1.2.7", e + "2.2.1.1.1 = STRING"},
         }) {
        EXPECT_THAT(Snmp("snmpgetnext", "2c", "public", {from}).output, HasSubstr(next)) << from;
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
    Service().Stop();
    StartService("rocommunity public 127.0.0.1\n");
    ASSERT_TRUE(WaitUntil([&] { return Listed(1) && Listed(2); }, 60s)) << Sessions();
    EXPECT_THAT(RecordFileOf(1), HasSubstr("STRING: \""));
    EXPECT_THAT(RecordFileOf(2), HasSubstr("STRING: \""));
}

// The stored trap switch holds from the program's start: a program with it
// off sends no trap at all, while another one beside it with it on sends
// its own. The agent sends the traps of both programs in the order they
// were written, so once the second program's first trap has arrived, any
// trap of the first one's earlier lines would have arrived before it.
TEST_F(ProgramLinkTest, AProgramWithTrapsStoredOffSendsNoneFromItsStart)
{
    ASSERT_TRUE(world->StartTrapReceiver());
    auto traps = [&] { return world->Traps(); };
    StartService("rocommunity public 127.0.0.1\nrwcommunity private 127.0.0.1\n" + world->TrapSinkLines());

    // Its own folder, so that its message log is its own.
    std::filesystem::create_directories(Path("quiet"));
    StartProgram("quiet", Path("quiet/take"), false);
    ASSERT_TRUE(WaitUntil([&] { return Listed(1); }, 60s)) << Sessions();
    const std::string log = Path("quiet/KelvraLog.txt");
    ASSERT_TRUE(WaitUntil(
        [&] {
            return testsupport::ReadUtf16LeFile(log).find("Connected to SNMP service, instance #1") !=
                   std::string::npos;
        },
        20s))
        << testsupport::ReadUtf16LeFile(log);
    // More lines after it: a recording started and stopped over SNMP. Once
    // the first of them is in the log, the line before has been passed on
    // to the SNMP thread; a request answered after that has passed it too.
    const std::string recording = std::string(kRecorder) + ".2.5.1";
    ASSERT_EQ(Snmp("snmpset", "2c", "private", {recording, "i", "1"}).exitCode, 0);
    ASSERT_TRUE(
        WaitUntil([&] { return testsupport::ReadUtf16LeFile(log).find("File created: ") != std::string::npos; }, 30s))
        << testsupport::ReadUtf16LeFile(log);
    EXPECT_EQ(Snmp("snmpset", "2c", "private", {recording, "i", "0"}).exitCode, 0);
    ASSERT_TRUE(WaitUntil(
        [&] { return Snmp("snmpget", "2c", "public", {recording}).output.find("INTEGER: 0") != std::string::npos; },
        30s));

    StartProgram("loud");
    ASSERT_TRUE(WaitUntil([&] { return Listed(2); }, 60s)) << Sessions();
    // Both copies (v1 and v2c) of the second program's line.
    ASSERT_TRUE(
        WaitUntil([&] { return CountOccurrences(traps(), "Connected to SNMP service, instance #2\"") >= 2; }, 30s))
        << traps();
    EXPECT_THAT(traps(), Not(HasSubstr("instance #1")));
    EXPECT_THAT(traps(), Not(HasSubstr("File created")));
}

} // namespace
