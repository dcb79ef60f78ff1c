// The FIFO of a port under a test-driven clock: filling at the port's rate,
// reading in order, overflow and its latch, clear and reset.
#include <gtest/gtest.h>

#include <vorez/VzSim.h>
#include <vorez/VzVerify.h>
#include <vorez/vorez.h>

#include <vector>

namespace {

// This serial number reaches the same simulated device from two sides: dev attaches to it, and the
// vzsim calls take it with port 1 to set up or inspect the port that ch reads.
constexpr std::int64_t kAsi = 4702145000;

// Gives each test a port that is configured but still idle, under a clock that the test moves with
// AdvanceMs, so loads can be compared exactly. When an ASSERT_ in SetUp fails, gtest skips the
// test body.
class VzSimFifo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The simulator is driven through free functions rather than an object of the fixture, so
        // its state would outlive a test; hence the reset here and again in TearDown.
        vzsim::Reset();
        vzsim::UseManualClock(true);
        ASSERT_EQ(dev.AttachToSerial(kAsi), VOREZ_OK);
        ASSERT_EQ(ch.AttachToPort(dev, 1), VOREZ_OK);
        // 188 * 8 * 1000 is 1,504,000 bits per second, one 188-byte packet each millisecond. The
        // expected loads below are therefore the milliseconds spent receiving times 188.
        ASSERT_TRUE(vzsim::SetRate(kAsi, 1, 188 * 8 * 1000)); // 1000 packets per second
        ASSERT_TRUE(vzsim::SetMaxFifoSize(kAsi, 1, 188 * 100));
        ASSERT_EQ(ch.SetIoConfig(VZ_IOCONFIG_IOSTD, VZ_IOCONFIG_ASI, -1), VOREZ_OK);
        ASSERT_EQ(ch.SetRxMode(VZ_RXMODE_ST188), VOREZ_OK);
    }
    void TearDown() override { vzsim::Reset(); }

    // Uses EXPECT_ because the ASSERT_ macros return without a value and so cannot stand in a
    // function that returns one.
    int Load()
    {
        int load = -1;
        EXPECT_EQ(ch.GetFifoLoad(load), VOREZ_OK);
        return load;
    }
    // Drains the FIFO by asking for exactly the current load; under the manual clock that figure
    // still holds when Read runs. An empty FIFO skips the Read, since an empty vector may hand out
    // a null pointer, which Read refuses.
    std::vector<std::uint8_t> ReadAll()
    {
        std::vector<std::uint8_t> out(static_cast<size_t>(Load()));
        if (!out.empty()) {
            EXPECT_EQ(ch.Read(out.data(), static_cast<int>(out.size())), VOREZ_OK);
        }
        return out;
    }

    // Members are destroyed in reverse order, so declaring dev before ch lets the channel go
    // before the device it was attached through.
    VzDevice dev;
    VzInpChannel ch;
};

TEST_F(VzSimFifo, FillsAtThePortRateOnlyWhileReceiving)
{
    vzsim::AdvanceMs(50);
    EXPECT_EQ(Load(), 0) << "idle port produced data";
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    vzsim::AdvanceMs(10);
    EXPECT_EQ(Load(), 10 * 188);
    // Loads add up while nobody reads: 10 packets from the first step and 25 from this one make
    // 35.
    vzsim::AdvanceMs(25);
    EXPECT_EQ(Load(), 35 * 188);
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_IDLE), VOREZ_OK);
    vzsim::AdvanceMs(100);
    EXPECT_EQ(Load(), 35 * 188) << "data kept after stop, nothing added";
    int max = 0;
    EXPECT_EQ(ch.GetMaxFifoSize(max), VOREZ_OK);
    EXPECT_EQ(max, 188 * 100);
}

