// test-label: ip threads
// An IP port fed over loopback: what is sent arrives in the port's FIFO in
// order, only while receiving, with lock, packet size and overflow; a port
// that cannot be bound is reported and can be retried.
#include "common/ChildProcess.h"
#include "common/Files.h"
#include "common/FreePort.h"
#include "common/TempDir.h"
#include "common/Tools.h"
#include "common/WaitUntil.h"

#include <gtest/gtest.h>

#include <vorez/VzSim.h>
#include <vorez/VzVerify.h>
#include <vorez/vorez.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace {

constexpr std::int64_t kIpAdapter = 4702160000;
constexpr int kIpPort = 4;

using testsupport::FreeUdpPort;

// Transport stream from a simulated ASI port.
std::vector<std::uint8_t> MakeTs(size_t packets)
{
    VzDevice dev;
    VzInpChannel ch;
    EXPECT_EQ(dev.AttachToSerial(4702145000), VOREZ_OK);
    EXPECT_EQ(ch.AttachToPort(dev, 1), VOREZ_OK);
    const bool fast = vzsim::FastMode();
    vzsim::SetFastMode(true);
    EXPECT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    std::vector<std::uint8_t> ts(packets * 188);
    EXPECT_EQ(ch.Read(ts.data(), static_cast<int>(ts.size())), VOREZ_OK);
    vzsim::SetFastMode(fast);
    return ts;
}

