// test-label: ip
#include "common/FreePort.h"
#include "engine/receivers/IpTsReceiver.h"
#include "engine/receivers/TsReceiver.h"
#include "support/ReceiverFixture.h"

#include <vorez/VzConstants.h>
#include <vorez/VzTsIpPars.h>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using namespace testsupport;

using TsReceiverTest = RxReceiverTest;

using testsupport::FreeUdpPort;

// Runs each kind with and without raw mode, and checks through the channel that Init set both the
// IO standard and the matching receive mode.
TEST_F(TsReceiverTest, InitSetsTheKindsIoStandardAndReceiveMode)
{
    struct Case {
        const char* kind;
        ReceiverType type;
        int ioStandard;
    };
    const Case cases[] = {
        {"asi", RX_TYPE_ASI, VZ_IOCONFIG_ASI},
        {"spi", RX_TYPE_SPI, VZ_IOCONFIG_SPI},
        {"enc", RX_TYPE_ENC, VZ_IOCONFIG_AVENC},
    };
    for (const Case& c : cases) {
        for (bool raw : {false, true}) {
            SCOPED_TRACE(std::string(c.kind) + (raw ? " raw" : ""));
            ASSERT_TRUE(UsePort(c.kind));
            // Has to be set before Init, which is where the receive mode is chosen from it.
            ctx.rawMode = raw;
            CReceiver& r = Make(c.type);
            ASSERT_TRUE(r.Init());
            int value = 0, sub = 0, mode = 0;
            ASSERT_EQ(r.Channel().GetIoConfig(VZ_IOCONFIG_IOSTD, value, sub), VOREZ_OK);
            EXPECT_EQ(value, c.ioStandard);
            ASSERT_EQ(r.Channel().GetRxMode(mode), VOREZ_OK);
            EXPECT_EQ(mode, raw ? VZ_RXMODE_STRAW : VZ_RXMODE_ST188);
            // Init prepares the channel only; reception waits for StartReception.
            EXPECT_FALSE(r.IsReceiving());
            EXPECT_THAT(ctx.reports, IsEmpty());
        }
    }
}

TEST_F(TsReceiverTest, IpInitOnlyAttaches)
{
    ASSERT_TRUE(UsePort("ip"));
    // Raw mode is switched on to show that it has no effect here: the trace below holds the attach
    // call and nothing that sets a mode or an IO standard.
    ctx.rawMode = true;
    CReceiver& r = Make(RX_TYPE_IP);
    vzsim::ClearTrace();
    ASSERT_TRUE(r.Init());
    EXPECT_TRUE(r.Channel().IsAttached());
    EXPECT_THAT(vzsim::TraceOps(), ElementsAre("VzInpChannel::AttachToPort"));
}

TEST_F(TsReceiverTest, AttachToAHeldPortNamesThePortAndDeviceType)
{
    for (const char* kind : {"asi", "ip"}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(UsePort(kind));
        ctx.reports.clear();
        // Makes the port look taken, so that attaching fails with VOREZ_E_IN_USE for both kinds of
        // receiver.
        ASSERT_TRUE(vzsim::HoldPort(portInfo.serial, portInfo.port, true));
        CReceiver& r = Make(std::string(kind) == "ip" ? RX_TYPE_IP : RX_TYPE_ASI);
        EXPECT_FALSE(r.Init());
        ASSERT_EQ(ctx.reports.size(), 1u);
        EXPECT_EQ(ctx.reports[0].text, "Error: failed to attach to port " + std::to_string(portInfo.port) + " of " +
                                           std::to_string(portInfo.typeNumber) + " (VOREZ_E_IN_USE)");
        EXPECT_EQ(ctx.reports[0].level, LOG_ALARM);
        EXPECT_TRUE(ctx.reports[0].toStatusBar && ctx.reports[0].toLog);
        // Releases the port again, so that the hold does not outlast this round.
        vzsim::HoldPort(portInfo.serial, portInfo.port, false);
    }
}

TEST_F(TsReceiverTest, InitStopsAtTheFirstFailedStep)
{
    // The operation named by op is made to fail and must also be the last one traced, so a further
    // device call after the failure breaks the test.
    struct Case {
        const char* kind;
        ReceiverType type;
        const char* op;
        const char* text;
    };
    const Case cases[] = {
        {"asi", RX_TYPE_ASI, "VzInpChannel::SetIoConfig", "Error: failed to set IO standard as ASI (VOREZ_E_INTERNAL)"},
        {"spi", RX_TYPE_SPI, "VzInpChannel::SetIoConfig", "Error: failed to set IO standard as SPI (VOREZ_E_INTERNAL)"},
        {"enc", RX_TYPE_ENC, "VzInpChannel::SetRxMode", "Error: failed to set ENC reception mode (VOREZ_E_INTERNAL)"},
        {"asi", RX_TYPE_ASI, "VzInpChannel::SetRxMode", "Error: failed to set ASI reception mode (VOREZ_E_INTERNAL)"},
    };
    // The expected text names the kind of input, which is why ASI and SPI appear separately for
    // the same failing operation.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(UsePort(c.kind));
        ctx.reports.clear();
        CReceiver& r = Make(c.type);
        vzsim::InjectFailure(c.op, VOREZ_E_INTERNAL);
        vzsim::ClearTrace();
        EXPECT_FALSE(r.Init());
        ASSERT_EQ(ctx.reports.size(), 1u);
        EXPECT_EQ(ctx.reports[0].text, c.text);
        EXPECT_TRUE(ctx.reports[0].toStatusBar);
        EXPECT_EQ(vzsim::TraceOps().back(), c.op);
        vzsim::ClearFailures();
    }
}

