/*
 * Exercises the receivers through their common base against simulated ports, and judges them by
 * return values, receive state, the traced channel calls and the reports collected in the shared
 * context. A reception test picks a port with UsePort, builds a receiver with Make, attaches it
 * with Init and only then starts it. Failures are injected by call name, and reports or traces are
 * cleared just before the step under test so that set-up leaves nothing in the result. The last
 * test stands apart and checks the context that feeds receivers from the application object and
 * the settings.
 */
#include "core/KelvraApp.h"
#include "support/AppReceiverContext.h"
#include "engine/receivers/AsiTsReceiver.h"
#include "engine/settings/SettingsStore.h"
#include "engine/receivers/DabReceiver.h"
#include "engine/receivers/EncTsReceiver.h"
#include "engine/receivers/IpTsReceiver.h"
#include "engine/receivers/IqReceiver.h"
#include "engine/receivers/RfTsReceiver.h"
#include "engine/receivers/SdiReceiver.h"
#include "engine/receivers/SpiTsReceiver.h"
#include "support/ReceiverFixture.h"

#include <vorez/VzConstants.h>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using namespace testsupport;

using ReceiverTest = RxReceiverTest;

// A null pointer gives false. Each instantiation is a plain function, so its address can stand in
// a case table.
template <typename T>
bool Is(CReceiver* r)
{
    return dynamic_cast<T*>(r) != nullptr;
}