class Sender {
public:
    explicit Sender(std::uint16_t port) : socketFd(socket(AF_INET, SOCK_DGRAM, 0))
    {
        destination.sin_family = AF_INET;
        destination.sin_port = htons(port);
        destination.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~Sender() { close(socketFd); }
    // 7 packets per datagram in bursts of 16; after each burst settled(bytes
    // sent so far) may wait for the receiver, so that loopback drops nothing.
    void Send(const std::vector<std::uint8_t>& ts, size_t from = 0, size_t to = SIZE_MAX,
              const std::function<void(size_t)>& settled = {})
    {
        to = std::min(to, ts.size());
        int n = 0;
        for (size_t off = from; off < to; off += 7 * 188) {
            const size_t len = std::min<size_t>(7 * 188, to - off);
            sendto(socketFd, ts.data() + off, len, 0, reinterpret_cast<const sockaddr*>(&destination),
                   sizeof destination);
            if (++n % 16 == 0) {
                if (settled)
                    settled(off + len - from);
                else
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        }
        if (settled)
            settled(to - from);
    }

    // All datagrams in one system call: the receiver cannot read in between.
    void Burst(const std::vector<std::vector<std::uint8_t>>& datagrams)
    {
        std::vector<mmsghdr> m(datagrams.size());
        std::vector<iovec> iov(datagrams.size());
        for (size_t i = 0; i < datagrams.size(); ++i) {
            iov[i] = {const_cast<std::uint8_t*>(datagrams[i].data()), datagrams[i].size()};
            m[i] = {};
            m[i].msg_hdr.msg_iov = &iov[i];
            m[i].msg_hdr.msg_iovlen = 1;
            m[i].msg_hdr.msg_name = &destination;
            m[i].msg_hdr.msg_namelen = sizeof destination;
        }
        size_t done = 0;
        while (done < m.size()) {
            const int n = sendmmsg(socketFd, m.data() + done, static_cast<unsigned>(m.size() - done), 0);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
    }
    void SendOne(const std::vector<std::uint8_t>& d)
    {
        sendto(socketFd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    }

private:
    int socketFd;
    sockaddr_in destination{};
};

// The stream cut into datagrams of 7 packets; with rtp, each behind an RTP header numbered from 0.
std::vector<std::vector<std::uint8_t>> Datagrams(const std::vector<std::uint8_t>& ts, bool rtp)
{
    std::vector<std::vector<std::uint8_t>> out;
    std::uint16_t seq = 0;
    for (size_t off = 0; off + 7 * 188 <= ts.size(); off += 7 * 188, ++seq) {
        std::vector<std::uint8_t> d;
        if (rtp)
            d = {0x80, 33, std::uint8_t(seq >> 8), std::uint8_t(seq), 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78};
        d.insert(d.end(), ts.begin() + static_cast<long>(off), ts.begin() + static_cast<long>(off + 7 * 188));
        out.push_back(std::move(d));
    }
    return out;
}

class VzSimIpPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        vzsim::Reset();
        if (!vzsim::NetworkReception())
            GTEST_SKIP() << "this build has no network reception";
        ASSERT_EQ(dev.AttachToSerial(kIpAdapter), VOREZ_OK);
        ASSERT_EQ(ch.AttachToPort(dev, kIpPort), VOREZ_OK);
        port = FreeUdpPort();
        pars.ip[0] = 127;
        pars.ip[3] = 1;
        pars.port = port;
        pars.protocol = VZ_IP_PROTO_AUTO;
    }
    void TearDown() override { vzsim::Reset(); }

    // Waits (with a deadline) until the FIFO holds at least n bytes.
    bool WaitLoad(int n)
    {
        return testsupport::WaitUntil(
            [&] {
                int load = 0;
                return ch.GetFifoLoad(load) == VOREZ_OK && load >= n;
            },
            std::chrono::seconds(10), std::chrono::milliseconds(2));
    }

    // Parameters on a free port, taken by the device: what is sent arrives
    // and the port locks.
    void ExpectACorrectedRetryReceives()
    {
        pars.port = FreeUdpPort();
        ASSERT_EQ(ch.SetIpPars(pars), VOREZ_OK);
        ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
        const auto ts = MakeTs(70);
        Sender s(pars.port);
        s.Send(ts);
        EXPECT_TRUE(WaitLoad(static_cast<int>(ts.size())));
        int pck = 0, clk = 0, lock = 0, res = 0;
        ASSERT_EQ(ch.GetStatus(pck, clk, lock, res), VOREZ_OK);
        EXPECT_EQ(lock, VZ_STATUS_LOCK);
    }

    VzDevice dev;
    VzInpChannel ch;
    std::uint16_t port = 0;
    VzTsIpPars pars;
};

TEST_F(VzSimIpPort, SentStreamArrivesInOrderWhileReceiving)
{
    ASSERT_EQ(ch.SetIpPars(pars), VOREZ_OK);
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    const auto ts = MakeTs(7 * 700);
    Sender s(port);
    s.Send(ts, 0, SIZE_MAX, [&](size_t sent) { WaitLoad(static_cast<int>(sent)); });
    ASSERT_TRUE(WaitLoad(static_cast<int>(ts.size())));
    std::vector<std::uint8_t> got(ts.size());
    ASSERT_EQ(ch.Read(got.data(), static_cast<int>(got.size())), VOREZ_OK);
    EXPECT_TRUE(got == ts) << "received bytes differ from those sent";
    int pck = 0, clk = 0, lock = 0, res = 0;
    ASSERT_EQ(ch.GetStatus(pck, clk, lock, res), VOREZ_OK);
    EXPECT_EQ(lock, VZ_STATUS_LOCK);
    int status = 0, latched = 0;
    ASSERT_EQ(ch.GetFlags(status, latched), VOREZ_OK);
    EXPECT_FALSE(latched & VZ_RX_FLAG_FIFO_OVF) << "nothing was lost";
    EXPECT_EQ(pck, VZ_PCKSIZE_188);
    VzStatistic lost;
    lost.id = VZ_STAT_IP_LOST;
    ASSERT_EQ(ch.GetStatistics(1, &lost), VOREZ_OK);
    EXPECT_EQ(lost.result, VOREZ_OK);
    EXPECT_EQ(lost.value.i, 0);

    // While idle, arriving data does not enter the FIFO, and the port, which
    // delivers only what arrives, generates nothing: no lock, no rate.
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_IDLE), VOREZ_OK);
    s.Send(ts);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int load = -1;
    ASSERT_EQ(ch.GetFifoLoad(load), VOREZ_OK);
    EXPECT_EQ(load, 0);
    ASSERT_EQ(ch.GetStatus(pck, clk, lock, res), VOREZ_OK);
    EXPECT_EQ(lock, VZ_STATUS_NOLOCK);
    int rate = -1;
    ASSERT_EQ(ch.GetTsRateBps(rate), VOREZ_OK);
    EXPECT_EQ(rate, 0);
}