TEST_F(TsReceiverTest, ReadsWholeMultiplesOf204x188OnceThatMuchIsWaiting)
{
    ASSERT_TRUE(UsePort("asi"));
    CReceiver& r = Make(RX_TYPE_ASI);
    ASSERT_TRUE(r.Init());
    ASSERT_TRUE(r.StartReception(false));
    std::vector<std::uint8_t> buffer(12 * 1024 * 1024);

    // Below the threshold nothing is read, and debug2 says why.
    ctx.debug2 = true;
    int load = FillFifo(1000);
    // Makes sure the load really is below one read unit of 204 * 188 = 38352 bytes; otherwise the
    // empty read below would prove nothing.
    ASSERT_LT(load, CTsReceiver::kReadUnit);
    int length = static_cast<int>(buffer.size());
    vzsim::ClearTrace();
    // Too little data is no error: the result is VOREZ_OK with length 0, and the device is not
    // asked to read.
    EXPECT_EQ(r.Read(buffer.data(), length), VOREZ_OK);
    EXPECT_EQ(length, 0);
    EXPECT_THAT(Calls("VzInpChannel::Read"), IsEmpty());
    EXPECT_THAT(ctx.Texts(),
                ElementsAre("Not enough data to read (Load: " + std::to_string(load) + " / Minimum: 38352)"));
    ctx.debug2 = false;

    load = FillFifo(100000);
    ASSERT_GE(load, 100000);
    // Together with the lower bound this fixes the result at two units. A load of 100000 holds
    // 100000 / 38352 = 2 whole units, or 76704 bytes, and a third would need 115056.
    ASSERT_LT(load, 3 * CTsReceiver::kReadUnit);
    length = static_cast<int>(buffer.size());
    EXPECT_EQ(r.Read(buffer.data(), length), VOREZ_OK);
    EXPECT_EQ(length, 76704);
    // 0x47 is the sync byte that opens each 188-byte transport stream packet, so finding it at 0
    // and 188 shows that the data starts on a packet boundary.
    EXPECT_EQ(buffer[0], 0x47);
    EXPECT_EQ(buffer[188], 0x47);

    // A capacity below one unit reads nothing; a larger one is cut to whole units.
    load = FillFifo(3 * CTsReceiver::kReadUnit);
    // The capacity 38351 gives 0 units and length 0, while 43352 gives one unit and length 38352.
    for (int capacity : {CTsReceiver::kReadUnit - 1, CTsReceiver::kReadUnit + 5000}) {
        length = capacity;
        EXPECT_EQ(r.Read(buffer.data(), length), VOREZ_OK);
        EXPECT_EQ(length, capacity / CTsReceiver::kReadUnit * CTsReceiver::kReadUnit) << capacity;
    }
    // Still only the debug2 message from the start; short capacities are not reported.
    EXPECT_EQ(ctx.reports.size(), 1u);
}

TEST_F(TsReceiverTest, ReadFailuresAreReportedOncePerChangeOfCondition)
{
    ASSERT_TRUE(UsePort("asi"));
    CReceiver& r = Make(RX_TYPE_ASI);
    ASSERT_TRUE(r.Init());
    ASSERT_TRUE(r.StartReception(false));
    std::vector<std::uint8_t> buffer(4 * CTsReceiver::kReadUnit);
    // Two units are waiting, so reads get past the load check as soon as the load can be obtained.
    FillFifo(2 * CTsReceiver::kReadUnit);

    // Three failed load queries in a row give one report, and Read answers VOREZ_OK with length 0
    // as if nothing were waiting.
    vzsim::InjectFailure("VzInpChannel::GetFifoLoad", VOREZ_E_INTERNAL, 3);
    for (int i = 0; i < 3; ++i) {
        int length = static_cast<int>(buffer.size());
        EXPECT_EQ(r.Read(buffer.data(), length), VOREZ_OK);
        EXPECT_EQ(length, 0);
    }
    // A failing Read call is treated differently: its code goes to the caller, though the length
    // is 0 here as well. Two failures again give one report.
    vzsim::InjectFailure("VzInpChannel::Read", VOREZ_E_TIMEOUT, 2);
    for (int i = 0; i < 2; ++i) {
        int length = static_cast<int>(buffer.size());
        EXPECT_EQ(r.Read(buffer.data(), length), VOREZ_E_TIMEOUT);
        EXPECT_EQ(length, 0);
    }
    // Both failures are used up, so this read succeeds, and it adds no text of its own.
    int length = static_cast<int>(buffer.size());
    EXPECT_EQ(r.Read(buffer.data(), length), VOREZ_OK);
    EXPECT_GT(length, 0);
    EXPECT_THAT(ctx.Texts(), ElementsAre("Error: failed to get FIFO load (VOREZ_E_INTERNAL)",
                                         "Error: failed to Read (VOREZ_E_TIMEOUT)"));
    // A failed load query is logged as information and a failed read as an alarm; neither goes to
    // the status bar.
    EXPECT_EQ(ctx.reports[0].level, LOG_INFO);
    EXPECT_EQ(ctx.reports[1].level, LOG_ALARM);
    EXPECT_FALSE(ctx.reports[0].toStatusBar || ctx.reports[1].toStatusBar);
}

