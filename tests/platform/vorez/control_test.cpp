// The test controls: failure injection by operation and count, the call
// trace with arguments, and reads that wait only under real time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vorez/VzSim.h>
#include <vorez/vorez.h>

#include <vector>

namespace {

using ::testing::ElementsAre;

constexpr std::int64_t kAsi = 4702145000;

// Sets no clock mode, so a test begins in real time and chooses fast mode or the manual clock
// where it needs it. The tests create their own devices and channels.
class VzSimControl : public ::testing::Test {
protected:
    void SetUp() override { vzsim::Reset(); }
    void TearDown() override { vzsim::Reset(); }
};

TEST_F(VzSimControl, InjectedFailuresHitTheNamedCallsOnly)
{
    VzDevice dev;
    ASSERT_EQ(dev.AttachToSerial(kAsi), VOREZ_OK);
    VzInpChannel ch;
    ASSERT_EQ(ch.AttachToPort(dev, 1), VOREZ_OK);
    // Skip one call, then fail twice, on port 1 only.
    vzsim::InjectFailure("VzInpChannel::SetRxMode", VOREZ_E_NOT_SUPPORTED, 2, 1, kAsi, 1);
    // This is the call the injection skips. The next two on this port fail and the fourth
    // succeeds.
    EXPECT_EQ(ch.SetRxMode(VZ_RXMODE_ST188), VOREZ_OK);
    EXPECT_EQ(ch.SetRxMode(VZ_RXMODE_STRAW), VOREZ_E_NOT_SUPPORTED);
    int mode = 0;
    ASSERT_EQ(ch.GetRxMode(mode), VOREZ_OK);
    EXPECT_EQ(mode, VZ_RXMODE_ST188) << "a failed call changes nothing";
    VzInpChannel other;
    ASSERT_EQ(other.AttachToPort(dev, 3), VOREZ_OK);
    // The call comes while one failure is still pending for port 1, so it shows that the port
    // filter holds.
    EXPECT_EQ(other.SetRxMode(VZ_RXMODE_ST188), VOREZ_OK) << "another port is not hit";
    EXPECT_EQ(ch.SetRxMode(VZ_RXMODE_STRAW), VOREZ_E_NOT_SUPPORTED);
    EXPECT_EQ(ch.SetRxMode(VZ_RXMODE_STRAW), VOREZ_OK) << "the count is used up";

    // For ever, on any device, until cleared; global operations too.
    vzsim::InjectFailure("VzDevice::AttachToSerial", VOREZ_E_ATTACHED, -1);
    // Without a count the failure strikes once: the first scan below fails and the second works. A
    // free function is named without a class.
    vzsim::InjectFailure("VzScanHwFuncs", VOREZ_E_INTERNAL);
    // A count of -1 is not used up by calls; without a serial it applies to any device.
    for (int i = 0; i < 3; ++i) {
        VzDevice d;
        EXPECT_EQ(d.AttachToSerial(kAsi), VOREZ_E_ATTACHED);
        EXPECT_FALSE(d.IsAttached());
    }
    VzHwFuncDesc descs[100];
    int n = 0;
    EXPECT_EQ(VzScanHwFuncs(descs, 100, n), VOREZ_E_INTERNAL);
    EXPECT_EQ(VzScanHwFuncs(descs, 100, n), VOREZ_OK);
    vzsim::ClearFailures();
    VzDevice d;
    // Succeeds although dev is still attached to the same serial, so the error seen above came
    // from the injection alone.
    EXPECT_EQ(d.AttachToSerial(kAsi), VOREZ_OK);

    // Reads can be made to fail as well.
    vzsim::SetFastMode(true);
    // Reception has to run, and in fast mode, so that the second Read below finds data at once
    // after the injected time-out.
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    vzsim::InjectFailure("VzInpChannel::Read", VOREZ_E_TIMEOUT);
    std::vector<std::uint8_t> buf(1000);
    EXPECT_EQ(ch.Read(buf.data(), 1000), VOREZ_E_TIMEOUT);
    EXPECT_EQ(ch.Read(buf.data(), 1000), VOREZ_OK);
}

TEST_F(VzSimControl, TraceRecordsCallsArgumentsAndResults)
{
    VzDevice dev;
    ASSERT_EQ(dev.AttachToSerial(kAsi), VOREZ_OK);
    VzInpChannel ch;
    ASSERT_EQ(ch.AttachToPort(dev, 1), VOREZ_OK);
    // Drops the attach calls, so the indices below start at SetIoConfig.
    vzsim::ClearTrace();
    // The results of these calls are not checked here, since the trace is expected to hold them,
    // errors included.
    ch.SetIoConfig(VZ_IOCONFIG_IOSTD, VZ_IOCONFIG_ASI, -1, -1, -1);
    ch.SetRxMode(42);
    ch.ClearFlags(-1);
    int load = 0;
    ch.GetFifoLoad(load); // not traced unless reads are
    EXPECT_THAT(vzsim::TraceOps(),
                ElementsAre("VzInpChannel::SetIoConfig", "VzInpChannel::SetRxMode", "VzInpChannel::ClearFlags"));
    const auto t = vzsim::Trace();
    ASSERT_EQ(t.size(), 3u);
    // Arguments are traced as plain numbers, not as constant names: VZ_IOCONFIG_IOSTD shows as 1
    // and VZ_IOCONFIG_ASI as 34.
    EXPECT_EQ(t[0].args, "1, 34, -1, -1, -1");
    EXPECT_EQ(t[0].result, VOREZ_OK);
    EXPECT_EQ(t[0].serial, kAsi);
    EXPECT_EQ(t[0].port, 1);
    EXPECT_EQ(t[1].args, "42");
    EXPECT_EQ(t[1].result, VOREZ_E_INVALID_MODE);
    EXPECT_EQ(t[2].args, "-1");

    vzsim::SetTraceReads(true);
    vzsim::ClearTrace();
    ch.GetFifoLoad(load);
    std::vector<std::uint8_t> buf(10);
    // Reception was not started on this channel, so the read ends in a time-out; the trace must
    // record that result too.
    ch.Read(buf.data(), 10);
    EXPECT_THAT(vzsim::TraceOps(), ElementsAre("VzInpChannel::GetFifoLoad", "VzInpChannel::Read"));
    EXPECT_EQ(vzsim::Trace()[1].result, VOREZ_E_TIMEOUT);
}

TEST_F(VzSimControl, ManualClockNeverWaitsAndRealTimeReadWaitsForData)
{
    VzDevice dev;
    ASSERT_EQ(dev.AttachToSerial(kAsi), VOREZ_OK);
    VzInpChannel ch;
    ASSERT_EQ(ch.AttachToPort(dev, 1), VOREZ_OK);
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    // Real time: 38 Mbit/s gives 188 * 100 bytes in about 4 ms; Read waits for them.
    std::vector<std::uint8_t> buf(188 * 100);
    EXPECT_EQ(ch.Read(buf.data(), static_cast<int>(buf.size())), VOREZ_OK);
    EXPECT_EQ(buf[0], 0x47);

    vzsim::UseManualClock(true);
    // Discards what arrived in real time. The clock now stands still, so nothing new comes in and
    // the next Read cannot be filled.
    ASSERT_EQ(ch.ClearFifo(), VOREZ_OK);
    EXPECT_EQ(ch.Read(buf.data(), static_cast<int>(buf.size())), VOREZ_E_TIMEOUT);
    const auto before = vzsim::Now();
    vzsim::AdvanceMs(10);
    EXPECT_EQ((vzsim::Now() - before).count(), 10'000'000);
    // 10 ms at 38 Mbit/s bring 47500 bytes, more than the 18800 requested.
    EXPECT_EQ(ch.Read(buf.data(), static_cast<int>(buf.size())), VOREZ_OK);

    // A frame read under the manual clock gives the time-out at once.
    VzDevice sdiDev;
    VzInpChannel sdi;
    ASSERT_EQ(sdiDev.AttachToSerial(4702154000), VOREZ_OK);
    ASSERT_EQ(sdi.AttachToPort(sdiDev, 1), VOREZ_OK);
    ASSERT_EQ(sdi.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    // 2097152 bytes, more than the 1350000 of the frame expected.
    std::vector<std::uint8_t> frame(2 << 20);
    int size = static_cast<int>(frame.size());
    EXPECT_EQ(sdi.ReadFrame(frame.data(), size, 200), VOREZ_E_TIMEOUT);
    vzsim::AdvanceMs(40); // one 625-line frame
    // Set again because ReadFrame also writes to size.
    size = static_cast<int>(frame.size());
    EXPECT_EQ(sdi.ReadFrame(frame.data(), size, 200), VOREZ_OK);
    EXPECT_EQ(size, 625 * 1728 * 5 / 4);
}

} // namespace