// A read that waits receives what arrives straight into its buffer; what is
// beyond the buffer's whole units stays in the port, in order.
TEST_F(VzSimIpPort, AReadThatWaitsTakesWhatArrivesInWholeUnits)
{
    ASSERT_EQ(ch.SetIpPars(pars), VOREZ_OK);
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    const auto ts = MakeTs(7 * 300);
    constexpr int kUnit = 8 * 188; // the stream is not a whole number of them
    constexpr size_t kWaiting = 20 * 7 * 188;
    Sender s(port);
    s.Send(ts, 0, kWaiting);
    ASSERT_TRUE(WaitLoad(static_cast<int>(kWaiting)));
    std::vector<std::uint8_t> got(ts.size() + 10 * kUnit);

    // Full before its time is up: it ends at once, with the space it had.
    int size = 200 * kUnit + 100;
    VzResult r = VOREZ_E_INTERNAL;
    std::thread reader([&] { r = ch.ReadAvailable(got.data(), size, kUnit, 10000); });
    s.Send(ts, kWaiting);
    reader.join();
    ASSERT_EQ(r, VOREZ_OK);
    ASSERT_EQ(size, 200 * kUnit);
    ASSERT_TRUE(WaitLoad(static_cast<int>(ts.size()) - size));

    // Not filled in its time: the whole units of what came.
    int rest = static_cast<int>(ts.size()) - size + 10 * kUnit;
    ASSERT_EQ(ch.ReadAvailable(got.data() + size, rest, kUnit, 20), VOREZ_OK);
    EXPECT_EQ(rest, (static_cast<int>(ts.size()) - size) / kUnit * kUnit);
    const int last = static_cast<int>(ts.size()) - size - rest;
    ASSERT_GT(last, 0);
    ASSERT_EQ(ch.Read(got.data() + size + rest, last), VOREZ_OK);
    got.resize(ts.size());
    EXPECT_TRUE(got == ts) << "received bytes differ from those sent";
    int status = 0, latched = 0;
    ASSERT_EQ(ch.GetFlags(status, latched), VOREZ_OK);
    EXPECT_FALSE(latched & VZ_RX_FLAG_FIFO_OVF) << "nothing was lost";
}

// Data held after an overflow's gap sits lower in the buffer than where the
// stream put the data that follows it: that data is moved down in place.
TEST_F(VzSimIpPort, AReadThatWaitsAfterAnOverflowKeepsTheStreamInOrder)
{
    constexpr int kDatagram = 7 * 188;
    ASSERT_TRUE(vzsim::SetMaxFifoSize(kIpAdapter, kIpPort, 20 * kDatagram));
    ASSERT_EQ(ch.SetIpPars(pars), VOREZ_OK);
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    const auto ts = MakeTs(7 * 80);
    auto bytes = [&](int from, int to) {
        return std::vector<std::uint8_t>(ts.begin() + from * kDatagram, ts.begin() + to * kDatagram);
    };
    Sender s(port);
    // 30 datagrams unread: the FIFO holds 20 and loses 10.
    s.Send(ts, 0, 30 * kDatagram);
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        vzsim::PortCounters c;
        int load = 0;
        return ch.GetFifoLoad(load) == VOREZ_OK && vzsim::Counters(kIpAdapter, kIpPort, c) &&
               c.dropped == 10 * kDatagram;
    }));
    std::vector<std::uint8_t> got(10 * kDatagram);
    ASSERT_EQ(ch.Read(got.data(), 10 * kDatagram), VOREZ_OK);
    EXPECT_TRUE(got == bytes(0, 10));
    // Held: datagrams 10 to 19, then 30 to 34 after the gap.
    s.Send(ts, 30 * kDatagram, 35 * kDatagram);
    ASSERT_TRUE(WaitLoad(15 * kDatagram));

    got.assign(30 * kDatagram, 0);
    int size = static_cast<int>(got.size());
    VzResult r = VOREZ_E_INTERNAL;
    std::thread reader([&] { r = ch.ReadAvailable(got.data(), size, kDatagram, 10000); });
    s.Send(ts, 35 * kDatagram);
    reader.join();
    ASSERT_EQ(r, VOREZ_OK);
    // The FIFO had room for five more: 35 to 39.
    ASSERT_EQ(size, 20 * kDatagram);
    got.resize(static_cast<size_t>(size));
    auto expected = bytes(10, 20);
    const auto after = bytes(30, 40);
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_TRUE(got == expected) << "received bytes differ from those held";
}

TEST_F(VzSimIpPort, NewParametersWhileReceivingStartAFreshStream)
{
    ASSERT_EQ(ch.SetIpPars(pars), VOREZ_OK);
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    const auto ts = MakeTs(7 * 100);
    {
        Sender s(port);
        s.Send(ts);
    }
    ASSERT_TRUE(WaitLoad(static_cast<int>(ts.size())));
    pars.port = FreeUdpPort();
    ASSERT_EQ(ch.SetIpPars(pars), VOREZ_OK);
    int load = -1;
    ASSERT_EQ(ch.GetFifoLoad(load), VOREZ_OK);
    EXPECT_EQ(load, 0) << "the old source's data went with it";
    Sender s(pars.port);
    s.Send(ts, 0, 188 * 7 * 10);
    ASSERT_TRUE(WaitLoad(188 * 7 * 10));
    std::vector<std::uint8_t> got(188 * 7 * 10);
    ASSERT_EQ(ch.Read(got.data(), static_cast<int>(got.size())), VOREZ_OK);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), ts.begin()));
}

