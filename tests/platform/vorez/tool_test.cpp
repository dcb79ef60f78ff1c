// vorez-sim from the command line: list, read, verify and their errors.
#include "common/ChildProcess.h"
#include "common/Files.h"
#include "common/TempDir.h"
#include "common/Tools.h"
#include "common/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::ReadFile;

// Runs a command-line tool as a child process and checks its exit status and what it wrote to
// standard output and standard error. SetUp locates the tool, and Run starts it with both outputs
// sent to files, which it then reads back. Recordings made by one run are passed to a later one
// for checking, some of them after a byte has been changed in place. Each test has its own fixture
// object and so its own temporary directory, while the strings given to Run describe the latest
// run only.
class VzSimTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        tool = testsupport::ToolPath("vorez-sim");
        // A fatal failure in SetUp keeps the test body from running, so a tool that was not built
        // is reported once, by its path.
        ASSERT_EQ(access(tool.c_str(), X_OK), 0) << tool;
    }
    // Runs the tool with env ("NAME=value", if any); returns its exit status, standard output in out,
    // standard error in err. With outFile, standard output goes there and out stays empty.
    int Run(const std::vector<std::string>& args, std::string& out, std::string& err, const std::string& env = "",
            const std::string& outFile = "")
    {
        const std::string o = outFile.empty() ? dir + "/out" : outFile, e = dir + "/err";
        // Starting through env sets the variable for the child alone; the test process keeps its
        // own environment, so one run cannot affect the next.
        std::vector<std::string> command{"env"};
        if (!env.empty())
            command.push_back(env);
        command.push_back(tool);
        command.insert(command.end(), args.begin(), args.end());
        testsupport::TestProcess process;
        // Stays -1 when the process cannot be started, which no caller expecting 0 or 1 mistakes
        // for a result.
        int status = -1;
        if (process.Start(command, o, e)) {
            // The result of the wait is not used: whether the tool ended or the 120 seconds ran
            // out, Stop() is called and supplies the status.
            testsupport::WaitUntil([&] { return !process.Running(); }, std::chrono::seconds(120),
                                   std::chrono::milliseconds(5));
            status = process.Stop();
        }
        out = outFile.empty() ? ReadFile(o) : std::string();
        err = ReadFile(e);
        return status;
    }
    testsupport::TempDir temp{"vzsimtool"};
    // dir is initialised from temp, so temp has to be declared first.
    std::string tool, dir = temp.path();
};

TEST_F(VzSimTool, ListPrintsOneLinePerInputPort)
{
    std::string out, err;
    ASSERT_EQ(Run({"list"}, out, err), 0) << err;
    // The newline in the searched text ties the match to the end of a line, so an extra word after
    // "rf" would fail.
    EXPECT_NE(out.find("4702137000 2137 1 DVB-S2 rf\n"), std::string::npos) << out;
    EXPECT_NE(out.find("4702145000 2145 2 ASI asi sdi\n"), std::string::npos) << out;
    EXPECT_NE(out.find("4799999000 99999 1 IP ip\n"), std::string::npos) << out;
    std::istringstream lines(out);
    int n = 0;
    for (std::string line; std::getline(lines, line); ++n) {
        std::istringstream w(line);
        long long serial = 0;
        int type = 0, port = 0;
        std::string iface, kind;
        // Five fields are the minimum. Further words, such as the second capability in "ASI asi
        // sdi", are left unread.
        EXPECT_TRUE(w >> serial >> type >> port >> iface >> kind) << line;
    }
    EXPECT_GE(n, 12);
    // With a description file, its ports.
    const std::string cfg = dir + "/a.ini";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the tool starts.
    std::ofstream(cfg) << "[device 42]\ntype = 2145\nport 3 = SPI spi\n";
    ASSERT_EQ(Run({"list"}, out, err, "VOREZ_SIM_CONFIG=" + cfg), 0) << err;
    // Compared as a whole, unlike the searches above: with a description file the built-in
    // adapters must not be listed.
    EXPECT_EQ(out, "42 2145 3 SPI spi\n");
    std::ofstream(cfg) << "[device 42]\ntype = 2145\nport 3 = SPI spa\n";
    // A bad description still gives status 0 with an empty list; the error shows only in the
    // message, where 3 is the line of the port entry.
    ASSERT_EQ(Run({"list"}, out, err, "VOREZ_SIM_CONFIG=" + cfg), 0);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find(cfg + ":3: unknown input kind or capability 'spa'"), std::string::npos) << err;
}

TEST_F(VzSimTool, ReadThenVerifyEachKind)
{
    struct Row {
        const char* serial;
        const char* port;
        long long bytes;
        const char* kind;
        // Null leaves --standard off the command, so the port is read as it is set up by default.
        const char* standard = nullptr;
    } rows[] = {
        {"4702145000", "1", 188 * 20000, "kind: transport stream"},
        {"4702145000", "2", 204 * 20000, "units: 20000 of 204 bytes"},
        {"4702154000", "2", 7425000 * 2LL, "kind: SDI"},
        {"4702138000", "3", 4 * 100000, "kind: IQ"},
        {"4702138000", "4", 6144 * 100, "kind: DAB ETI"},
        {"4702137000", "1", 188 * 1000, "kind: transport stream"},
        {"4799999000", "1", 188 * 1000, "kind: transport stream"},
        {"4702137000", "1", 188 * 1000, "kind: transport stream", "DVB-S"},
        {"4702138000", "3", 188 * 1000, "kind: transport stream", "DVB-T"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.serial) + " " + r.port);
        std::string out, err;
        const std::string file = dir + "/rec";
        // The tool's own limit of 20 seconds lies well below the 120 that Run waits, so a stalled
        // read is reported by the tool itself.
        std::vector<std::string> args{"read", r.serial, r.port, std::to_string(r.bytes), "--timeout", "20"};
        if (r.standard)
            args.insert(args.end(), {"--standard", r.standard});
        ASSERT_EQ(Run(args, out, err, "", file), 0) << err;
        // The size is checked before verifying, because a recording that stopped early at a packet
        // boundary could still pass as intact.
        ASSERT_EQ(static_cast<long long>(ReadFile(file).size()), r.bytes) << err;
        ASSERT_EQ(Run({"verify", file}, out, err), 0) << out << err;
        EXPECT_NE(out.find(r.kind), std::string::npos) << out;
        EXPECT_NE(out.find("result: intact"), std::string::npos) << out;
    }
}