TEST_F(VzSimFifo, ReadsDeliverTheStreamInOrderAcrossManyReads)
{
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    std::vector<std::uint8_t> all;
    // Each round adds 7 packets (1316 bytes) and takes about a third of the load: 439 of 1316
    // bytes first, then 732 of 2193. The load levels off below 3948 bytes, far under the 18,800
    // the FIFO holds, so nothing may be dropped.
    for (int i = 0; i < 40; ++i) {
        vzsim::AdvanceMs(7);
        // Odd read sizes cut packets; the stream must still join up.
        int load = Load();
        // The + 1 keeps the size above zero, and a third of the load plus one byte stays within
        // what is waiting, so the Read cannot time out.
        std::vector<std::uint8_t> part(static_cast<size_t>(load / 3 + 1));
        ASSERT_EQ(ch.Read(part.data(), static_cast<int>(part.size())), VOREZ_OK);
        all.insert(all.end(), part.begin(), part.end());
    }
    auto rest = ReadAll();
    all.insert(all.end(), rest.begin(), rest.end());
    // Cuts a partial packet off the end before verification. With the full 280 packets delivered
    // it removes nothing.
    all.resize(all.size() / 188 * 188);
    const auto r = vzsim::VerifyBuffer(all.data(), all.size());
    EXPECT_TRUE(r.intact) << vzsim::FormatReport(r);
    EXPECT_EQ(r.firstSequence, 2) << "the stream starts with packet 0 (PAT, PMT, then sequence 2)";
    vzsim::PortCounters c;
    ASSERT_TRUE(vzsim::Counters(kAsi, 1, c));
    EXPECT_EQ(c.dropped, 0);
    // The counters are in bytes: 40 rounds of 7 ms give 280 packets. Dropped and produced together
    // show that the intact stream is also the whole one.
    EXPECT_EQ(c.produced, 280 * 188);
}

TEST_F(VzSimFifo, OverflowWhenNobodyReadsLosesTheNewestDataAndLatches)
{
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    vzsim::AdvanceMs(150); // 150 packets into room for 100
    EXPECT_EQ(Load(), 100 * 188);
    int status = 0, latched = 0;
    ASSERT_EQ(ch.GetFlags(status, latched), VOREZ_OK);
    EXPECT_TRUE(status & VZ_RX_FLAG_FIFO_OVF);
    EXPECT_TRUE(latched & VZ_RX_FLAG_FIFO_OVF);

    // Emptying the FIFO makes the room that ends the overflow status. The clock stands still
    // meanwhile, so no new packet can affect the flags read next.
    auto first = ReadAll();
    ASSERT_EQ(ch.GetFlags(status, latched), VOREZ_OK);
    EXPECT_FALSE(status & VZ_RX_FLAG_FIFO_OVF) << "status clears once there is room";
    EXPECT_TRUE(latched & VZ_RX_FLAG_FIFO_OVF) << "the latch stays until cleared";
    ASSERT_EQ(ch.ClearFlags(latched), VOREZ_OK);
    ASSERT_EQ(ch.GetFlags(status, latched), VOREZ_OK);
    EXPECT_EQ(latched, 0);

    // What was kept is intact; the next data shows the loss as a gap.
    auto r1 = vzsim::VerifyBuffer(first.data(), first.size());
    EXPECT_TRUE(r1.intact) << vzsim::FormatReport(r1);
    // Adds 20 packets produced after the loss. The joined buffer then has 100 old and 20 new
    // packets, with the 50 lost ones missing between them as a single gap.
    vzsim::AdvanceMs(20);
    auto second = ReadAll();
    std::vector<std::uint8_t> joined = first;
    joined.insert(joined.end(), second.begin(), second.end());
    auto r2 = vzsim::VerifyBuffer(joined.data(), joined.size());
    EXPECT_FALSE(r2.intact);
    EXPECT_EQ(r2.gaps, 1);
    vzsim::PortCounters c;
    ASSERT_TRUE(vzsim::Counters(kAsi, 1, c));
    EXPECT_EQ(c.dropped, 50 * 188);
}