// Creation alone must not touch the port: the new receiver is neither attached nor receiving, and
// nothing is reported.
TEST_F(ReceiverTest, FactoryBuildsEachKindUnattachedAndIdle)
{
    struct Case {
        int type;
        const char* name;
        bool (*isExpected)(CReceiver*);
    };
    const Case cases[] = {
        {RX_TYPE_ASI, "ASI", Is<CAsiTsReceiver>}, {RX_TYPE_IP, "IP", Is<CIpTsReceiver>},
        {RX_TYPE_RF, "RF", Is<CRfTsReceiver>},    {RX_TYPE_SDI, "SDI", Is<CSdiReceiver>},
        {RX_TYPE_IQ, "IQ", Is<CIqReceiver>},      {RX_TYPE_DAB, "DAB", Is<CDabReceiver>},
        {RX_TYPE_SPI, "SPI", Is<CSpiTsReceiver>}, {RX_TYPE_ENC, "ENC", Is<CEncTsReceiver>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The factory returns an owning raw pointer, so the caller has to take it over at once.
        std::unique_ptr<CReceiver> r(CReceiver::CreateByType(c.type, ctx));
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(c.isExpected(r.get()));
        EXPECT_EQ(r->GetName(), c.name);
        EXPECT_EQ(r->GetType(), c.type);
        EXPECT_FALSE(r->IsReceiving());
        EXPECT_FALSE(r->Channel().IsAttached());
    }
    // The RF receiver is a transport-stream and a demodulating receiver at once.
    std::unique_ptr<CReceiver> rf(CReceiver::CreateByType(RX_TYPE_RF, ctx));
    EXPECT_TRUE(Is<CTsReceiver>(rf.get()) && Is<CDemodReceiver>(rf.get()));
    EXPECT_THAT(ctx.reports, IsEmpty());
}

TEST_F(ReceiverTest, FactoryRefusesAnUnknownTypeWithALogAlarm)
{
    for (int type : {8, -1, 1000}) {
        // Cleared on each pass, so that the count of one below belongs to this type alone.
        ctx.reports.clear();
        EXPECT_EQ(CReceiver::CreateByType(type, ctx), nullptr);
        ASSERT_EQ(ctx.reports.size(), 1u);
        EXPECT_EQ(ctx.reports[0].text, "Trying to create a receiver of invalid type " + std::to_string(type));
        EXPECT_EQ(ctx.reports[0].level, LOG_ALARM);
        EXPECT_FALSE(ctx.reports[0].toStatusBar);
        EXPECT_TRUE(ctx.reports[0].toLog);
    }
}

// Init is left out on purpose, so the channel was never attached. The start is refused before
// anything reaches the log or the status bar.
TEST_F(ReceiverTest, StartWithoutAnAttachedChannelFailsQuietly)
{
    ASSERT_TRUE(UsePort("asi"));
    CReceiver& r = Make(RX_TYPE_ASI);
    EXPECT_FALSE(r.StartReception(false));
    EXPECT_FALSE(r.IsReceiving());
    EXPECT_THAT(ctx.reports, IsEmpty());
}

TEST_F(ReceiverTest, StartAndStopDriveTheReceiveControl)
{
    ASSERT_TRUE(UsePort("asi"));
    CReceiver& r = Make(RX_TYPE_ASI);
    ASSERT_TRUE(r.Init());
    ASSERT_TRUE(r.StartReception(false));
    EXPECT_TRUE(r.IsReceiving());
    // Starts at a value that matches neither expected state, so a call that left it unwritten
    // would not pass unnoticed.
    int control = -1;
    r.Channel().GetRxControl(control);
    EXPECT_EQ(control, VZ_RXCTRL_RCV);

    // A start while receiving stops with a FIFO reset first; the full-reset
    // flag adds a full reset before the channel is prepared again.
    vzsim::ClearTrace();
    ASSERT_TRUE(r.StartReception(true));
    auto ops = Calls("VzInpChannel::");
    std::vector<std::string> head;
    // Load readings are dropped so that the expected order does not depend on whether or how often
    // the FIFO load is read. The rest is cut at the bracket, so "VzInpChannel::Reset(1)" becomes
    // "VzInpChannel::Reset".
    for (const auto& c : ops)
        if (c.rfind("VzInpChannel::GetFifoLoad", 0) != 0)
            head.push_back(c.substr(0, c.find('(')));
    // Guards the begin() + 5 below, which would run past the end of a shorter list.
    ASSERT_GE(head.size(), 5u);
    // The first two calls are the stop with its FIFO reset, the second Reset is the full one asked
    // for by the flag, and the two clears prepare the channel.
    EXPECT_THAT(std::vector<std::string>(head.begin(), head.begin() + 5),
                ElementsAre("VzInpChannel::SetRxControl", "VzInpChannel::Reset", "VzInpChannel::Reset",
                            "VzInpChannel::ClearFlags", "VzInpChannel::ClearFifo"));
    // Receiving is switched on last, after the flags and the FIFO have been cleared.
    EXPECT_EQ(head.back(), "VzInpChannel::SetRxControl");
    EXPECT_TRUE(r.IsReceiving());

    EXPECT_TRUE(r.StopReception(true));
    EXPECT_FALSE(r.IsReceiving());
    r.Channel().GetRxControl(control);
    EXPECT_EQ(control, VZ_RXCTRL_IDLE);
    EXPECT_THAT(ctx.reports, IsEmpty());
}

// Not every failed step prevents reception: a failed ClearFifo is reported but the start goes on,
// while a failed ClearFlags or SetRxControl leaves the receiver idle.
TEST_F(ReceiverTest, StartFailuresAreReportedWithTheResultName)
{
    struct Case {
        const char* op;
        bool started;
        const char* text;
    };
    const Case cases[] = {
        {"VzInpChannel::ClearFlags", false, "Error: failed to Clear Flags (VOREZ_E_INTERNAL)"},
        {"VzInpChannel::ClearFifo", true, "Error: failed to Clear Fifo (VOREZ_E_INTERNAL)"},
        {"VzInpChannel::SetRxControl", false, "Error: failed to start input channel (VOREZ_E_INTERNAL)"},
    };
    ASSERT_TRUE(UsePort("asi"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        CReceiver& r = Make(RX_TYPE_ASI);
        ASSERT_TRUE(r.Init());
        // Cleared after Init, so the single report expected below comes from the start.
        ctx.reports.clear();
        vzsim::InjectFailure(c.op, VOREZ_E_INTERNAL);
        EXPECT_EQ(r.StartReception(false), c.started);
        EXPECT_EQ(r.IsReceiving(), c.started);
        ASSERT_EQ(ctx.reports.size(), 1u);
        EXPECT_EQ(ctx.reports[0].text, c.text);
        EXPECT_EQ(ctx.reports[0].level, LOG_ALARM);
        EXPECT_TRUE(ctx.reports[0].toStatusBar && ctx.reports[0].toLog);
        // Removes whatever is left of the injected failure, so it cannot leak into the next case.
        vzsim::ClearFailures();
    }
}

TEST_F(ReceiverTest, StartOnAnIdleSdiPortAppliesTheDetectedStandard)
{
    ASSERT_TRUE(UsePort("sdi", "HD-SDI"));
    CReceiver& r = Make(RX_TYPE_SDI);
    ASSERT_TRUE(r.Init());
    // The settings ask for SDI with 89 while the port carries HD-SDI. Reading back HD-SDI with 67
    // after the start shows that the detected standard wins over the stored one.
    ctx.ioStandard = VZ_IOCONFIG_SDI;
    ctx.ioSubStandard = 89;
    ASSERT_TRUE(r.StartReception(false));
    int value = 0, sub = 0;
    ASSERT_EQ(r.Channel().GetIoConfig(VZ_IOCONFIG_IOSTD, value, sub), VOREZ_OK);
    EXPECT_EQ(value, VZ_IOCONFIG_HDSDI);
    EXPECT_EQ(sub, 67);
    EXPECT_THAT(ctx.reports, IsEmpty());

    // A refused SDI configuration is reported, and reception still starts.
    ctx.ioStandard = VZ_IOCONFIG_HDSDI;
    ctx.ioSubStandard = 67;
    // Reception has to be stopped first, as this concerns a start from the idle state.
    ASSERT_TRUE(r.StopReception(true));
    vzsim::InjectFailure("VzInpChannel::SetIoConfig", VOREZ_E_INVALID_MODE);
    EXPECT_TRUE(r.StartReception(false));
    EXPECT_TRUE(r.IsReceiving());
    EXPECT_THAT(ctx.Texts(), ElementsAre("Error: failed to start input channel (VOREZ_E_INVALID_MODE)"));
}

// Covers the three ways a stop or reset can go wrong. In each of them the receiver counts as not
// receiving afterwards, even where the call returns false, and the report is a warning for the log
// only.
TEST_F(ReceiverTest, StopAndResetFailuresAreLoggedWarnings)
{
    ASSERT_TRUE(UsePort("asi"));
    CReceiver& r = Make(RX_TYPE_ASI);
    ASSERT_TRUE(r.Init());
    struct Case {
        const char* op;
        bool (*call)(CReceiver&);
        // What the call returns, which is separate from the receive state: a stop whose FIFO reset
        // fails still returns true.
        bool result;
        const char* text;
    };
    const Case cases[] = {
        {"VzInpChannel::SetRxControl", [](CReceiver& x) { return x.StopReception(true); }, false,
         "Error: failed to stop input channel (VOREZ_E_INTERNAL)"},
        // The channel did stop: only the FIFO reset failed.
        {"VzInpChannel::Reset", [](CReceiver& x) { return x.StopReception(true); }, true,
         "Error: failed to stop input channel and reset fifo (VOREZ_E_INTERNAL)"},
        {"VzInpChannel::Reset", [](CReceiver& x) { return x.ResetChannel(); }, false,
         "Could not reset the input channel (VOREZ_E_INTERNAL)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each pass leaves the receiver stopped, so reception is started afresh to give the next
        // call something to stop.
        ASSERT_TRUE(r.StartReception(false));
        ctx.reports.clear();
        vzsim::InjectFailure(c.op, VOREZ_E_INTERNAL);
        EXPECT_EQ(c.call(r), c.result);
        EXPECT_FALSE(r.IsReceiving());
        ASSERT_EQ(ctx.reports.size(), 1u);
        EXPECT_EQ(ctx.reports[0].text, c.text);
        EXPECT_EQ(ctx.reports[0].level, LOG_WARN);
        EXPECT_FALSE(ctx.reports[0].toStatusBar);
        vzsim::ClearFailures();
    }
}

TEST_F(ReceiverTest, DestroyingAReceiverFreesThePortAndAFailedDetachIsLogged)
{
    ASSERT_TRUE(UsePort("asi"));
    ASSERT_TRUE(Make(RX_TYPE_ASI).Init());
    // Destroys the receiver without an explicit Detach, so the release has to come from its
    // destructor.
    receiver.reset();
    {
        // Attaching a second channel to the same port shows that it is free again. The inner scope
        // ends that channel's life before the next receiver is attached.
        VzInpChannel other;
        EXPECT_EQ(other.AttachToPort(device, ctx.port, true, false), VOREZ_OK);
    }

    CReceiver& r = Make(RX_TYPE_ASI);
    ASSERT_TRUE(r.Init());
    // Injected only after Init, so that it hits the detach under test. The test learns of the
    // failure from the report, which goes to the log and not to the status bar.
    vzsim::InjectFailure("VzInpChannel::Detach", VOREZ_E_INTERNAL);
    r.Detach();
    ASSERT_EQ(ctx.reports.size(), 1u);
    EXPECT_EQ(ctx.reports[0].text, "Could not detach the input channel (VOREZ_E_INTERNAL)");
    EXPECT_EQ(ctx.reports[0].level, LOG_ALARM);
    EXPECT_FALSE(ctx.reports[0].toStatusBar);
}

TEST_F(ReceiverTest, DetachingTheChannelAloneLeavesTheRestOfThePortAlone)
{
    ASSERT_TRUE(UsePort("asi"));
    CReceiver& r = Make(RX_TYPE_ASI);
    ASSERT_TRUE(r.Init());
    ASSERT_TRUE(r.StartReception(false));
    // Drops the calls made by Init and StartReception, leaving only those of the detach in the
    // trace.
    vzsim::ClearTrace();
    EXPECT_TRUE(r.DetachChannel());
    // No reset first: only the detach, which also idles the channel.
    EXPECT_THAT(Calls("VzInpChannel::"), ElementsAre("VzInpChannel::Detach(1)"));
    EXPECT_FALSE(r.IsReceiving());
    EXPECT_FALSE(r.Channel().IsAttached());
    vzsim::ClearTrace();
    // On a channel that is already detached, both kinds of detach make no device call at all, and
    // DetachChannel still returns true.
    EXPECT_TRUE(r.DetachChannel());
    r.Detach();
    EXPECT_THAT(Calls(), IsEmpty());
    EXPECT_THAT(ctx.reports, IsEmpty());

    // The full detach resets before it lets go.
    CReceiver& again = Make(RX_TYPE_ASI);
    ASSERT_TRUE(again.Init());
    vzsim::ClearTrace();
    again.Detach();
    EXPECT_THAT(Calls("VzInpChannel::"), ElementsAre("VzInpChannel::Reset(1)", "VzInpChannel::Detach(1)"));
}

// The flags come as two words: the current status, which drops once the cause is gone, and the
// latched word, which holds an overflow until it is cleared. CheckOverflow must go by the latched
// word, or a short overflow between two polls would be missed.
TEST_F(ReceiverTest, OverflowIsSeenInTheLatchedWordAndClearedAfterReading)
{
    ASSERT_TRUE(UsePort("asi"));
    CReceiver& r = Make(RX_TYPE_ASI);
    ASSERT_TRUE(r.Init());
    // Limits the FIFO to 188,000 bytes before the start, so that one simulated second of unread
    // input overflows it.
    ASSERT_EQ(vzsim::SetMaxFifoSize(portInfo.serial, portInfo.port, 188 * 1000), true);
    ASSERT_TRUE(r.StartReception(false));
    EXPECT_FALSE(r.CheckOverflow());

    vzsim::AdvanceMs(1000); // far more than the FIFO holds, nobody reads
    // Empty the FIFO so that only the latched word still shows the overflow.
    ASSERT_EQ(r.Channel().ClearFifo(), VOREZ_OK);
    int status = 0, latched = 0;
    ASSERT_EQ(r.Channel().GetFlags(status, latched), VOREZ_OK);
    // Makes sure that the situation is the intended one: the current flag is already down and only
    // the latched one remains.
    ASSERT_EQ(status & VZ_RX_FLAG_FIFO_OVF, 0);
    ASSERT_NE(latched & VZ_RX_FLAG_FIFO_OVF, 0);

    // The check reports the overflow and clears the latch in the same call, so the next check
    // returns false until a new overflow occurs.
    EXPECT_TRUE(r.CheckOverflow());
    ASSERT_EQ(r.Channel().GetFlags(status, latched), VOREZ_OK);
    EXPECT_EQ(latched & VZ_RX_FLAG_FIFO_OVF, 0);
    EXPECT_FALSE(r.CheckOverflow());
    EXPECT_THAT(ctx.reports, IsEmpty());
}

TEST_F(ReceiverTest, RepeatedFlagFailuresAreReportedOncePerChangeOfCondition)
{
    ASSERT_TRUE(UsePort("asi"));
    CReceiver& r = Make(RX_TYPE_ASI);
    ASSERT_TRUE(r.Init());
    // The last argument is the number of calls that fail, so the fourth CheckOverflow succeeds
    // again.
    vzsim::InjectFailure("VzInpChannel::GetFlags", VOREZ_E_INTERNAL, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(r.CheckOverflow());
    EXPECT_FALSE(r.CheckOverflow()); // succeeds again
    vzsim::InjectFailure("VzInpChannel::GetFlags", VOREZ_E_NOT_ATTACHED, 2);
    r.CheckOverflow();
    r.CheckOverflow();
    // Five failed polls leave two reports: three with the first result give one, and two with
    // another result give the second. Without this a polled query would fill the log with the same
    // line.
    EXPECT_THAT(ctx.Texts(), ElementsAre("Error: failed to get status flags (VOREZ_E_INTERNAL)",
                                         "Error: failed to get status flags (VOREZ_E_NOT_ATTACHED)"));
    EXPECT_EQ(ctx.reports[0].level, LOG_WARN);
}

// These queries are polled, so their failures stay silent unless debug1 is on. The return value is
// false either way, so a caller can tell without the log.
TEST_F(ReceiverTest, PolledQueriesReportFailuresOnlyWithDebug1)
{
    ASSERT_TRUE(UsePort("asi"));
    CReceiver& r = Make(RX_TYPE_ASI);
    ASSERT_TRUE(r.Init());
    struct Case {
        const char* op;
        bool (*call)(CReceiver&);
        const char* text;
    };
    // The lambdas capture nothing, so they convert to plain function pointers. Their output
    // variables are mere targets and are not read after the failed call.
    const Case cases[] = {
        {"VzInpChannel::GetStatus",
         [](CReceiver& x) {
             int p;
             bool l;
             return x.GetInputStatus(p, l);
         },
         "Error: failed to get input status (VOREZ_E_INTERNAL)"},
        {"VzInpChannel::GetTsRateBps",
         [](CReceiver& x) {
             std::int64_t rate;
             return x.GetTsRate(rate);
         },
         "Error: failed to get input TS rate (VOREZ_E_INTERNAL)"},
        {"VzInpChannel::DetectIoStd",
         [](CReceiver& x) {
             int v = 0, s = 0;
             return x.DetectIoStandard(v, s);
         },
         "Error: failed to detect IO standard (VOREZ_E_INTERNAL)"},
        {"VzInpChannel::GetDemodControl",
         [](CReceiver& x) {
             int a, b, c, d;
             return x.GetDemodControl(a, b, c, d);
         },
         "Error: failed to get demodulation control (VOREZ_E_INTERNAL)"},
        {"VzInpChannel::GetSupportedStatistics",
         [](CReceiver& x) {
             VzStatistic s[100];
             // Goes in as the capacity of the array and must not exceed its length.
             int n = 100;
             return x.GetStatistics(s, n);
         },
         "Error: failed to get input supported statistics (VOREZ_E_INTERNAL)"},
    };
    for (const Case& c : cases) {
        // Runs each query with the flag off and then on, which makes ten passes for the five
        // queries.
        for (bool debug1 : {false, true}) {
            SCOPED_TRACE(std::string(c.op) + (debug1 ? " debug1" : ""));
            ctx.debug1 = debug1;
            ctx.reports.clear();
            vzsim::InjectFailure(c.op, VOREZ_E_INTERNAL);
            EXPECT_FALSE(c.call(r));
            if (debug1) {
                ASSERT_EQ(ctx.reports.size(), 1u);
                EXPECT_EQ(ctx.reports[0].text, c.text);
                EXPECT_EQ(ctx.reports[0].level, LOG_ALARM);
                EXPECT_FALSE(ctx.reports[0].toStatusBar);
            } else {
                EXPECT_THAT(ctx.reports, IsEmpty());
            }
            vzsim::ClearFailures();
        }
    }

    // The statistic values themselves are reported also without debug1.
    ctx.debug1 = false;
    ctx.reports.clear();
    // Statistics are fetched in two steps, first the supported list and then the values. The table
    // above failed the first step; this fails the second, whose report does not depend on debug1.
    vzsim::InjectFailure("VzInpChannel::GetStatistics", VOREZ_E_INTERNAL);
    VzStatistic stats[100];
    int n = 100;
    EXPECT_FALSE(r.GetStatistics(stats, n));
    EXPECT_THAT(ctx.Texts(), ElementsAre("Error: failed to get input statistics (VOREZ_E_INTERNAL)"));
}

TEST_F(ReceiverTest, InputStatusGivesPacketSizeAndLock)
{
    auto p204 = RxFindPort("sdi", "ASI"); // the ASI/SDI port carries 204-byte packets
    ASSERT_TRUE(p204.has_value());
    UsePort(*p204);
    CReceiver& r = Make(RX_TYPE_ASI);
    ASSERT_TRUE(r.Init());
    ASSERT_TRUE(r.StartReception(false));
    // Simulated time only moves when told to, so the port is given 50 ms of signal before its
    // status is read.
    vzsim::AdvanceMs(50);
    int code = 0;
    bool locked = false;
    ASSERT_TRUE(r.GetInputStatus(code, locked));
    EXPECT_EQ(code, VZ_PCKSIZE_204);
    EXPECT_TRUE(locked);

    vzsim::SetSignal(portInfo.serial, portInfo.port, false);
    vzsim::AdvanceMs(50);
    // A lost signal is a valid answer and not a failure: the call still returns true, and only the
    // lock flag drops.
    ASSERT_TRUE(r.GetInputStatus(code, locked));
    EXPECT_FALSE(locked);
}

// Needs no simulated port, as it only checks that the context passes values through.
TEST(AppReceiverContext, ReadsTheApplicationObjectAndTheSettings)
{
    VzDevice dev;
    CKelvraApp app;
    SettingsStore settings;
    AppReceiverContext c(dev, 3, 2137, app, settings);
    // Values are set after the context was built, so the getters below must read the live objects
    // and not a copy taken in the constructor.
    app.debug1 = true;
    settings.SetIoStandard(40);
    settings.SetIoSubStandard(67);
    settings.SetRawMode(true);
    settings.SetSdiScaling(2);
    settings.SetModulationOption(1);
    // Compares addresses, because the context must hand out the caller's own device object.
    EXPECT_EQ(&c.Device(), &dev);
    EXPECT_EQ(c.PortNumber(), 3);
    EXPECT_EQ(c.DeviceType(), 2137);
    EXPECT_TRUE(c.Debug1());
    EXPECT_FALSE(c.Debug2());
    EXPECT_EQ(c.IoStandard(), 40);
    EXPECT_EQ(c.IoSubStandard(), 67);
    EXPECT_TRUE(c.RawMode());
    EXPECT_EQ(c.SdiScaling(), 2);
    EXPECT_EQ(c.ModulationOption(), 1);
    // Port number and device type change together, so one context can be pointed at another port
    // without being rebuilt.
    c.SetPort(4, 2160);
    EXPECT_EQ(c.PortNumber(), 4);
    EXPECT_EQ(c.DeviceType(), 2160);
}

} // namespace
