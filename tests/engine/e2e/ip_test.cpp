// test-label: ip threads
// Transport stream over IP on the recording road: a stream sent over
// loopback is recorded byte for byte by record-harness.
#include "common/FreePort.h"
#include "common/LoopbackTsSender.h"
#include "support/TestSupport.h"
#include "support/WorkerHarness.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace testsupport;

namespace {

using testsupport::FreeUdpPort;
using testsupport::Sender;

struct IpCase {
    const char* what;
    const char* port;
    const char* source; // nullptr: any sender
    bool expectData;
};

constexpr IpCase kNetworkDevice{"network device", "4799999000:1", nullptr, true};
constexpr IpCase kIpAdapterPort{"IP adapter port", "4702160000:4", "127.0.0.1", true};

std::vector<std::uint8_t> ReadRecording(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// record-harness recording the case's port, which receives on udpPort, into rec.
std::vector<std::string> HarnessArgs(const IpCase& c, int udpPort, const std::string& rec,
                                     std::vector<std::string> more)
{
    std::vector<std::string> args = {"--port",        c.port, "--ip", "127.0.0.1:" + std::to_string(udpPort),
                                     "--record-file", rec};
    if (c.source) {
        args.push_back("--source");
        args.push_back(c.source);
    }
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(E2eIp, StreamSentOverLoopbackIsRecordedByteForByte)
{
    const IpCase cases[] = {
        kNetworkDevice, kIpAdapterPort, {"another sender only", "4799999000:1", "127.0.0.2", false}};
    testsupport::TempDir dir;
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int port = FreeUdpPort();
        ASSERT_GT(port, 0);
        const std::string rec = dir.slash() + "ip" + std::to_string(++run);
        const auto args = HarnessArgs(c, port, rec, {"--seconds", "1.5"});
        HarnessRun r;
        {
            Sender sender(port);
            r = RunHarness(dir.path(), args);
        }
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        const std::vector<std::uint8_t> bytes = ReadRecording(rec + ".ts");
        EXPECT_EQ(r.stoppedCurrent, bytes.size());
        if (!c.expectData) {
            EXPECT_TRUE(bytes.empty());
            continue;
        }
        ASSERT_GT(bytes.size(), 100u * 188);
        EXPECT_EQ(testsupport::WrongBytes(bytes), 0u);
    }
}

TEST(E2eIp, DatagramsLostBeforeTheRecorderAreInputLostNeverAHardwareOverflow)
{
    // More losses than the worker's overflows that purge the buffer, each
    // on its own: none is the port's overflow, since the recorder read all.
    constexpr int kLosses = 12;
    const IpCase cases[] = {kNetworkDevice, kIpAdapterPort};
    testsupport::TempDir dir;
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int port = FreeUdpPort();
        ASSERT_GT(port, 0);
        const std::string rec = dir.slash() + "lossy" + std::to_string(++run);
        // Stops once the port has counted every loss; the time is only a bound.
        const auto args = HarnessArgs(c, port, rec, {"--lost", std::to_string(kLosses), "--seconds", "120"});
        HarnessRun r;
        {
            Sender sender(port, SenderOptions{.rtp = true, .leaveOutEvery = 25, .leaveOutCount = kLosses});
            HarnessProcess harness;
            ASSERT_TRUE(harness.Start(dir.path(), args));
            ASSERT_TRUE(harness.WaitForOutput("started\n", std::chrono::seconds(120)));
            sender.LeaveOut();
            r = harness.Finish();
            EXPECT_EQ(sender.LeftOut(), kLosses);
        }
        // Not a clean run: data was lost, before the recorder.
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_EQ(r.inputLost, kLosses) << r.out;
        EXPECT_EQ(r.overflows, 0) << r.out;
        EXPECT_EQ(r.alarms, 0) << "no purge: " << r.out;
        EXPECT_NE(r.out.find("input dropped 0\n"), std::string::npos) << r.out;
        const std::vector<std::uint8_t> bytes = ReadRecording(rec + ".ts");
        EXPECT_EQ(r.stoppedCurrent, bytes.size());
        EXPECT_GT(bytes.size(), 100u * 188);
    }
}

} // namespace