TEST_F(VzSimFifo, ClearAndResetsEmptyTheFifoAndFullResetAlsoStops)
{
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    vzsim::AdvanceMs(20);
    ASSERT_EQ(ch.ClearFifo(), VOREZ_OK);
    EXPECT_EQ(Load(), 0);
    // Refills the FIFO so that the channel reset, too, has data to remove; this relies on
    // ClearFifo leaving the port receiving.
    vzsim::AdvanceMs(20);
    ASSERT_EQ(ch.Reset(VZ_RST_CHANNEL), VOREZ_OK);
    EXPECT_EQ(Load(), 0);
    int ctrl = -1;
    ASSERT_EQ(ch.GetRxControl(ctrl), VOREZ_OK);
    EXPECT_EQ(ctrl, VZ_RXCTRL_RCV) << "a FIFO reset keeps receiving";

    vzsim::AdvanceMs(150); // overflow, then a full reset
    ASSERT_EQ(ch.Reset(VZ_RST_FULL), VOREZ_OK);
    int status = 0, latched = 0, mode = 0, std = 0, sub = 0;
    ASSERT_EQ(ch.GetFlags(status, latched), VOREZ_OK);
    // Both words are zero only if the full reset cleared the latch as well, which the overflow
    // just before had set.
    EXPECT_EQ(status | latched, 0);
    ASSERT_EQ(ch.GetRxControl(ctrl), VOREZ_OK);
    EXPECT_EQ(ctrl, VZ_RXCTRL_IDLE);
    // Lets time pass after the reset: a port still receiving would show 20 packets here.
    vzsim::AdvanceMs(20);
    EXPECT_EQ(Load(), 0);
    // Configuration survives a full reset.
    ASSERT_EQ(ch.GetRxMode(mode), VOREZ_OK);
    EXPECT_EQ(mode, VZ_RXMODE_ST188);
    ASSERT_EQ(ch.GetIoConfig(VZ_IOCONFIG_IOSTD, std, sub), VOREZ_OK);
    EXPECT_EQ(std, VZ_IOCONFIG_ASI);
}

TEST_F(VzSimFifo, ReadOfMoreThanWaitingTimesOutAndTakesNothing)
{
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    vzsim::AdvanceMs(10);
    // Asks for 11 packets with 10 waiting. The request would fit the FIFO, so the answer is a
    // timeout, and the unchanged load shows that no partial read took place.
    std::vector<std::uint8_t> buf(188 * 11);
    EXPECT_EQ(ch.Read(buf.data(), static_cast<int>(buf.size())), VOREZ_E_TIMEOUT);
    EXPECT_EQ(Load(), 188 * 10);
    EXPECT_EQ(ch.Read(buf.data(), -1), VOREZ_E_INVALID_ARG);
    // One byte above the capacity of 18,800 can never be waiting at once, so outside fast mode it
    // is refused as an argument instead of timing out.
    std::vector<std::uint8_t> huge(188 * 100 + 1);
    EXPECT_EQ(ch.Read(huge.data(), static_cast<int>(huge.size())), VOREZ_E_INVALID_ARG) << "more than the FIFO holds";
    EXPECT_EQ(ch.Read(nullptr, 10), VOREZ_E_INVALID_ARG);
}

