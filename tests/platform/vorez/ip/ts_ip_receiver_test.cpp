// test-label: ip threads
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/Net.h"
#include "support/TestStream.h"
#include "vorez_ip/TsIpReceiver.h"

using namespace vorez::ip;
using namespace testsupport;
using std::chrono::milliseconds;

namespace {

// Starts on a fresh port block, retrying when a parallel test took it first.
IpError StartOnFreePort(TsIpReceiver& rx, ReceiverConfig& c, PacketSink& sink)
{
    // Beginning with BindFailed lets the loop run at once; any other result ends it and goes to
    // the caller. The port of the last attempt stays in c, which is where the tests read the port
    // to send to.
    IpError e = IpError::BindFailed;
    for (int attempt = 0; attempt < 5 && e == IpError::BindFailed; ++attempt) {
        c.primary.port = FreePort();
        e = rx.Start(c, sink);
    }
    return e;
}

bool Delivered(const CollectingSink& sink, std::size_t bytes)
{
    // More bytes than asked for pass as well, so a surplus shows only when the test compares
    // sink.Data() afterwards.
    return WaitUntil([&] { return sink.Size() >= bytes; });
}

// Serves both to occupy a port and to probe whether one is free. The caller owns the returned
// descriptor and must close it; -1 means the bind failed.
int BindUdp(const char* address, std::uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &sa.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TEST(TsIpReceiver, ReceivesUdpAndRtpOfEitherPacketSize)
{
    // Four rounds, each with a new receiver left on Protocol::Auto, so the protocol and packet
    // size in the statistics must come from the datagrams themselves.
    for (bool rtp : {false, true})
        for (int size : {188, 204}) {
            SCOPED_TRACE(testing::Message() << "rtp " << rtp << " size " << size);
            CollectingSink sink;
            TsIpReceiver rx;
            ReceiverConfig c = LoopbackConfig(0);
            ASSERT_EQ(StartOnFreePort(rx, c, sink), IpError::Ok);
            const auto payloads = TsPayloads(100, 7, size);
            UdpSender tx;
            for (const Bytes& d : rtp ? RtpWrapAll(payloads, 1) : payloads)
                tx.SendTo(c.primary.port, d);
            // 100 datagrams of 7 packets make 131600 bytes at packet size 188 and 142800 at 204;
            // the RTP headers must not be among them.
            ASSERT_TRUE(Delivered(sink, payloads.size() * payloads[0].size()));
            EXPECT_EQ(sink.Data(), Concat(payloads));
            const auto st = rx.Stats();
            EXPECT_TRUE(st.running);
            EXPECT_TRUE(st.locked);
            EXPECT_EQ(st.protocol, rtp ? DetectedProtocol::Rtp : DetectedProtocol::Udp);
            EXPECT_EQ(st.packetSize, size);
            EXPECT_EQ(st.datagrams, 100u);
            EXPECT_EQ(st.lost, 0u);
        }
}

TEST(TsIpReceiver, DropsDatagramsOfOtherSenders)
{
    struct Case {
        const char* what;
        bool byAddress;
    } cases[] = {{"by address", true}, {"by port", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        UdpSender wanted("127.0.0.1"), other(k.byAddress ? "127.0.0.2" : "127.0.0.1");
        CollectingSink sink;
        TsIpReceiver rx;
        ReceiverConfig c = LoopbackConfig(0);
        if (k.byAddress)
            c.primary.filterAddress = {127, 0, 0, 1};
        else
            c.primary.filterPort = wanted.Port();
        ASSERT_EQ(StartOnFreePort(rx, c, sink), IpError::Ok);
        const auto mine = RtpWrapAll(TsPayloads(50, 7, 188), 10);
        // The other sender uses the same sequence numbers, 10 to 59, but packets from index 5000
        // on. A datagram let through by mistake would compete for a wanted one's place and show up
        // in the data.
        const auto theirs = RtpWrapAll(TsPayloads(50, 7, 188, 5000), 10);
        for (int i = 0; i < 50; ++i) {
            other.SendTo(c.primary.port, theirs[std::size_t(i)]);
            wanted.SendTo(c.primary.port, mine[std::size_t(i)]);
        }
        // Both counts are waited for, because the last foreign datagram may be read before or
        // after the last wanted one. 50 * 1316 is 65800 bytes.
        ASSERT_TRUE(WaitUntil([&] { return rx.Stats().filtered == 50 && sink.Size() == 50 * 1316; }));
        EXPECT_EQ(sink.Data(), Concat(TsPayloads(50, 7, 188)));
        EXPECT_EQ(rx.Stats().datagrams, 50u);
    }
}

TEST(TsIpReceiver, PutsLossAndReorderingRight)
{
    CollectingSink sink;
    TsIpReceiver rx;
    ReceiverConfig c = LoopbackConfig(0, Protocol::Rtp);
    ASSERT_EQ(StartOnFreePort(rx, c, sink), IpError::Ok);
    const auto payloads = TsPayloads(400, 7, 188);
    // Sequence numbers start at 65300, so datagram 236 wraps to 0 and the losses and swaps fall on
    // both sides of the wrap.
    const auto media = RtpWrapAll(payloads, 65300);
    // The gaps are one or three datagrams long. 398 is next to last, so datagram 399 still arrives
    // after it and reveals the gap.
    const std::set<int> dropped = {3, 100, 101, 102, 250, 398};
    std::vector<int> order;
    for (int i = 0; i < 400; ++i)
        if (!dropped.count(i))
            order.push_back(i);
    // Swaps neighbours among the datagrams that are really sent, at positions 10, 47, 84 and so
    // on. None of these pairs falls in the range 200 to 219 that is rotated next.
    for (std::size_t i = 10; i + 1 < order.size(); i += 37)
        std::swap(order[i], order[i + 1]);
    std::rotate(order.begin() + 200, order.begin() + 210, order.begin() + 220); // ten arrive ten late
    UdpSender tx;
    for (int i : order)
        tx.SendTo(c.primary.port, media[std::size_t(i)]);
    ASSERT_TRUE(Delivered(sink, (400 - dropped.size()) * 1316));
    // The loss count is waited for apart from the data, so the test does not rely on the two being
    // updated at the same moment.
    ASSERT_TRUE(WaitUntil([&] { return rx.Stats().lost == dropped.size(); }));
    EXPECT_EQ(sink.Data(), Concat(payloads, dropped));
    EXPECT_GE(rx.Stats().reordered, 10u);
}

TEST(TsIpReceiver, RebuildsFromFecStreamsOnPortPlusTwoAndFour)
{
    CollectingSink sink;
    TsIpReceiver rx;
    ReceiverConfig c = LoopbackConfig(0);
    c.fec = true;
    ASSERT_EQ(StartOnFreePort(rx, c, sink), IpError::Ok);
    const int L = 5, D = 5, matrices = 6;
    const auto payloads = TsPayloads(L * D * matrices, 7, 188);
    const auto media = RtpWrapAll(payloads, 65000);
    const Fec fec = MakeFec(media, L, D);
    // a whole row (columns), single losses (rows), and a pattern that needs both
    const std::set<int> dropped = {30, 31, 32, 33, 34, 52, 76, 78, 101, 102, 106};
    // In the matrix that starts at 100, datagrams 101 and 102 share row 0, and 101 and 106 share
    // column 1. Columns alone rebuild only 102 and rows alone only 106; with either of them back,
    // the other kind of FEC can go on to 101. In the matrix at 25, all of row 1 (30 to 34) is
    // missing, one datagram per column, so the columns suffice.
    UdpSender tx;
    for (int m = 0; m < matrices; ++m) {
        for (int i = m * L * D; i < (m + 1) * L * D; ++i)
            if (!dropped.count(i))
                tx.SendTo(c.primary.port, media[std::size_t(i)]);
        // Each matrix is followed by its own FEC. columns and rows are flat lists over all
        // matrices: for m = 4 and k = 1, columns[21] covers datagrams 101, 106, 111, 116 and 121.
        for (int k = 0; k < L; ++k)
            tx.SendTo(std::uint16_t(c.primary.port + 2), fec.columns[std::size_t(m * L + k)]);
        for (int k = 0; k < D; ++k)
            tx.SendTo(std::uint16_t(c.primary.port + 4), fec.rows[std::size_t(m * D + k)]);
    }
    // The result is kept instead of asserted at once, so that the statistics for the failure
    // message are taken after the wait.
    const bool all = Delivered(sink, payloads.size() * 1316);
    const auto st = rx.Stats();
    ASSERT_TRUE(all) << "recovered " << st.recovered << " lost " << st.lost << " fec " << st.fecPackets << " datagrams "
                     << st.datagrams << " late " << st.late << " bytes " << sink.Size() / 1316;
    EXPECT_EQ(sink.Data(), Concat(payloads));
    EXPECT_EQ(st.recovered, dropped.size());
    EXPECT_EQ(st.lost, 0u);
    // FEC packets may still be unread when the media is complete, so their count, 6 * (5 + 5) =
    // 60, gets a wait of its own.
    EXPECT_TRUE(WaitUntil([&] { return rx.Stats().fecPackets == std::uint64_t(matrices * (L + D)); }));
}

TEST(TsIpReceiver, MergesTwoPathsWithDisjointLossesAndDelay)
{
    CollectingSink sink;
    TsIpReceiver rx;
    ReceiverConfig c = LoopbackConfig(0);
    c.dualLink = true;
    c.secondary.address = {127, 0, 0, 1};
    IpError e = IpError::BindFailed;
    for (int attempt = 0; attempt < 5 && e == IpError::BindFailed; ++attempt) {
        c.primary.port = FreePort();
        c.secondary.port = FreePort();
        // Nothing holds the first port yet, so the second call may return the same one. The result
        // is still BindFailed then, and the loop tries again.
        if (c.secondary.port == c.primary.port)
            continue;
        e = rx.Start(c, sink);
    }
    ASSERT_EQ(e, IpError::Ok);
    const int count = 300, delayMs = 60;
    const auto payloads = TsPayloads(count, 7, 188);
    const auto media = RtpWrapAll(payloads, 65500);
    // The two sets share no index, so each datagram arrives on at least one path. Some losses are
    // neighbours across the paths, such as 7 and 8 or 50 and 51, so the receiver has to change
    // path between one datagram and the next.
    const std::set<int> lostA = {5, 6, 7, 50, 120, 121, 200, 290};
    const std::set<int> lostB = {0, 8, 51, 119, 122, 201, 299};
    struct Send {
        int ms, path, index;
    };
    std::vector<Send> plan;
    // Send times are in milliseconds: datagram i goes out at i on the first path and at i + 60 on
    // the second. Datagram 5, lost on the first path, therefore comes only at 65, after the first
    // path has already sent datagrams up to 64.
    for (int i = 0; i < count; ++i) {
        if (!lostA.count(i))
            plan.push_back({i, 0, i});
        if (!lostB.count(i))
            plan.push_back({i + delayMs, 1, i});
    }
    // Sorting by time interleaves the two paths. The sort is stable, so entries due in the same
    // millisecond keep the order they were added in and the plan is the same on every run.
    std::stable_sort(plan.begin(), plan.end(), [](const Send& a, const Send& b) { return a.ms < b.ms; });
    UdpSender txA, txB;
    // The stream starts with the first datagram the receiver takes. Under load
    // its thread may first read the second path's socket, where the stream
    // would begin one datagram late: the first path's first is taken first.
    ASSERT_EQ(plan.front().path, 0);
    txA.SendTo(c.primary.port, media[std::size_t(plan.front().index)]);
    ASSERT_TRUE(Delivered(sink, 1316));
    plan.erase(plan.begin());
    const auto start = std::chrono::steady_clock::now();
    for (const Send& s : plan) {
        std::this_thread::sleep_until(start + milliseconds(s.ms)); // the stream's own pace
        (s.path == 0 ? txA : txB).SendTo(s.path == 0 ? c.primary.port : c.secondary.port, media[std::size_t(s.index)]);
    }
    // The lambda runs only when the assertion fails, so its figures describe the state at that
    // moment.
    ASSERT_TRUE(Delivered(sink, count * 1316)) << [&] {
        const auto st = rx.Stats();
        return "delivered " + std::to_string(sink.Size()) + " lost " + std::to_string(st.lost) + " paths " +
               std::to_string(st.pathDatagrams[0]) + "/" + std::to_string(st.pathDatagrams[1]) + " duplicates " +
               std::to_string(st.duplicates) + " socket drops " + std::to_string(st.socketDrops);
    }();
    EXPECT_EQ(sink.Data(), Concat(payloads));
    // The data is complete as soon as one copy of each datagram is in, while second copies may
    // still wait in a socket. The paths end at 300 - 8 = 292 and 300 - 7 = 293 datagrams.
    EXPECT_TRUE(WaitUntil([&] {
        const auto st = rx.Stats();
        return st.pathDatagrams[0] == count - lostA.size() && st.pathDatagrams[1] == count - lostB.size();
    }));
    const auto st = rx.Stats();
    EXPECT_EQ(st.lost, 0u);
    // Whatever neither path lost arrives twice: 300 - 8 - 7 = 285 duplicates.
    EXPECT_EQ(st.duplicates, std::uint64_t(count) - lostA.size() - lostB.size());
}

TEST(TsIpReceiver, ABusyPortLeavesTheReceiverReadyForARetry)
{
    for (int busy : {0, 4}) { // the media port, or the row FEC port
        SCOPED_TRACE(busy);
        const std::uint16_t port = FreePort();
        // With FEC on, the receiver needs port, port + 2 and port + 4. The blocker takes one of
        // them before Start, which must then fail as a whole.
        int blocker = BindUdp("127.0.0.1", std::uint16_t(port + busy));
        ASSERT_GE(blocker, 0);
        CollectingSink sink;
        TsIpReceiver rx;
        ReceiverConfig c = LoopbackConfig(port);
        c.fec = true;
        EXPECT_EQ(rx.Start(c, sink), IpError::BindFailed);
        EXPECT_FALSE(rx.Running());
        for (int k : {0, 2, 4}) { // nothing stays bound
            if (k == busy)
                continue;
            // The probes try the two ports that are not blocked. With busy = 4 these are port and
            // port + 2, so a socket left open by the failed Start makes a probe return -1.
            const int probe = BindUdp("127.0.0.1", std::uint16_t(port + k));
            EXPECT_GE(probe, 0) << k;
            if (probe >= 0)
                ::close(probe);
        }
        ::close(blocker);
        // The same receiver object starts with the same configuration once the blocker is closed,
        // which shows that the failure left no state in the way.
        ASSERT_EQ(rx.Start(c, sink), IpError::Ok);
        UdpSender tx;
        const auto payloads = TsPayloads(5, 7, 188);
        for (const Bytes& d : payloads)
            tx.SendTo(port, d);
        EXPECT_TRUE(Delivered(sink, 5 * 1316));
    }
}

TEST(TsIpReceiver, RefusesBadParametersAndKeepsTheCurrentReception)
{
    CollectingSink sink;
    TsIpReceiver rx;
    ReceiverConfig good = LoopbackConfig(0);
    ASSERT_EQ(StartOnFreePort(rx, good, sink), IpError::Ok);
    // Each refused configuration is a fresh copy of the good one with a single field changed, so
    // the returned error can only come from that field.
    ReceiverConfig bad = good;
    bad.primary.port = 0;
    EXPECT_EQ(rx.Start(bad, sink), IpError::InvalidPort);
    bad = good;
    bad.primary.address = {255, 255, 255, 255};
    EXPECT_EQ(rx.Start(bad, sink), IpError::InvalidAddress);
    EXPECT_TRUE(rx.Running());
    UdpSender tx;
    // Running() alone would not prove much; a datagram sent to the old port must still reach the
    // sink after both refusals.
    tx.SendTo(good.primary.port, TsPayloads(1, 7, 188)[0]);
    EXPECT_TRUE(Delivered(sink, 1316));

    bad = good;
    bad.primary.address = {203, 0, 113, 7}; // not an address of this machine
    // Here the same error code has another effect: unlike the two refusals above, this failed
    // Start ends the current reception.
    EXPECT_EQ(rx.Start(bad, sink), IpError::InvalidAddress);
    EXPECT_FALSE(rx.Running());
}

TEST(TsIpReceiver, MovesToANewSourceOnRestart)
{
    CollectingSink sink;
    TsIpReceiver rx;
    ReceiverConfig first = LoopbackConfig(0);
    ASSERT_EQ(StartOnFreePort(rx, first, sink), IpError::Ok);
    ReceiverConfig second = LoopbackConfig(0);
    // Start is called while the receiver is still running, without a Stop. The first port is in
    // use during the search for the second, so the two differ.
    ASSERT_EQ(StartOnFreePort(rx, second, sink), IpError::Ok);
    // Binding the first port from outside shows that the restart closed its old socket.
    const int old = BindUdp("127.0.0.1", first.primary.port);
    EXPECT_GE(old, 0); // the first port is free again
    if (old >= 0)
        ::close(old);
    UdpSender tx;
    tx.SendTo(second.primary.port, TsPayloads(1, 7, 188)[0]);
    EXPECT_TRUE(Delivered(sink, 1316));
}

TEST(TsIpReceiver, StopDeliversWhatItHeld)
{
    // A clock that never moves: nothing is released by time, only by Stop.
    const auto frozen = std::chrono::steady_clock::now();
    CollectingSink sink;
    // The receiver takes its time from this function. As the time stands still, a hold that ends
    // after some milliseconds cannot run out during the test.
    TsIpReceiver rx([frozen] { return frozen; });
    ReceiverConfig c = LoopbackConfig(0);
    ASSERT_EQ(StartOnFreePort(rx, c, sink), IpError::Ok);
    const auto payloads = TsPayloads(20, 7, 188);
    const std::set<int> dropped = {12};
    UdpSender tx;
    for (const Bytes& d : RtpWrapAll(payloads, 1))
        tx.SendTo(c.primary.port, d);
    // The datagram count shows that all 20 were read, so an empty sink on the next line means they
    // are held and not merely late.
    ASSERT_TRUE(WaitUntil([&] { return rx.Stats().datagrams == 20; }));
    EXPECT_EQ(sink.Size(), 0u); // the first datagrams are held for reordering
    // Stop hands the held datagrams to the sink before it returns, so the data can be compared
    // without waiting. The counters stay readable afterwards, while running and locked go back to
    // false.
    rx.Stop();
    EXPECT_EQ(sink.Data(), Concat(payloads));
    const auto st = rx.Stats();
    EXPECT_FALSE(st.running);
    EXPECT_FALSE(st.locked);
    EXPECT_EQ(st.datagrams, 20u);
    EXPECT_GT(st.receiveCpuTime.count(), 0);
}

TEST(TsIpReceiver, LockFollowsTheStream)
{
    CollectingSink sink;
    TsIpReceiver rx;
    ReceiverConfig c = LoopbackConfig(0);
    // A short hold keeps the test quick: one datagram brings the lock, and with nothing following
    // it the lock has to lapse again.
    c.lockHoldMs = milliseconds(100);
    ASSERT_EQ(StartOnFreePort(rx, c, sink), IpError::Ok);
    EXPECT_FALSE(rx.Stats().locked);
    UdpSender tx;
    tx.SendTo(c.primary.port, TsPayloads(1, 7, 188)[0]);
    EXPECT_TRUE(WaitUntil([&] { return rx.Stats().locked; }));
    EXPECT_TRUE(WaitUntil([&] { return !rx.Stats().locked; }));
}

TEST(TsIpReceiver, ReadsBackTheReceiveBufferAndWarnsWhenCapped)
{
    // Asks for 256 KiB and for 1 GiB. The kernel's limit depends on the machine, so the test reads
    // back what was granted and accepts either outcome, as long as the warnings agree with it.
    for (int asked : {256 * 1024, 1 << 30}) {
        CollectingSink sink;
        TsIpReceiver rx;
        ReceiverConfig c = LoopbackConfig(0);
        c.receiveBufferBytes = asked;
        ASSERT_EQ(StartOnFreePort(rx, c, sink), IpError::Ok);
        const int granted = rx.Stats().receiveBufferBytes;
        EXPECT_GT(granted, 0);
        const auto warnings = rx.TakeWarnings();
        if (granted < asked) {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find("capped by the kernel at " + std::to_string(granted) + " bytes"),
                      std::string::npos)
                << warnings[0];
        } else {
            EXPECT_TRUE(warnings.empty());
        }
        // Taking the warnings also clears them, so a second call finds none.
        EXPECT_TRUE(rx.TakeWarnings().empty());
    }
}

TEST(TsIpReceiver, JoinsAMulticastGroupFromOneSource)
{
    const std::uint16_t port = FreePort();
    // The port's two bytes become the end of the group address: port 40000 gives 239.255.156.64.
    // Tests running in parallel on other ports so use other groups.
    const Ipv4 group = {239, 255, std::uint8_t(port >> 8), std::uint8_t(port)};
    const std::string groupText = "239.255." + std::to_string(port >> 8) + "." + std::to_string(port & 0xff);
    {
        // Is there a multicast path over loopback here at all?
        CollectingSink probeSink;
        // The probe lives in its own block so that it is gone before the real receiver starts on
        // the same port and group.
        TsIpReceiver probe;
        ReceiverConfig p = LoopbackConfig(port);
        p.primary.address = group;
        p.multicastInterface = {127, 0, 0, 1};
        const IpError e = probe.Start(p, probeSink);
        if (e == IpError::JoinFailed)
            GTEST_SKIP() << "no multicast over the loopback interface here";
        ASSERT_EQ(e, IpError::Ok);
        UdpSender tx;
        if (!tx.UseLoopbackForMulticast())
            GTEST_SKIP() << "cannot send multicast over loopback";
        tx.SendTo(port, TsPayloads(1, 1, 188)[0], groupText);
        // A skip and not a failure: the join and the send both succeeded, so silence for two
        // seconds is put down to the machine.
        if (!WaitUntil([&] { return probeSink.Size() > 0; }, milliseconds(2000)))
            GTEST_SKIP() << "multicast sent over loopback does not come back here";
    }
    CollectingSink sink;
    TsIpReceiver rx;
    ReceiverConfig c = LoopbackConfig(port);
    c.primary.address = group;
    // With a multicast group, the filter address names the one source to join for.
    c.primary.filterAddress = {127, 0, 0, 1};
    c.multicastInterface = {127, 0, 0, 1};
    ASSERT_EQ(rx.Start(c, sink), IpError::Ok);
    UdpSender wanted("127.0.0.1"), other("127.0.0.2");
    ASSERT_TRUE(wanted.UseLoopbackForMulticast() && other.UseLoopbackForMulticast());
    const auto mine = TsPayloads(30, 7, 188), theirs = TsPayloads(30, 7, 188, 9000);
    for (int i = 0; i < 30; ++i) {
        other.SendTo(port, theirs[std::size_t(i)], groupText);
        wanted.SendTo(port, mine[std::size_t(i)], groupText);
    }
    ASSERT_TRUE(Delivered(sink, 30 * 1316));
    // The source-specific join keeps the other sender out in the kernel already.
    EXPECT_EQ(rx.Stats().datagrams, 30u);
    // Zero, unlike in the unicast filter test, where the receiver itself counts 50 filtered
    // datagrams: here the foreign ones never reach its socket.
    EXPECT_EQ(rx.Stats().filtered, 0u);
    EXPECT_EQ(sink.Data(), Concat(mine));
}

namespace {

// Holds the receive thread in its first delivery after Hold() until
// released, so that the kernel has to drop what arrives meanwhile.
class GateSink : public CollectingSink {
public:
    void OnTsPackets(const std::uint8_t* data, std::size_t size) override
    {
        {
            // The inner block gives the lock back before the base class stores the data. While
            // waiting, the condition variable releases it too; otherwise Release() could never get
            // in to end the hold.
            std::unique_lock<std::mutex> lock(mutex);
            if (holding) {
                entered = true;
                changed.notify_all();
                changed.wait(lock, [&] { return !holding; });
            }
        }
        CollectingSink::OnTsPackets(data, size);
    }
    // Clearing entered makes WaitEntered() wait for a delivery that comes after this call, not one
    // from an earlier hold.
    void Hold()
    {
        std::lock_guard<std::mutex> lock(mutex);
        holding = true;
        entered = false;
    }
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Returns at once when the delivery is already waiting, and false if none comes within ten
        // seconds.
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        holding = false;
        changed.notify_all();
    }

private:
    // Separate from the base class's private mutex of the same name, so Size() and Data() still
    // answer while a delivery is held.
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, entered = false;
};

} // namespace

TEST(TsIpReceiver, DatagramsTheKernelDropsAreCountedAndReportedLost)
{
    // The receive thread is held while a burst comes: the socket overflows.
    // An RTP burst longer than the assembler holds makes its sequence jump.
    for (const Protocol protocol : {Protocol::Udp, Protocol::Rtp}) {
        SCOPED_TRACE(protocol == Protocol::Rtp ? "rtp" : "udp");
        GateSink sink;
        sink.Hold();
        TsIpReceiver rx;
        ReceiverConfig c = LoopbackConfig(0, protocol);
        c.receiveBufferBytes = 1; // the kernel's smallest: room for a datagram or two
        ASSERT_EQ(StartOnFreePort(rx, c, sink), IpError::Ok);
        UdpSender tx;
        const auto payloads = TsPayloads(2000, 7, 188);
        const auto datagrams = protocol == Protocol::Rtp ? RtpWrapAll(payloads, 0) : payloads;
        tx.SendTo(c.primary.port, datagrams[0]);
        // From here on the receive thread is known to sit in the sink and no longer empties the
        // socket, so the burst that follows must overflow it.
        ASSERT_TRUE(sink.WaitEntered());
        for (std::size_t i = 1; i < 500; ++i)
            tx.SendTo(c.primary.port, datagrams[i]);
        sink.Release();
        // The kernel tells the count with the next datagram it queues.
        std::size_t next = 500;
        ASSERT_TRUE(WaitUntil([&] {
            tx.SendTo(c.primary.port, datagrams[next++ % datagrams.size()]);
            return rx.Stats().socketDrops > 0;
        }));
        rx.Stop();
        const auto st = rx.Stats();
        // 499 datagrams were sent during the hold into a buffer with room for very few; 400 leaves
        // a margin for those that got in.
        EXPECT_GE(st.socketDrops, 400u);
        EXPECT_GE(st.lost, st.socketDrops) << "every drop is lost data";
        EXPECT_GE(sink.Losses(), 1u);
    }
}

TEST(TsIpReceiver, DatagramsTheKernelDroppedInCoalescedBuffersAreCountedOneByOne)
{
    // A sender batching 48 datagrams into one send (UDP GSO) while the
    // receive thread is held: the kernel drops whole buffers of them and
    // counts one drop per buffer; the sequence numbers tell how many, also
    // where the sender's timestamps stand still and cannot.
    for (const std::uint32_t ticks : {900u, 0u}) {
        SCOPED_TRACE(ticks ? "timestamps advancing" : "timestamps standing still");
        // In all 100 + 1 + 48 * 100 + 20 = 4921 datagrams: a lead read one by one, one to hold the
        // thread on, the batches, and a tail.
        constexpr std::size_t kLead = 100, kBatch = 48, kBatches = 100, kTail = 20;
        const auto payloads = TsPayloads(kLead + 1 + kBatch * kBatches + kTail, 7, 188);
        RtpOptions timeline;
        timeline.ticksPerDatagram = ticks;
        const auto datagrams = RtpWrapAll(payloads, 0, timeline);
        GateSink sink;
        TsIpReceiver rx;
        ReceiverConfig c = LoopbackConfig(0, Protocol::Rtp);
        c.receiveBufferBytes = 1; // the kernel's smallest
        ASSERT_EQ(StartOnFreePort(rx, c, sink), IpError::Ok);
        UdpSender tx;
        std::size_t sent = 0;
        auto sendOneByOne = [&](std::size_t n) {
            // Waits until each datagram is read before sending the next, so the tiny buffer loses
            // none of the lead. After index 0 the count must exceed 0, after index 1 it must
            // exceed 1, and so on.
            for (std::size_t end = sent + n; sent < end; ++sent) {
                tx.SendTo(c.primary.port, datagrams[sent]);
                ASSERT_TRUE(WaitUntil([&] { return rx.Stats().datagrams > sent; }));
            }
        };
        sendOneByOne(kLead); // the sender's timeline is known
        sink.Hold();
        tx.SendTo(c.primary.port, datagrams[sent++]);
        ASSERT_TRUE(sink.WaitEntered()); // no look at the receiver while it is held
        // A socket of its own, because UDP_SEGMENT applies to later sends on the same socket too;
        // tx goes on sending the tail singly.
        UdpSender batcher;
        int segment = int(datagrams[0].size());
        if (::setsockopt(batcher.fd(), SOL_UDP, UDP_SEGMENT, &segment, sizeof segment) != 0) {
            // The hold has to end before the skip returns, or the receive thread would still be
            // waiting in the sink while rx is destroyed.
            sink.Release();
            GTEST_SKIP() << "this kernel cannot send UDP GSO";
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(c.primary.port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Each send carries 48 datagrams of 12 + 1316 bytes, 63744 in all, which still fits the
        // 65507 bytes that one IPv4 UDP send can hold.
        for (std::size_t b = 0; b < kBatches; ++b) {
            Bytes all;
            for (std::size_t i = 0; i < kBatch; ++i, ++sent)
                all.insert(all.end(), datagrams[sent].begin(), datagrams[sent].end());
            ASSERT_EQ(::sendto(batcher.fd(), all.data(), all.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                      ssize_t(all.size()));
        }
        sink.Release();
        // One by one, each once the receiver has read something since the
        // last: the tail's last datagram arrives, so every gap before it shows.
        for (std::size_t end = sent + kTail; sent < end; ++sent) {
            const std::uint64_t read = rx.Stats().datagrams;
            tx.SendTo(c.primary.port, datagrams[sent]);
            // The result is ignored on purpose: a tail datagram that is dropped raises no count,
            // and after two seconds the next one is sent anyway.
            WaitUntil([&] { return rx.Stats().datagrams > read; }, std::chrono::milliseconds(2000));
        }
        const std::size_t datagramBytes = 7 * 188;
        ASSERT_TRUE(WaitUntil([&] {
            const auto st = rx.Stats();
            // Every datagram must end up either delivered or counted as lost. If 130 of the 4921
            // were delivered, for instance, the loss count has to reach 4791.
            return sink.Size() / datagramBytes + st.lost >= sent;
        }));
        rx.Stop();
        const auto st = rx.Stats();
        const std::size_t delivered = sink.Size() / datagramBytes;
        EXPECT_GT(st.socketDrops, 0u) << "nothing was dropped: the test proves nothing";
        // socketDrops cannot stand in for the loss here: ten dropped buffers of 48 datagrams count
        // as 10 drops but 480 lost datagrams.
        EXPECT_EQ(st.lost, sent - delivered) << "dropped buffers: " << st.socketDrops;
        EXPECT_GE(sink.Losses(), 1u);
    }
}

TEST(TsIpReceiver, DatagramsTheKernelCoalescedAreTakenApart)
{
    // One send of many datagrams cut by the kernel (UDP GSO) reaches the
    // receiving socket as one coalesced read; the last datagram may be short.
    for (bool rtp : {false, true}) {
        SCOPED_TRACE(rtp ? "rtp" : "udp");
        CollectingSink sink;
        TsIpReceiver rx;
        ReceiverConfig c = LoopbackConfig(0);
        ASSERT_EQ(StartOnFreePort(rx, c, sink), IpError::Ok);
        auto payloads = TsPayloads(20, 7, 188);
        // The short last datagram has 3 packets starting at index 140 = 20 * 7, so the stream runs
        // on without a break.
        payloads.push_back(TsPayloads(1, 3, 188, 140)[0]);
        const auto datagrams = rtp ? RtpWrapAll(payloads, 500) : payloads;
        Bytes all;
        for (const Bytes& d : datagrams)
            all.insert(all.end(), d.begin(), d.end());
        UdpSender tx;
        // The kernel cuts the send every segment bytes: 1316 for bare TS, 1328 with RTP. Only the
        // last piece may be shorter, which is why the short datagram has to come at the end.
        int segment = int(datagrams[0].size());
        if (::setsockopt(tx.fd(), SOL_UDP, UDP_SEGMENT, &segment, sizeof segment) != 0)
            GTEST_SKIP() << "this kernel cannot send UDP GSO";
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(c.primary.port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::sendto(tx.fd(), all.data(), all.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  ssize_t(all.size()));
        // 20 * 1316 + 3 * 188 = 26884 bytes of payload in both rounds, as the RTP headers are
        // taken off.
        ASSERT_TRUE(Delivered(sink, Concat(payloads).size()));
        rx.Stop();
        EXPECT_EQ(sink.Data(), Concat(payloads));
        const auto st = rx.Stats();
        // 21 datagrams although there was a single send: the count is of the pieces, not of reads
        // from the socket.
        EXPECT_EQ(st.datagrams, payloads.size());
        EXPECT_EQ(st.invalid + st.lost, 0u);
    }
}