TEST_F(VzSimIpPort, OverflowWhenNobodyReads)
{
    ASSERT_TRUE(vzsim::SetMaxFifoSize(kIpAdapter, kIpPort, 188 * 7 * 100));
    ASSERT_EQ(ch.SetIpPars(pars), VOREZ_OK);
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    const auto ts = MakeTs(7 * 300);
    Sender s(port);
    const size_t max = 188 * 7 * 100;
    s.Send(ts, 0, SIZE_MAX, [&](size_t sent) { WaitLoad(static_cast<int>(std::min(sent, max))); });
    ASSERT_TRUE(WaitLoad(static_cast<int>(max)));
    // Wait for the rest to be refused.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0, latched = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(ch.GetFlags(status, latched), VOREZ_OK);
        if (latched & VZ_RX_FLAG_FIFO_OVF)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(latched & VZ_RX_FLAG_FIFO_OVF);
    std::vector<std::uint8_t> got(188 * 7 * 100);
    ASSERT_EQ(ch.Read(got.data(), static_cast<int>(got.size())), VOREZ_OK);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), ts.begin())) << "the FIFO keeps the oldest data";
}

TEST_F(VzSimIpPort, PortTakenIsReportedAndACorrectedRetryWorks)
{
    const int blocker = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(ch.SetIpPars(pars), VOREZ_OK);
    EXPECT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_E_BIND);
    int ctrl = -1;
    ASSERT_EQ(ch.GetRxControl(ctrl), VOREZ_OK);
    EXPECT_EQ(ctrl, VZ_RXCTRL_IDLE);
    close(blocker);
    ExpectACorrectedRetryReceives();
}

TEST_F(VzSimIpPort, VorezSimReadCapturesFromTheNetwork)
{
    const testsupport::TempDir dir("vzip");
    const std::string out = dir.file("cap.ts");
    const int bytes = 188 * 7 * 200;
    testsupport::TestProcess tool;
    ASSERT_TRUE(tool.Start({testsupport::ToolPath("vorez-sim"), "read", "4702160000", "4", std::to_string(bytes),
                            "--ip", "127.0.0.1:" + std::to_string(port), "--protocol", "udp", "--timeout", "10"},
                           out, dir.file("err")));
    // Keep sending until the tool has what it wants.
    const auto ts = MakeTs(7 * 200);
    Sender s(port);
    int status = -1;
    std::thread sender([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream f(out, std::ios::ate | std::ios::binary);
            if (f && f.tellg() >= bytes)
                break;
            s.Send(ts);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !tool.Running(); }, std::chrono::seconds(60),
                                       std::chrono::milliseconds(5)));
    status = tool.Stop();
    sender.join();
    EXPECT_EQ(status, 0) << testsupport::ReadFile(dir.file("err"));
    vzsim::VerifyReport r;
    std::string err;
    ASSERT_TRUE(vzsim::VerifyFile(out, r, &err)) << err;
    EXPECT_EQ(r.bytes, bytes);
    EXPECT_EQ(r.syncErrors, 0);
    EXPECT_EQ(r.trailingBytes, 0);
}

TEST_F(VzSimIpPort, FastModeReadWaitsForNetworkDataAfterAGeneratedStream)
{
    // Receiving before any IP parameters: the port generates, and fast mode fills it.
    vzsim::SetFastMode(true);
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    int load = 0;
    ASSERT_EQ(ch.GetFifoLoad(load), VOREZ_OK);
    ASSERT_GT(load, 0);
    ASSERT_EQ(ch.SetIpPars(pars), VOREZ_OK);
    ASSERT_EQ(ch.GetFifoLoad(load), VOREZ_OK);
    EXPECT_EQ(load, 0) << "the network stream begins empty";
    std::vector<std::uint8_t> got(7 * 188);
    EXPECT_EQ(ch.Read(got.data(), static_cast<int>(got.size())), VOREZ_E_TIMEOUT) << "nothing was sent";
    const auto ts = MakeTs(7 * 16);
    Sender s(port);
    s.Send(ts, 0, SIZE_MAX, [&](size_t sent) { WaitLoad(static_cast<int>(sent)); });
    ASSERT_TRUE(WaitLoad(static_cast<int>(ts.size())));
    got.resize(ts.size());
    ASSERT_EQ(ch.Read(got.data(), static_cast<int>(got.size())), VOREZ_OK);
    EXPECT_TRUE(got == ts) << "received bytes differ from those sent";
}