TEST_F(VzSimTool, DamagedFilesAndBadArgumentsFail)
{
    std::string out, err;
    const std::string file = dir + "/rec.ts";
    ASSERT_EQ(Run({"read", "4702145000", "1", std::to_string(188 * 1000)}, out, err, "", file), 0) << err;
    {
        // Opening for both input and output keeps the existing contents, where output alone would
        // truncate the file. The enclosing block closes the stream, so the change is on disk
        // before verify runs.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        // Offset 1889, byte 9 of packet 10 counted from 0.
        f.seekp(188 * 10 + 9);
        f.put(static_cast<char>(0x55)); // a sequence number
    }
    EXPECT_EQ(Run({"verify", file}, out, err), 1);
    EXPECT_NE(out.find("result: NOT intact"), std::string::npos) << out;
    // Recorded afresh so that the next change is the only damage, which the exact count of one
    // content error below depends on.
    ASSERT_EQ(Run({"read", "4702145000", "1", std::to_string(188 * 1000)}, out, err, "", file), 0) << err;
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(188 * 20 + 120);
        f.put(static_cast<char>(0x00)); // the middle of a packet's payload
    }
    EXPECT_EQ(Run({"verify", file}, out, err), 1);
    EXPECT_NE(out.find("content errors: 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("result: NOT intact"), std::string::npos) << out;

    // The message need only occur somewhere in standard error, and any nonzero status will do.
    // Among the timeouts, "nan" and "inf" are accepted by the standard number parsers, and nan
    // compares false with everything, so a simple test for values of zero or less would let it
    // through.
    struct Row {
        std::vector<std::string> args;
        const char* message;
    } rows[] = {
        {{"read", "123", "1", "10"}, "no device with serial 123"},
        {{"read", "4702145000", "7", "10"}, "device 4702145000 has no port 7"},
        {{"read", "abc", "1", "10"}, "bad serial number 'abc'"},
        {{"read", "4702145000", "1", "-5"}, "bad byte count '-5'"},
        {{"read", "4702160000", "4", "10", "--ip", "239.1.2.3"}, "--ip needs ADDRESS:PORT"},
        {{"read", "4702160000", "4", "10", "--protocol", "tcp", "--ip", "239.1.2.3:5000"},
         "--protocol needs auto, udp or rtp"},
        {{"read", "4702145000", "1", "10", "--ip", "127.0.0.1:5000"}, "IP options apply to IP ports only"},
        {{"read", "4702138000", "1", "10", "--standard", "DAB"}, "the port has no demodulation standard 'DAB'"},
        {{"read", "4702145000", "1", "10", "--timeout", "nan"}, "--timeout needs a positive, finite number of seconds"},
        {{"read", "4702145000", "1", "10", "--timeout", "inf"}, "--timeout needs a positive, finite number of seconds"},
        {{"read", "4702145000", "1", "10", "--timeout", "-1"}, "--timeout needs a positive, finite number of seconds"},
        {{"read", "4702145000", "1", "10", "--timeout", ""}, "--timeout needs a positive, finite number of seconds"},
        {{"verify", "/no/such/file"}, "/no/such/file: No such file or directory"},
        {{"frobnicate"}, "usage:"},
    };
    for (const auto& r : rows) {
        std::string shown;
        for (const std::string& a : r.args)
            shown += a + " ";
        EXPECT_NE(Run(r.args, out, err), 0) << shown;
        EXPECT_NE(err.find(r.message), std::string::npos) << shown << ": " << err;
    }
}

TEST_F(VzSimTool, HelpPrintsTheUsageAndSucceeds)
{
    std::string out, err;
    for (const char* arg : {"--help", "-h"}) {
        EXPECT_EQ(Run({arg}, out, err), 0) << arg << ": " << err;
        // With a start position of 0, rfind can match only at the very beginning, so nothing may
        // be printed before the usage. Here it goes to standard output, while the unknown command
        // above puts it on standard error.
        EXPECT_EQ(out.rfind("usage: vorez-sim list", 0), 0u) << out;
        EXPECT_NE(out.find("vorez-sim verify FILE"), std::string::npos) << out;
    }
}

TEST_F(VzSimTool, ADescriptionThatIsNoRegularFileIsNamedInAMessage)
{
    std::string out, err;
    // The fixture's temporary directory serves as a path that exists but is no file. The run
    // succeeds with an empty list, and the reason goes to standard error.
    ASSERT_EQ(Run({"list"}, out, err, "VOREZ_SIM_CONFIG=" + dir), 0) << err;
    EXPECT_EQ(out, "") << "no adapters";
    EXPECT_NE(err.find(dir + ": is a directory, not a description file"), std::string::npos) << err;
    // /dev/null opens and reads as an empty file without any error, so only a look at the file
    // type can produce this message.
    ASSERT_EQ(Run({"list"}, out, err, "VOREZ_SIM_CONFIG=/dev/null"), 0) << err;
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("/dev/null: not a regular file"), std::string::npos) << err;
}

} // namespace
