// test-label: snmp
// Start-up and shutdown of snmp-service: command line, the example
// configuration, a clean stop on SIGTERM and SIGINT.
#include "support/SnmpServiceFixture.h"

#include "common/OtherUser.h"
#include "twsnmp/SnmpArea.h"

#include <csignal>
#include <filesystem>
#include <gmock/gmock.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

class ServiceLifecycle : public SnmpServiceFixture {};

TEST_F(ServiceLifecycle, BadCommandLinesAreRefusedWithUsage)
{
    const std::string svc = ToolPath("snmp-service");
    WriteFile(Path("c.conf"), "");
    // In order: no arguments, no configuration, a configuration that doesn't exist, --listen
    // together with --agentx, and an unknown option.
    const std::vector<std::vector<std::string>> bad = {
        {svc},
        {svc, "--agent", AgentLibrary()},
        {svc, "--agent", AgentLibrary(), "--config", Path("missing.conf")},
        {svc, "--agent", AgentLibrary(), "--config", Path("c.conf"), "--listen", "udp:127.0.0.1:1", "--agentx", "x"},
        {svc, "--agent", AgentLibrary(), "--config", Path("c.conf"), "--bogus"},
    };
    for (const auto& args : bad) {
        const CommandResult r = RunCommand(args);
        // 2 stands for a mistake in the command line or configuration, as against the 1 for a
        // well-formed call whose agent library cannot be loaded.
        EXPECT_EQ(r.exitCode, 2) << args.size() << ": " << r.output;
    }
    const CommandResult noAgent = RunCommand({svc, "--agent", Path("nothing.so"), "--config", Path("c.conf")});
    EXPECT_EQ(noAgent.exitCode, 1) << noAgent.output;
}

TEST_F(ServiceLifecycle, TheExampleConfigurationGrantsReadOnlyAccessFromLocalhost)
{
    // Runs the very example file, so a change to it that widens the access or breaks the syntax
    // fails here.
    StartService(ReadFile(ToolPath("snmp-service.conf.example")));
    StartRecorder();
    EXPECT_THAT(Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.47251.4.1.2.7"}).output,
                HasSubstr("Version 2.38.24 Build 385"));
    // The community may read but not write, and the set is answered with an error rather than
    // silence.
    const CommandResult set = Snmp("snmpset", "2c", "public", {"1.3.6.1.4.1.47251.4.1.2.2.3", "i", "1"});
    EXPECT_THAT(set.output, HasSubstr("noAccess"));
    // An unknown community gets no reply at all, so a timeout is the expected result; -t1 keeps
    // that wait short.
    const CommandResult other = Snmp("snmpget", "2c", "private", {"-t1", "1.3.6.1.4.1.47251.4.1.2.7"});
    EXPECT_THAT(other.output, HasSubstr("Timeout"));
}

TEST_F(ServiceLifecycle, AnSnmpV3UserGetsExactlyTheAccessTheConfigurationGives)
{
    // The second line demands encryption and limits the user to one subtree. The queries below
    // step outside each of these limits in turn.
    StartService("createUser kelvra SHA \"auth-pass-phrase\" AES \"priv-pass-phrase\"\n"
                 "rwuser kelvra priv .1.3.6.1.4.1.47251\n");
    StartRecorder();
    const std::string target = "127.0.0.1:" + std::to_string(world->Port());
    // Runs one of the net-snmp tools as the configured user at the given security level. The keys
    // are passed even for authNoPriv, so the level is the only difference between the calls. With
    // -r 0 a lost answer shows at once instead of being retried.
    auto v3 = [&](const std::string& tool, const std::string& level, std::vector<std::string> rest) {
        std::vector<std::string> cmd{
            tool, "-v3", "-u", "kelvra",           "-l",  level, "-a", "SHA", "-A", "auth-pass-phrase",
            "-x", "AES", "-X", "priv-pass-phrase", "-On", "-t",  "5",  "-r",  "0",  target};
        cmd.insert(cmd.end(), rest.begin(), rest.end());
        return RunCommand(cmd).output;
    };
    EXPECT_THAT(v3("snmpset", "authPriv", {"1.3.6.1.4.1.47251.4.1.2.2.3", "i", "5"}), HasSubstr("INTEGER: 5"));
    // Read back in a separate request, which shows that the set was kept and not just echoed.
    EXPECT_THAT(v3("snmpget", "authPriv", {"1.3.6.1.4.1.47251.4.1.2.2.3"}), HasSubstr("INTEGER: 5"));
    // outside the user's view, and below the required security level
    EXPECT_THAT(v3("snmpget", "authPriv", {"1.3.6.1.4.1.52917"}), HasSubstr("No Such Object"));
    // The user is authenticated and the object lies within the view, so the missing encryption
    // alone causes the refusal.
    EXPECT_THAT(v3("snmpget", "authNoPriv", {"1.3.6.1.4.1.47251.4.1.2.7"}), HasSubstr("authorizationError"));
}

