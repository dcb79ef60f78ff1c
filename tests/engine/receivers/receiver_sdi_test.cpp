/*
 * Checks the SDI receiver against the simulated device, from Init through the choice of a
 * reception mode to reading whole frames, and the rate and IO standard helpers that need no
 * device. Init has to succeed before a mode is set or reception is started, and frames appear only
 * as simulated time is advanced. The scaling and IO standard settings are read from the shared ctx
 * at each call, so a test changes them there between calls on the same receiver.
 */
#include "engine/receivers/SdiIoStandard.h"
#include "engine/receivers/SdiReceiver.h"
#include "support/ReceiverFixture.h"

#include <vorez/VzConstants.h>
#include <vorez/VzVidStdInfo.h>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using namespace testsupport;

using SdiReceiverTest = RxReceiverTest;

TEST_F(SdiReceiverTest, InitConfiguresSdiWhenPolarityIsSetOrNotSupported)
{
    // A port without polarity control counts as success: both answers must end with the same SDI
    // configuration and no report.
    for (VzResult polarity : {VOREZ_OK, VOREZ_E_NOT_SUPPORTED}) {
        SCOPED_TRACE(polarity);
        ASSERT_TRUE(UsePort("sdi", "SDI"));
        auto& r = MakeAs<CSdiReceiver>(RX_TYPE_SDI);
        if (polarity != VOREZ_OK)
            vzsim::InjectFailure("VzInpChannel::SetPolarityControl", polarity);
        ASSERT_TRUE(r.Init());
        int value = 0, sub = 0;
        ASSERT_EQ(r.Channel().GetIoConfig(VZ_IOCONFIG_IOSTD, value, sub), VOREZ_OK);
        EXPECT_EQ(value, VZ_IOCONFIG_SDI);
        EXPECT_EQ(sub, 89);
        EXPECT_THAT(ctx.reports, IsEmpty());
        vzsim::ClearFailures();
    }
}

TEST_F(SdiReceiverTest, InitFailures)
{
    ASSERT_TRUE(UsePort("sdi", "SDI"));
    // Any other polarity answer detaches again, without a message.
    auto& r = MakeAs<CSdiReceiver>(RX_TYPE_SDI);
    // Unlike VOREZ_E_NOT_SUPPORTED, this answer makes Init fail.
    vzsim::InjectFailure("VzInpChannel::SetPolarityControl", VOREZ_E_INTERNAL);
    EXPECT_FALSE(r.Init());
    EXPECT_FALSE(r.Channel().IsAttached());
    EXPECT_THAT(ctx.reports, IsEmpty());

    // Uses a new receiver, since the first one has been detached. The message must carry both the
    // format and the sub value that were refused.
    auto& r2 = MakeAs<CSdiReceiver>(RX_TYPE_SDI);
    vzsim::InjectFailure("VzInpChannel::SetIoConfig", VOREZ_E_NOT_SUPPORTED);
    EXPECT_FALSE(r2.Init());
    EXPECT_THAT(ctx.Texts(),
                ElementsAre("Error: failed to set IO configuration as SDI (VOREZ_E_NOT_SUPPORTED ,fmt 47 sub 89)"));
    EXPECT_TRUE(ctx.reports[0].toStatusBar && ctx.reports[0].toLog);
}

TEST_F(SdiReceiverTest, ReceptionModeReportsSuccessAndFailure)
{
    ASSERT_TRUE(UsePort("sdi", "SDI"));
    auto& r = MakeAs<CSdiReceiver>(RX_TYPE_SDI);
    ASSERT_TRUE(r.Init());
    const int mode = VZ_RXMODE_SDI | VZ_RXMODE_SDI_FULL | VZ_RXMODE_SDI_10B;
    EXPECT_TRUE(r.SetReceptionMode(mode, "10-bit full frame"));
    int got = 0;
    r.Channel().GetRxMode(got);
    EXPECT_EQ(got, mode);
    // The same mode was accepted a moment ago, so only the injected failure can cause the error
    // text.
    vzsim::InjectFailure("VzInpChannel::SetRxMode", VOREZ_E_INVALID_MODE);
    EXPECT_FALSE(r.SetReceptionMode(mode, "10-bit full frame"));
    EXPECT_THAT(ctx.Texts(),
                ElementsAre("SDI reception mode set: 10-bit full frame",
                            "Error: failed to set SDI reception mode 10-bit full frame (VOREZ_E_INVALID_MODE)"));
    EXPECT_EQ(ctx.reports[0].level, LOG_INFO);
    EXPECT_EQ(ctx.reports[1].level, LOG_ALARM);
    EXPECT_TRUE(ctx.reports[0].toStatusBar && ctx.reports[1].toStatusBar);
}

