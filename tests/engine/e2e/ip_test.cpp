// test-label: threads
// Transport stream over IP on the recording road: a stream sent over
// loopback is recorded byte for byte by record-harness.
#include "common/FreePort.h"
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

using namespace worker_test;

namespace {

constexpr int kPacketsPerDatagram = 7;

// Packet k of the sent stream, every byte known from k.
void MakePacket(std::uint64_t k, std::uint8_t* p)
{
    p[0] = 0x47;
    p[1] = 0x01;
    p[2] = 0x00;
    p[3] = static_cast<std::uint8_t>(0x10 | (k & 0x0F));
    for (int b = 0; b < 8; ++b)
        p[4 + b] = static_cast<std::uint8_t>(k >> (56 - 8 * b));
    for (int i = 12; i < 188; ++i)
        p[i] = static_cast<std::uint8_t>(k * 13 + static_cast<std::uint64_t>(i));
}

using testsupport::FreeUdpPort;

// Sends the stream from 127.0.0.1 until stopped, at about 1 MB/s: slow
// enough that a busy machine loses nothing on loopback.
class Sender {
public:
    explicit Sender(int port) : thread([this, port] { Run(port); }) {}
    ~Sender()
    {
        stop = true;
        thread.join();
    }

private:
    void Run(int port)
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::vector<std::uint8_t> datagram(188 * kPacketsPerDatagram);
        std::uint64_t k = 0;
        while (!stop) {
            for (int i = 0; i < kPacketsPerDatagram; ++i)
                MakePacket(k++, datagram.data() + 188 * i);
            ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // pacing, not waiting
        }
        ::close(fd);
    }

    std::atomic<bool> stop{false};
    std::thread thread;
};

struct IpCase {
    const char* what;
    const char* port;
    const char* source; // nullptr: any sender
    bool expectData;
};

TEST(E2eIp, StreamSentOverLoopbackIsRecordedByteForByte)
{
    const IpCase cases[] = {
        {"network device", "4799999000:1", nullptr, true},
        {"IP adapter port", "4702160000:4", "127.0.0.1", true},
        {"another sender only", "4799999000:1", "127.0.0.2", false},
    };
    testsupport::TempDir dir;
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int port = FreeUdpPort();
        ASSERT_GT(port, 0);
        const std::string rec = dir.slash() + "ip" + std::to_string(++run);
        std::vector<std::string> args = {"--port",    c.port, "--ip",          "127.0.0.1:" + std::to_string(port),
                                         "--seconds", "1.5",  "--record-file", rec};
        if (c.source) {
            args.push_back("--source");
            args.push_back(c.source);
        }
        HarnessRun r;
        {
            Sender sender(port);
            r = RunHarness(dir.path(), args);
        }
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        std::ifstream in(rec + ".ts", std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(r.stoppedCurrent, bytes.size());
        if (!c.expectData) {
            EXPECT_TRUE(bytes.empty());
            continue;
        }
        ASSERT_GT(bytes.size(), 100u * 188);
        std::uint64_t first = 0;
        for (int b = 0; b < 8; ++b)
            first = first << 8 | bytes[4 + static_cast<std::size_t>(b)];
        // Every byte is the sent one, in order; a stop may cut the last packet.
        std::uint8_t expected[188];
        std::size_t wrongBytes = 0;
        for (std::size_t at = 0; at < bytes.size(); at += 188) {
            MakePacket(first + at / 188, expected);
            const std::size_t n = std::min<std::size_t>(188, bytes.size() - at);
            wrongBytes +=
                n - static_cast<std::size_t>(
                        std::mismatch(expected, expected + n, bytes.begin() + static_cast<std::ptrdiff_t>(at)).first -
                        expected);
        }
        EXPECT_EQ(wrongBytes, 0u);
    }
}

} // namespace