TEST_F(ServiceLifecycle, StopsCleanlyOnSigtermAndSigint)
{
    for (int sig : {SIGTERM, SIGINT}) {
        StartService("rocommunity public 127.0.0.1\n");
        TestProcess& rec = StartRecorder();
        // The signal is sent separately and its message awaited, so that the Stop below finds a
        // service already shutting down and merely collects its exit code, which must be 0.
        Service().Signal(sig);
        EXPECT_TRUE(Service().WaitForOutput("snmp-service: stopped")) << Service().Output();
        EXPECT_EQ(Service().Stop(), 0);
        // the agent said it is down, cleared its sessions and removed their areas
        os::SharedMemory main;
        // The main area is still there after the service has gone, which lets the test read the
        // state it left and lets a recorder see that the agent is down. The session's own area,
        // checked below, is removed.
        ASSERT_EQ(SnmpArea::OpenExisting(main, SnmpArea::MainAreaPath()), 0);
        EXPECT_EQ(SnmpArea::Header(main)->serviceUp, 0);
        EXPECT_EQ(SnmpArea::Header(main)->sessionState[0], 0);
        EXPECT_NE(access(SnmpArea::InAreaPath(0).c_str(), F_OK), 0);
        // The recorder is still running here and must notice the shutdown by itself.
        EXPECT_TRUE(rec.WaitForOutput("agent down")) << rec.Output();
        rec.Stop();
    }
}

TEST_F(ServiceLifecycle, AConfigurationThatIsNoFileOrHasErrorsStopsTheStart)
{
    const std::string svc = ToolPath("snmp-service");
    std::filesystem::create_directories(Path("conf.d"));
    // The good first line must not save the file: one unknown word is enough to stop the start.
    WriteFile(Path("unknown.conf"), "rocommunity public 127.0.0.1\nrocomunity private\n");
    WriteFile(Path("incomplete.conf"), "rocommunity\n");
    for (const std::string& config : {Path("conf.d"), Path("unknown.conf"), Path("incomplete.conf")}) {
        // A service that wrongly accepted the configuration would go on running, so the call is
        // limited to 20 seconds.
        const CommandResult r = RunCommand({svc, "--agent", AgentLibrary(), "--config", config, "--listen",
                                            "udp:127.0.0.1:" + std::to_string(FreeUdpPort())},
                                           std::chrono::seconds(20));
        EXPECT_EQ(r.exitCode, 2) << config << "\n" << r.output;
        // The message has to name the configuration at fault, and "ready" must not appear before
        // the error.
        EXPECT_THAT(r.output, HasSubstr(config)) << r.output;
        EXPECT_THAT(r.output, Not(HasSubstr("ready"))) << r.output;
    }
}

TEST_F(ServiceLifecycle, HelpPrintsTheUsageAndSucceeds)
{
    for (const std::string tool : {"snmp-service", "fake-recorder"}) {
        const CommandResult r = RunCommand({ToolPath(tool), "--help"});
        EXPECT_EQ(r.exitCode, 0) << tool << "\n" << r.output;
        EXPECT_THAT(r.output, HasSubstr("usage: " + tool)) << r.output;
    }
}

TEST_F(ServiceLifecycle, OpensOnlyItsListenerAndReadsNoMibModules)
{
    // With the variable unset, net-snmp falls back to its default list of modules, so it is up to
    // the service itself not to load any.
    unsetenv("MIBS");
    StartService("rocommunity public 127.0.0.1\n");
    EXPECT_THAT(Service().Output(), Not(HasSubstr("Cannot find module")));
    EXPECT_THAT(Service().Output(), Not(HasSubstr("MIB search path")));
    // the sockets of the service: one UDP socket on its port, no TCP
    // listener (net-snmp's SMUX would listen on every address)
    std::set<std::string> inodes;
    const std::string fds = "/proc/" + std::to_string(Service().Pid()) + "/fd";
    for (const auto& e : std::filesystem::directory_iterator(fds)) {
        // A descriptor may be closed between the listing and this read. The error code keeps that
        // from throwing, and the empty target is then passed over.
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
        // The link text looks like "socket:[12345]". Its 14 characters less the 8 in front and the
        // bracket at the end leave 5, the inode number 12345.
        if (target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        // These tables list the sockets of all processes, so a line counts only if its inode is
        // among those collected above.
        std::istringstream lines(ReadFile(table));
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream f(line);
            std::string sl, local, remote, state, queues, timer, retr, uid, timeout, inode;
            f >> sl >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode;
            // 0A is the kernel's code for a listening TCP socket. The heading line is parsed as
            // well, but has "st" in this column and never matches.
            EXPECT_FALSE(state == "0A" && inodes.count(inode)) << "listens on " << local << " (" << table << ")";
        }
    }
}