TEST_F(VzSimFifo, FastModeDeliversAsFastAsItIsReadWithoutLoss)
{
    // In fast mode data comes with demand and not with the clock, which is why this test never
    // calls AdvanceMs.
    vzsim::SetFastMode(true);
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    EXPECT_EQ(Load(), 188 * 100) << "the FIFO reads full at once";
    // A read larger than the whole FIFO is served too.
    std::vector<std::uint8_t> buf(188 * 1000);
    ASSERT_EQ(ch.Read(buf.data(), static_cast<int>(buf.size())), VOREZ_OK);
    std::vector<std::uint8_t> more(188 * 77);
    ASSERT_EQ(ch.Read(more.data(), static_cast<int>(more.size())), VOREZ_OK);
    buf.insert(buf.end(), more.begin(), more.end());
    const auto r = vzsim::VerifyBuffer(buf.data(), buf.size());
    EXPECT_TRUE(r.intact) << vzsim::FormatReport(r);
    // 1000 packets from the first read and 77 from the second; an intact result needs the second
    // to continue where the first ended.
    EXPECT_EQ(r.units, 1077);
    int status = 0, latched = 0;
    ASSERT_EQ(ch.GetFlags(status, latched), VOREZ_OK);
    EXPECT_EQ(latched, 0);
}

TEST_F(VzSimFifo, NoSignalMeansNoDataAndNoLock)
{
    ASSERT_TRUE(vzsim::SetSignal(kAsi, 1, false));
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    vzsim::AdvanceMs(50);
    EXPECT_EQ(Load(), 0);
    // The -1 start values tell a result of 0, such as the rate without signal, from a variable the
    // call never wrote.
    int pck = -1, clk = -1, lock = -1, res = -1, rate = -1;
    ASSERT_EQ(ch.GetStatus(pck, clk, lock, res), VOREZ_OK);
    EXPECT_EQ(lock, VZ_STATUS_NOLOCK);
    EXPECT_EQ(pck, VZ_PCKSIZE_INV);
    ASSERT_EQ(ch.GetTsRateBps(rate), VOREZ_OK);
    EXPECT_EQ(rate, 0);
    ASSERT_TRUE(vzsim::SetSignal(kAsi, 1, true));
    vzsim::AdvanceMs(5);
    // Only the 5 ms since the signal came back count; the 50 ms without it are not made up.
    EXPECT_EQ(Load(), 5 * 188);
    ASSERT_EQ(ch.GetStatus(pck, clk, lock, res), VOREZ_OK);
    EXPECT_EQ(lock, VZ_STATUS_LOCK);
    EXPECT_EQ(pck, VZ_PCKSIZE_188);
    ASSERT_EQ(ch.GetTsRateBps(rate), VOREZ_OK);
    EXPECT_EQ(rate, 188 * 8 * 1000);
}

TEST_F(VzSimFifo, SignalLostInFastModeLeavesNothingToRead)
{
    constexpr std::int64_t kSdi = 4702154000;
    vzsim::SetFastMode(true);
    VzInpChannel sdi;
    VzDevice sdiDev;
    ASSERT_EQ(sdiDev.AttachToSerial(kSdi), VOREZ_OK);
    ASSERT_EQ(sdi.AttachToPort(sdiDev, 1), VOREZ_OK);
    int value = 0, sub = 0;
    // Configures the port with whatever standard is detected on it, so the test doesn't depend on
    // a particular one.
    ASSERT_EQ(sdi.DetectIoStd(value, sub), VOREZ_OK);
    ASSERT_EQ(sdi.SetIoConfig(VZ_IOCONFIG_IOSTD, value, sub), VOREZ_OK);
    ASSERT_EQ(sdi.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    int load = 0;
    ASSERT_EQ(sdi.GetFifoLoad(load), VOREZ_OK);
    ASSERT_GT(load, 0);
    // No video on the wire: no generator, so nothing may be waiting.
    ASSERT_TRUE(vzsim::SetVideoStandard(kSdi, 1, 0));
    ASSERT_EQ(sdi.GetFifoLoad(load), VOREZ_OK);
    EXPECT_EQ(load, 0);
    std::vector<std::uint8_t> buf(4096, 0xAB);
    // Fast mode otherwise serves even reads beyond the FIFO size, so the timeout shows that the
    // data source itself is gone.
    EXPECT_EQ(sdi.Read(buf.data(), static_cast<int>(buf.size())), VOREZ_E_TIMEOUT);
}

} // namespace