// Datagrams lost on the network are the input's loss: the port counts them,
// and its overflow tells only of its own FIFO, which had room.
TEST_F(VzSimIpPort, DatagramsTheSocketDroppedAreInputLostNotTheOverflow)
{
    ASSERT_TRUE(vzsim::SetIpReceiveBuffer(kIpAdapter, kIpPort, 1)); // the kernel's smallest
    pars.protocol = VZ_IP_PROTO_UDP;
    ASSERT_EQ(ch.SetIpPars(pars), VOREZ_OK);
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    const auto datagrams = Datagrams(MakeTs(7 * 400), false);
    Sender s(port);
    s.Burst(datagrams);
    // The kernel tells its drop count with the next datagram it queues.
    size_t next = 0;
    vzsim::PortCounters counters;
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        s.SendOne(datagrams[next++ % datagrams.size()]);
        return vzsim::Counters(kIpAdapter, kIpPort, counters) && counters.datagramsLost > 0;
    }));
    int load = 0;
    ASSERT_EQ(ch.GetFifoLoad(load), VOREZ_OK);
    EXPECT_LT(load, static_cast<int>(datagrams.size() * 7 * 188)) << "the FIFO itself had room";
    int status = 0, latched = 0;
    ASSERT_EQ(ch.GetFlags(status, latched), VOREZ_OK);
    EXPECT_FALSE(latched & VZ_RX_FLAG_FIFO_OVF);
    EXPECT_EQ(counters.dropped, 0);
}

TEST_F(VzSimIpPort, AnRtpGapIsCountedLostAndNeverRaisesTheOverflow)
{
    // Ten datagrams left out; or a jump of the numbering by 1000, past what
    // the reception holds, as a long run of drops leaves it. The losses of
    // the port's receptions add up.
    struct Case {
        const char* what;
        int missing, jump;
    } cases[] = {{"intact", 0, 0}, {"gap", 10, 0}, {"jump", 0, 1000}};
    std::int64_t lostBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pars.port = FreeUdpPort();
        pars.protocol = VZ_IP_PROTO_RTP;
        ASSERT_EQ(ch.SetIpPars(pars), VOREZ_OK);
        ASSERT_EQ(ch.ClearFlags(VZ_RX_FLAG_ALL), VOREZ_OK);
        ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
        const auto ts = MakeTs(7 * 200);
        auto datagrams = Datagrams(ts, true);
        for (size_t i = 50; i < datagrams.size(); ++i) {
            const std::uint16_t seq = std::uint16_t(i + static_cast<size_t>(c.jump));
            datagrams[i][2] = std::uint8_t(seq >> 8);
            datagrams[i][3] = std::uint8_t(seq);
        }
        Sender s(pars.port);
        size_t expected = 0;
        for (size_t i = 0; i < datagrams.size(); ++i) {
            if (i >= 50 && i < 50 + static_cast<size_t>(c.missing))
                continue;
            s.SendOne(datagrams[i]);
            expected += 7 * 188;
            if (i % 16 == 15)
                WaitLoad(static_cast<int>(expected)); // loopback then drops nothing
        }
        ASSERT_TRUE(WaitLoad(static_cast<int>(expected)));
        VzStatistic lost;
        lost.id = VZ_STAT_IP_LOST;
        ASSERT_EQ(ch.GetStatistics(1, &lost), VOREZ_OK);
        EXPECT_EQ(lost.value.i, c.missing + c.jump);
        vzsim::PortCounters counters;
        ASSERT_TRUE(vzsim::Counters(kIpAdapter, kIpPort, counters));
        EXPECT_EQ(counters.datagramsLost, lostBefore + c.missing + c.jump);
        int status = 0, latched = 0;
        ASSERT_EQ(ch.GetFlags(status, latched), VOREZ_OK);
        EXPECT_FALSE(latched & VZ_RX_FLAG_FIFO_OVF);
        ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_IDLE), VOREZ_OK);
        ASSERT_TRUE(vzsim::Counters(kIpAdapter, kIpPort, counters));
        EXPECT_EQ(counters.datagramsLost, lostBefore + c.missing + c.jump) << "the reception ended, its count stays";
        lostBefore = counters.datagramsLost;
    }
}