TEST_F(ServiceLifecycle, ASecondServiceOnTheSameAreasRefusesWhileTheFirstRuns)
{
    StartService("rocommunity public 127.0.0.1\n");
    StartRecorder();
    // It gets a free port of its own, so only the shared areas can be the reason for the refusal.
    const CommandResult second =
        RunCommand({ToolPath("snmp-service"), "--agent", AgentLibrary(), "--config", Path("service.conf"), "--listen",
                    "udp:127.0.0.1:" + std::to_string(FreeUdpPort())},
                   std::chrono::seconds(20));
    EXPECT_EQ(second.exitCode, 1) << second.output;
    EXPECT_THAT(second.output, HasSubstr("another agent already serves"));
    // the first one goes on serving its recorder
    EXPECT_THAT(Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.47251.4.1.2.7"}).output,
                HasSubstr("Version 2.38.24 Build 385"));
}

// A service that cannot listen on its port has not started: it leaves no
// area of the agent behind (its own names here, beside the running one's).
TEST_F(ServiceLifecycle, ASecondServiceRefusedItsPortLeavesNoArea)
{
    StartService("rocommunity public 127.0.0.1\n");
    // The reverse of the previous test: the prefix gives the second service areas of its own,
    // while the port is the one the first is using.
    const CommandResult second =
        RunCommand({"env", "TWSNMP_SHM_PREFIX=TWsecond_", ToolPath("snmp-service"), "--agent", AgentLibrary(),
                    "--config", Path("service.conf"), "--listen", "udp:127.0.0.1:" + std::to_string(world->Port())},
                   std::chrono::seconds(20));
    EXPECT_EQ(second.exitCode, 1) << second.output;
    EXPECT_THAT(second.output, HasSubstr("cannot listen"));
    EXPECT_EQ(access((Path("shm") + "/TWsecond_1.3.6.1.4.1").c_str(), F_OK), -1);
    EXPECT_TRUE(std::filesystem::exists(SnmpArea::MainAreaPath())); // the first one's
}

// Where the areas' folder cannot be used, the service names the setting
// that chooses another one; fake-recorder says why it reaches no agent.
TEST_F(ServiceLifecycle, AFolderThatCannotBeUsedIsExplained)
{
    // Started before any service, so the areas' folder does not exist yet and the recorder has to
    // say so.
    TestProcess& recorder = StartRecorder({}, false);
    EXPECT_TRUE(recorder.WaitForOutput("cannot reach the agent: cannot use " + Path("shm") + ": No such file"))
        << recorder.Output();
    StartService("rocommunity public 127.0.0.1\n");
    // The same recorder process connects once the service is there, so it must have kept trying
    // after the failure.
    EXPECT_TRUE(recorder.WaitForOutput("connected instance 1")) << recorder.Output();

    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the service as another user";
    // nobody without a runtime folder: /run/twsnmp is root's
    ASSERT_EQ(chmod(dir->path().c_str(), 0755), 0);
    // net-snmp keeps state files in a persistent folder. Nobody gets one that it can write, so
    // that the areas' folder remains the only obstacle.
    const std::string persist = Path("nobody");
    ASSERT_EQ(mkdir(persist.c_str(), 0700), 0);
    ASSERT_EQ(chown(persist.c_str(), kNobodyUid, kNobodyGid), 0);
    const ProgramsForNobody programs(Path("for-nobody"), {"snmp-service"});
    TestProcess other;
    ASSERT_TRUE(programs.Start(other,
                               {"snmp-service", "--agent", programs.Library("libTWSNMP.so"), "--config",
                                Path("service.conf"), "--listen", "udp:127.0.0.1:" + std::to_string(FreeUdpPort())},
                               Path("nobody.log"), [&] {
                                   // With both variables gone the service falls back to
                                   // /run/twsnmp, the folder its message must name.
                                   unsetenv("XDG_RUNTIME_DIR");
                                   unsetenv("TWSNMP_SHM_DIR");
                                   setenv("SNMP_PERSISTENT_DIR", persist.c_str(), 1);
                               }));
    // The service has to give up without being told to; Stop then just returns the exit code.
    ASSERT_TRUE(other.WaitForExit(kPatience)) << other.Output();
    EXPECT_EQ(other.Stop(), 1) << other.Output();
    EXPECT_THAT(other.Output(), HasSubstr("/run/twsnmp"));
    EXPECT_THAT(other.Output(), HasSubstr("(TWSNMP_SHM_DIR names a folder to use instead)"));
}