TEST_F(SdiReceiverTest, ReadDeliversOneFrameAndPassesATimeOutOn)
{
    ASSERT_TRUE(UsePort("sdi", "SDI"));
    auto& r = MakeAs<CSdiReceiver>(RX_TYPE_SDI);
    ASSERT_TRUE(r.Init());
    const int mode = VZ_RXMODE_SDI | VZ_RXMODE_SDI_FULL | VZ_RXMODE_SDI_10B;
    ASSERT_TRUE(r.SetReceptionMode(mode, "10-bit"));
    ASSERT_TRUE(r.StartReception(false));
    std::vector<std::uint8_t> buffer(12 * 1024 * 1024);

    vzsim::AdvanceMs(100);
    int length = static_cast<int>(buffer.size());
    ASSERT_EQ(r.Read(buffer.data(), length), VOREZ_OK);
    // One read delivers exactly one full frame, although the buffer is far larger than that.
    EXPECT_EQ(length, VzSdiFrameSize(VZ_VIDSTD_625I50, true));

    // With the signal gone and the FIFO emptied after a second, no earlier frame is left to
    // satisfy the read, so it has to time out.
    vzsim::SetSignal(portInfo.serial, portInfo.port, false);
    vzsim::AdvanceMs(1000);
    r.Channel().ClearFifo();
    length = static_cast<int>(buffer.size());
    EXPECT_EQ(r.Read(buffer.data(), length), VOREZ_E_TIMEOUT);
    vzsim::ClearTrace();
    vzsim::InjectFailure("VzInpChannel::ReadFrame", VOREZ_E_BUF_TOO_SMALL);
    length = static_cast<int>(buffer.size());
    EXPECT_EQ(r.Read(buffer.data(), length), VOREZ_E_BUF_TOO_SMALL);
    // A failed read is not repeated: one Read makes one ReadFrame call and passes its code on.
    EXPECT_EQ(Calls("VzInpChannel::ReadFrame").size(), 1u);
    EXPECT_NE(Calls("VzInpChannel::ReadFrame")[0].find("200"), std::string::npos);
    // Neither the time-out nor the small buffer was reported; the only text is from setting the
    // mode.
    EXPECT_THAT(ctx.Texts(), ElementsAre("SDI reception mode set: 10-bit"));
}

TEST_F(SdiReceiverTest, ScaledCaptureIsRefusedWithoutReadingAndSaidOncePerChange)
{
    ASSERT_TRUE(UsePort("sdi", "SDI"));
    auto& r = MakeAs<CSdiReceiver>(RX_TYPE_SDI);
    ASSERT_TRUE(r.Init());
    ASSERT_TRUE(r.StartReception(false));
    vzsim::AdvanceMs(100);
    std::vector<std::uint8_t> buffer(12 * 1024 * 1024);
    vzsim::ClearTrace();
    // One hundred refused reads give a single warning. Going from scaling 1 to 2 does not count as
    // a change, because the capture is refused in both cases.
    for (int scaling : {1, 2}) {
        ctx.sdiScaling = scaling;
        for (int i = 0; i < 50; ++i) {
            int length = static_cast<int>(buffer.size());
            EXPECT_EQ(r.Read(buffer.data(), length), RX_REFUSED);
            // The length is set to 0 on refusal, so a caller cannot take the old capacity for
            // delivered data.
            EXPECT_EQ(length, 0);
        }
    }
    EXPECT_THAT(Calls("VzInpChannel::ReadFrame"), IsEmpty());
    ASSERT_EQ(ctx.reports.size(), 1u);
    EXPECT_EQ(ctx.reports[0].level, LOG_WARN);

    // A successful read ends the refused condition, so the next refusal is reported again and
    // makes the second report.
    ctx.sdiScaling = 0;
    int length = static_cast<int>(buffer.size());
    EXPECT_EQ(r.Read(buffer.data(), length), VOREZ_OK);
    ctx.sdiScaling = 1;
    length = static_cast<int>(buffer.size());
    EXPECT_EQ(r.Read(buffer.data(), length), RX_REFUSED);
    EXPECT_EQ(ctx.reports.size(), 2u);
}

TEST_F(SdiReceiverTest, RateFollowsTheIoStandard)
{
    auto& r = MakeAs<CSdiReceiver>(RX_TYPE_SDI);
    struct Case {
        int ioStandard;
        std::int64_t rate;
    };
    // IO standard 34 has no rate of its own: GetTsRate still returns true but leaves the caller's
    // value alone, so the -5 set below survives. The two largest rates exceed 32 bits.
    for (Case c :
         {Case{47, 270000000}, Case{40, 1485000000}, Case{32, 2970000000LL}, Case{31, 11880000000LL}, Case{34, -5}}) {
        ctx.ioStandard = c.ioStandard;
        std::int64_t rate = -5;
        EXPECT_TRUE(r.GetTsRate(rate));
        EXPECT_EQ(rate, c.rate) << c.ioStandard;
    }
}

TEST(SdiIoStandard, OnlyTheSdiIoStandardsCarryAVideoStandard)
{
    // The same four numbers have a rate in the test above, while 34 is again among those turned
    // down.
    for (int io : {31, 32, 40, 47})
        EXPECT_TRUE(IsSdiIoStandard(io)) << io;
    for (int io : {0, 34, 35, 37, 48})
        EXPECT_FALSE(IsSdiIoStandard(io)) << io;
}

} // namespace