TEST_F(VzSimIpPort, AnOverflowLosesWholePacketsSoTheStreamStaysAligned)
{
    const int max = 188 * 7 * 100 + 100; // room for a part of a packet at the end
    ASSERT_TRUE(vzsim::SetMaxFifoSize(kIpAdapter, kIpPort, max));
    ASSERT_EQ(ch.SetIpPars(pars), VOREZ_OK);
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    const auto ts = MakeTs(7 * 300);
    Sender s(port);
    const size_t whole = 188 * 7 * 100;
    s.Send(ts, 0, SIZE_MAX, [&](size_t sent) { WaitLoad(static_cast<int>(std::min(sent, whole))); });
    int status = 0, latched = 0;
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return ch.GetFlags(status, latched) == VOREZ_OK && (latched & VZ_RX_FLAG_FIFO_OVF); }));
    int load = 0;
    ASSERT_EQ(ch.GetFifoLoad(load), VOREZ_OK);
    EXPECT_EQ(load % 188, 0) << "no part of a packet is kept";
    std::vector<std::uint8_t> got(static_cast<size_t>(load));
    ASSERT_EQ(ch.Read(got.data(), load), VOREZ_OK);
    // What arrives after the overflow begins on a packet.
    s.Send(ts, 0, 188 * 7 * 10, [&](size_t sent) { WaitLoad(static_cast<int>(sent)); });
    ASSERT_TRUE(WaitLoad(188 * 7 * 10));
    ASSERT_EQ(ch.GetFifoLoad(load), VOREZ_OK);
    got.resize(static_cast<size_t>(load));
    ASSERT_EQ(ch.Read(got.data(), load), VOREZ_OK);
    size_t unsynced = 0;
    for (size_t at = 0; at < got.size(); at += 188)
        unsynced += got[at] != 0x47;
    EXPECT_EQ(unsynced, 0u);
}

// As a real adapter: a port whose network reception failed is not locked and
// delivers nothing, not the generated stream of a port without parameters.
TEST_F(VzSimIpPort, APortWhoseReceptionFailedIsNotLockedAndDeliversNothing)
{
    struct Case {
        const char* what;
        std::function<VzResult()> fail;
        VzResult expected;
    };
    const int blocker = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const Case cases[] = {
        {"port 0",
         [&] {
             VzTsIpPars p = pars;
             p.port = 0;
             return ch.SetIpPars(p);
         },
         VOREZ_E_INVALID_PORT},
        {"an address of no interface here",
         [&] {
             VzTsIpPars p = pars;
             p.ip[0] = 192;
             p.ip[1] = 0;
             p.ip[2] = 2;
             p.ip[3] = 1;
             EXPECT_EQ(ch.SetIpPars(p), VOREZ_OK);
             return ch.SetRxControl(VZ_RXCTRL_RCV);
         },
         VOREZ_E_INVALID_IP_ADDR},
        {"a UDP port another program holds",
         [&] {
             sockaddr_in a{};
             a.sin_family = AF_INET;
             a.sin_port = htons(pars.port);
             a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
             EXPECT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
             EXPECT_EQ(ch.SetIpPars(pars), VOREZ_OK);
             return ch.SetRxControl(VZ_RXCTRL_RCV);
         },
         VOREZ_E_BIND},
    };
    vzsim::SetFastMode(true); // a generated stream would fill the FIFO at once
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_IDLE), VOREZ_OK);
        EXPECT_EQ(c.fail(), c.expected);
        ch.SetRxControl(VZ_RXCTRL_RCV);
        int pck = 0, clk = 0, lock = 0, res = 0;
        ASSERT_EQ(ch.GetStatus(pck, clk, lock, res), VOREZ_OK);
        EXPECT_EQ(lock, VZ_STATUS_NOLOCK);
        EXPECT_EQ(pck, VZ_PCKSIZE_INV);
        int rate = -1;
        ASSERT_EQ(ch.GetTsRateBps(rate), VOREZ_OK);
        EXPECT_EQ(rate, 0);
        int load = -1;
        ASSERT_EQ(ch.GetFifoLoad(load), VOREZ_OK);
        EXPECT_EQ(load, 0);
    }
    close(blocker);
    ExpectACorrectedRetryReceives();
}

} // namespace