TEST_F(TsReceiverTest, DrainFifoEmptiesANearlyFullFifoAndOtherwiseReadsWhatIsWaiting)
{
    ASSERT_TRUE(UsePort("asi"));
    CReceiver& r = Make(RX_TYPE_ASI);
    ASSERT_TRUE(r.Init());
    // With 18800 bytes the limit of nine tenths lies at 16920. Half full is 9400, well below it,
    // and the second fill asks for 16921, just above.
    const int maxSize = 188 * 100;
    ASSERT_TRUE(vzsim::SetMaxFifoSize(portInfo.serial, portInfo.port, maxSize));
    ASSERT_TRUE(r.StartReception(false));

    int load = FillFifo(maxSize / 2);
    ASSERT_LE(load, maxSize * 9 / 10);
    vzsim::ClearTrace();
    r.DrainFifo();
    // Below the limit the waiting bytes are taken out by one read of exactly the current load, and
    // the FIFO is not cleared.
    EXPECT_THAT(Calls("VzInpChannel::Read"), ElementsAre("VzInpChannel::Read(" + std::to_string(load) + ")"));
    EXPECT_THAT(Calls("VzInpChannel::ClearFifo"), IsEmpty());

    load = FillFifo(maxSize * 9 / 10 + 1);
    ASSERT_GT(load, maxSize * 9 / 10);
    vzsim::ClearTrace();
    // Above the limit the content is thrown away with a single ClearFifo and never read.
    r.DrainFifo();
    EXPECT_THAT(Calls("VzInpChannel::Read"), IsEmpty());
    EXPECT_EQ(Calls("VzInpChannel::ClearFifo").size(), 1u);
    r.Channel().GetFifoLoad(load);
    EXPECT_EQ(load, 0);
}

TEST_F(TsReceiverTest, TsRateIsTheDevicesRateWidened)
{
    ASSERT_TRUE(UsePort("asi"));
    CReceiver& r = Make(RX_TYPE_ASI);
    ASSERT_TRUE(r.Init());
    // Close to the top of a signed 32-bit integer, 2147483647, so the value must arrive unchanged
    // in the 64-bit result.
    ASSERT_TRUE(vzsim::SetRate(portInfo.serial, portInfo.port, 2000000000));
    ASSERT_TRUE(r.StartReception(false));
    vzsim::AdvanceMs(100);
    std::int64_t rate = 0;
    ASSERT_TRUE(r.GetTsRate(rate));
    EXPECT_EQ(rate, 2000000000);
}

// The result code leaves through the second parameter, so the caller can tell why the parameters
// were refused and not just that they were.
TEST_F(TsReceiverTest, IpParametersPassTheResultCodeOut)
{
    ASSERT_TRUE(UsePort("ip"));
    auto& r = MakeAs<CIpTsReceiver>(RX_TYPE_IP);
    ASSERT_TRUE(r.Init());

    VzTsIpPars bad; // port 0
    bad.ip[0] = 127;
    bad.ip[3] = 1;
    // Starts as success, so the error code must have been written by the call.
    VzResult code = VOREZ_OK;
    EXPECT_FALSE(r.SetIpParameters(bad, code));
    EXPECT_EQ(code, VOREZ_E_INVALID_PORT);
    EXPECT_THAT(ctx.Texts(), ElementsAre("Error: failed to set IP parameters (VOREZ_E_INVALID_PORT)"));
    EXPECT_TRUE(ctx.reports[0].toStatusBar);

    // Differs from the refused record only in its port, which makes port 0 the one cause of the
    // failure above.
    VzTsIpPars good = bad;
    good.port = FreeUdpPort();
    ASSERT_NE(good.port, 0);
    // Starts as an error this time, so that success has to overwrite it.
    code = VOREZ_E_INTERNAL;
    EXPECT_TRUE(r.SetIpParameters(good, code));
    EXPECT_EQ(code, VOREZ_OK);
    // Setting valid parameters adds no report; the one counted is the earlier failure.
    EXPECT_EQ(ctx.reports.size(), 1u);
}

} // namespace
