// test-label: threads
// One thread reads while others poll status and statistics, as the
// recorder's worker and polling threads do: nothing lost, nothing repeated.
#include <gtest/gtest.h>

#include <vorez/VzSim.h>
#include <vorez/VzVerify.h>
#include <vorez/vorez.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The first test has one thread read an input channel while two others poll that channel's status
// and statistics and query the device. The bytes read are then checked as one stream, so a lost or
// repeated packet shows. The second races eight channels for one port and counts the winners. The
// simulator's state is shared by the process, so the tests start from vzsim::Reset(), and results
// are judged after the threads are joined.
TEST(VzSimThreads, ReaderAndPollersShareAPort)
{
    for (bool fast : {true, false}) {
        vzsim::Reset();
        vzsim::SetFastMode(fast);
        VzDevice dev;
        VzInpChannel ch;
        ASSERT_EQ(dev.AttachToSerial(4702145000), VOREZ_OK);
        ASSERT_EQ(ch.AttachToPort(dev, 1), VOREZ_OK);
        ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
        std::atomic<bool> stop{false};
        std::atomic<int> polls{0};
        std::vector<std::thread> pollers;
        for (int t = 0; t < 2; ++t)
            pollers.emplace_back([&] {
                // Each poller attaches a device object of its own to the same serial, but shares
                // ch with the reader.
                VzDevice own;
                own.AttachToSerial(4702145000);
                while (!stop.load()) {
                    int a, b, c, d, rate;
                    ch.GetStatus(a, b, c, d);
                    ch.GetTsRateBps(rate);
                    ch.GetFlags(a, b);
                    VzStatistic s[8];
                    int n = 8;
                    ch.GetSupportedStatistics(n, s);
                    std::string v;
                    own.VpdRead("PN", v);
                    VzHwFuncDesc descs[100];
                    VzScanHwFuncs(descs, 100, n);
                    polls.fetch_add(1);
                    std::this_thread::yield();
                }
            });
        // 38 Mbit/s in real time: 4 MB take under a second.
        std::vector<std::uint8_t> all;
        // Whole packets in both modes: 37,600,000 bytes in fast mode, 3,760,000 in real time.
        const size_t want = fast ? 188u * 200000 : 188u * 20000;
        std::vector<std::uint8_t> buf(188 * 2000);
        // A stalled stream ends the loop here and then fails the size check below.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (all.size() < want && std::chrono::steady_clock::now() < deadline) {
            int load = 0;
            ASSERT_EQ(ch.GetFifoLoad(load), VOREZ_OK);
            // Asks for no more than the FIFO already holds, capped at the buffer's 376,000 bytes.
            const int n = std::min<int>(load, static_cast<int>(buf.size()));
            if (n == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            ASSERT_EQ(ch.Read(buf.data(), n), VOREZ_OK);
            all.insert(all.end(), buf.begin(), buf.begin() + n);
        }
        stop = true;
        for (auto& t : pollers)
            t.join();
        ASSERT_GE(all.size(), want);
        // The last read may end inside a packet, so the tail is cut: 3,760,100 bytes would become
        // 3,760,000.
        all.resize(all.size() / 188 * 188);
        const auto r = vzsim::VerifyBuffer(all.data(), all.size());
        EXPECT_TRUE(r.intact) << (fast ? "fast\n" : "real time\n") << vzsim::FormatReport(r);
        EXPECT_GT(polls.load(), 0);
        int status = 0, latched = 0;
        ASSERT_EQ(ch.GetFlags(status, latched), VOREZ_OK);
        EXPECT_EQ(latched & VZ_RX_FLAG_FIFO_OVF, 0);
    }
    vzsim::Reset();
}

TEST(VzSimThreads, ConcurrentAttachesGiveThePortToExactlyOne)
{
    vzsim::Reset();
    VzDevice dev;
    ASSERT_EQ(dev.AttachToSerial(4702137000), VOREZ_OK);
    for (int round = 0; round < 20; ++round) {
        // The channels are destroyed after each round, so the next round also needs the winner to
        // have given the port back.
        std::vector<VzInpChannel> chans(8);
        std::atomic<int> ok{0}, inUse{0};
        std::vector<std::thread> ts;
        for (auto& c : chans)
            ts.emplace_back([&] {
                const VzResult r = c.AttachToPort(dev, 1);
                (r == VOREZ_OK ? ok : inUse).fetch_add(1);
            });
        for (auto& t : ts)
            t.join();
        EXPECT_EQ(ok.load(), 1);
        EXPECT_EQ(inUse.load(), 7);
    }
}

} // namespace
