// The receiver facade: each operation with no receiver, with a receiver
// whose Init failed, with a receiver of another kind, and with a usable one.
#include "support/AdapterFixture.h"

#include <vorez/VzConstants.h>
#include <vorez/VzDemodPars.h>
#include <vorez/VzStreamSel.h>

#include <gmock/gmock.h>

#include <functional>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using namespace testsupport;

using AdapterFacadeTest = AdapterManagerTest;

// An operation that reports success as true.
struct Operation {
    // Shown as the trace text in the loops. NotInitialised also looks entries up by this name, so
    // renaming "ReadData" or "StartReception" changes which message is expected.
    const char* name;
    // Folds the different return types into one bool. Entries that return a code compare it with
    // VOREZ_OK, so a refusal by the facade and an error of the library both come out as false.
    std::function<bool(AdapterManager&)> call;
    const char* notUsable; // no receiver, or its Init failed
    const char* wrongKind; // a usable ASI receiver; nullptr: every kind takes it
};

// Three tests loop over this table, so a row added here is covered without a receiver, after a
// failed Init and, if wrongKind is set, with the wrong kind.
std::vector<Operation> Operations()
{
    // Static, so the ReadData lambda can use it without a capture and it still exists when the
    // table is run after this function has returned. It holds 1 << 20 = 1048576 bytes.
    static std::vector<char> buffer(1 << 20);
    // The SelectDabService lambda captures this array by value, because the lambda is called after
    // this local has gone out of scope.
    const std::int32_t dab[6] = {1, 0, 84, 0x0203, 0, VZ_DAB_STREAM_MPEG};
    return {
        {"ReadData",
         [](AdapterManager& m) {
             // Passed as a variable because ReadData takes the capacity in it and gives the number
             // of bytes read back. It is set afresh on each call.
             int length = static_cast<int>(buffer.size());
             return m.ReadData(buffer.data(), length) == VOREZ_OK;
         },
         "Receiver not allocated! Cannot read data from FIFO", nullptr},
        {"StartReception", [](AdapterManager& m) { return m.StartReception(false); },
         "Receiver not allocated! Cannot start reception", nullptr},
        {"ResetInputChannel", [](AdapterManager& m) { return m.ResetInputChannel(); },
         "Receiver not allocated! Cannot reset input channel", nullptr},
        {"SetSdiReceptionMode", [](AdapterManager& m) { return m.SetSdiReceptionMode(0x5100, "10-bit"); },
         "Receiver not allocated! Cannot configure SDI recording mode",
         "Error: trying to configure the SDI recording parameters with a non-SDI receiver!"},
        {"ConfigureDemod",
         [](AdapterManager& m) {
             VzDemodPars p;
             p.modType = VZ_MOD_DVBT2;
             return m.ConfigureDemod(p, "DVB-T2", 0);
         },
         "Receiver not allocated! Cannot configure demodulator",
         "Error: trying to configure the demodulation parameters with a non-RF receiver!"},
        {"SetIpParameters",
         [](AdapterManager& m) {
             VzTsIpPars p{};
             // Preset to 1 so that the check below shows the call writes it even when it refuses.
             // False together with VOREZ_OK means the facade refused; when the library refuses,
             // the code holds its error.
             VzResult code = 1;
             const bool ok = m.SetIpParameters(p, code);
             EXPECT_EQ(code, VOREZ_OK);
             return ok;
         },
         "Receiver not allocated! Cannot configure IP parameters",
         "Error: trying to configure the IP parameters with a non-IP receiver!"},
        {"SetTunerFrequency", [](AdapterManager& m) { return m.SetTunerFrequency(474000000); },
         "Receiver not allocated! Cannot set demodulator frequency",
         "Error: trying to set the demodulator frequency with a non-RF receiver!"},
        {"ConfigureLnb", [](AdapterManager& m) { return m.ConfigureLnb(true, 18, false) == VOREZ_OK; },
         "Receiver not allocated! Cannot configure LNB",
         "Error: trying to configure the LNB with a non-RF TS receiver!"},
        {"SelectT2Plp", [](AdapterManager& m) { return m.SelectT2Plp(1); },
         "Receiver not allocated! Cannot select DVB-T2 PLP",
         "Error: trying to select DVB-T2 PLP with a non-RF TS receiver!"},
        {"SelectC2Plp", [](AdapterManager& m) { return m.SelectC2Plp(1); },
         "Receiver not allocated! Cannot select DVB-C2 PLP",
         "Error: trying to select DVB-C2 PLP with a non-RF TS receiver!"},
        {"GetSelectedT2Plp",
         [](AdapterManager& m) {
             int plp = 0;
             return m.GetSelectedT2Plp(plp);
         },
         "Receiver not allocated! Cannot get selected DVB-T2 PLP",
         "Error: trying to get selected DVB-T2 PLP with a non-RF TS receiver!"},
        {"GetSelectedC2Plp",
         [](AdapterManager& m) {
             int plp = 0;
             return m.GetSelectedC2Plp(plp);
         },
         "Receiver not allocated! Cannot get selected DVB-C2 PLP",
         "Error: trying to get selected DVB-C2 PLP with a non-RF TS receiver!"},
        {"SetT2miOutput", [](AdapterManager& m) { return m.SetT2miOutput(-1, 4096); },
         "Receiver not allocated! Cannot set T2MI stream selection",
         "Error: trying to set T2MI stream selection with a non-RF TS receiver!"},
        {"SelectDabEtiStream", [](AdapterManager& m) { return m.SelectDabEtiStream(); },
         "Receiver not allocated! Cannot select DAB ETI stream",
         "Error: trying to select DAB ETI stream with a non-DAB receiver!"},
        {"SelectDabService", [dab](AdapterManager& m) { return m.SelectDabService(dab); },
         "Receiver not allocated! Cannot select DAB stream",
         "Error: trying to select DAB stream with a non-DAB receiver!"},
    };
}

// The message an operation gives when the receiver's Init failed.
std::string NotInitialised(const Operation& op)
{
    // The name is a char pointer, so it is turned into a string to compare the text and not the
    // address.
    if (std::string(op.name) == "ReadData")
        return "Receiver is not initialized. Cannot read data from FIFO";
    if (std::string(op.name) == "StartReception")
        return "Receiver is not initialized. Cannot start reception";
    // The remaining operations do not tell a missing receiver from one whose Init failed: both
    // give the "not allocated" text.
    return op.notUsable;
}

// Expects exactly one report, so callers clear the log just before the operation. It has to return
// void because ASSERT_EQ leaves it with a plain return; that ends this helper, not the calling
// test.
void ExpectOneLogAlarmOrWarning(const AdapterReportLog& reports, const std::string& text)
{
    const auto all = reports.All();
    // Must be an ASSERT: with an empty log, all[0] below would read past the end.
    ASSERT_EQ(all.size(), 1u) << text;
    EXPECT_EQ(all[0].text, text);
    // The table does not record which of the two levels an operation uses, so either is accepted.
    EXPECT_TRUE(all[0].level == LOG_ALARM || all[0].level == LOG_WARN);
    EXPECT_FALSE(all[0].toStatusBar);
    EXPECT_TRUE(all[0].toLog);
}

TEST_F(AdapterFacadeTest, EveryOperationWithoutAReceiverIsRefusedWithItsMessage)
{
    AdapterManager& m = Make();
    // A port is selected but CreateReceiver is not called, so the refusals come from the missing
    // receiver and not from a missing selection.
    ASSERT_TRUE(Select("asi"));
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.name);
        reports.Clear();
        EXPECT_FALSE(op.call(m));
        ExpectOneLogAlarmOrWarning(reports, op.notUsable);
    }
    // These two stand outside the table because neither has a refusal message to compare: the poll
    // answers false and the drain simply returns.
    EXPECT_FALSE(m.PollOverflow());
    m.DrainReceiverFifo();
    int length = 100;
    reports.Clear();
    char buf[100];
    // The table only sees that the result is not VOREZ_OK. These calls pin the exact code,
    // RX_REFUSED, by which a caller can tell the facade's refusal from a library error.
    EXPECT_EQ(m.ReadData(buf, length), RX_REFUSED);
    EXPECT_EQ(m.ConfigureLnb(true, 13, true), RX_REFUSED);
}

TEST_F(AdapterFacadeTest, AReceiverWhoseInitFailedIsNotUsable)
{
    // Another program holds the port: the exclusive attach of Init is refused.
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("asi"));
    // A copy, not a pointer into the manager, since serial and port are needed again at the end to
    // free the port.
    const auto port = *m.GetSelectedFunction();
    // Must come before CreateReceiver, because the attach that is meant to fail happens while the
    // receiver is being created.
    vzsim::HoldPort(port.serial, port.port, true);
    EXPECT_FALSE(m.CreateReceiver(RX_TYPE_ASI));
    EXPECT_THAT(reports.Texts(), ElementsAre("Error: failed to attach to port 1 of 2145 (VOREZ_E_IN_USE)"));
    ReceiverType type;
    // The failed receiver is kept and still tells its type. That is why ReadData and
    // StartReception can say "not initialized" here instead of "not allocated".
    ASSERT_TRUE(m.GetReceiverType(type));
    EXPECT_EQ(type, RX_TYPE_ASI);

    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.name);
        reports.Clear();
        EXPECT_FALSE(op.call(m));
        // Shows that usability is checked before kind: SetTunerFrequency on this failed ASI
        // receiver gives its "not allocated" text, not the one about a non-RF receiver.
        ExpectOneLogAlarmOrWarning(reports, NotInitialised(op));
    }
    // Nothing is receiving, so a stop has nothing to do.
    reports.Clear();
    EXPECT_TRUE(m.StopReception(true));
    EXPECT_FALSE(m.PollOverflow());
    EXPECT_THAT(reports.Texts(), IsEmpty());

    // Once the port is free again, a new receiver works.
    vzsim::HoldPort(port.serial, port.port, false);
    // No new selection is needed in between: CreateReceiver replaces the failed receiver on the
    // port that is still selected.
    EXPECT_TRUE(m.CreateReceiver(RX_TYPE_ASI));
    EXPECT_TRUE(m.StartReception(false));
}

TEST_F(AdapterFacadeTest, KindChecksRefuseAReceiverOfAnotherKind)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("asi"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_ASI));
    for (const Operation& op : Operations()) {
        // Entries without a wrongKind text accept an ASI receiver, so they would not be refused
        // here. The null pointer must not reach the helper either, which builds a std::string from
        // it.
        if (!op.wrongKind)
            continue;
        SCOPED_TRACE(op.name);
        reports.Clear();
        EXPECT_FALSE(op.call(m));
        ExpectOneLogAlarmOrWarning(reports, op.wrongKind);
    }
}

TEST_F(AdapterFacadeTest, CreatedReceiverIsAnnouncedAndRunsThroughStartReadStop)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("asi"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_ASI));
    const auto all = reports.All();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].text, "ASI reception mode set on 2145 port #1");
    EXPECT_EQ(all[0].level, LOG_INFO);
    EXPECT_TRUE(all[0].toStatusBar);
    EXPECT_TRUE(all[0].toLog);

    // Drops the announcement, so that the check for an empty log at the end covers the whole run
    // from the first stop to the channel reset.
    reports.Clear();
    EXPECT_TRUE(m.StopReception(true)); // not receiving yet: nothing to do
    EXPECT_TRUE(m.StartReception(true));
    // Moves the simulated clock on between start and read, so that the stream has had time to
    // deliver data.
    vzsim::AdvanceMs(100);
    std::vector<char> buffer(4 << 20);
    int length = static_cast<int>(buffer.size());
    ASSERT_EQ(m.ReadData(buffer.data(), length), VOREZ_OK);
    EXPECT_GT(length, 0);
    // Data comes in whole blocks of 38352 bytes. The buffer of 4 << 20 = 4194304 bytes therefore
    // holds at most 109 of them, 4180368 bytes, and not a part of the next.
    EXPECT_EQ(length % 38352, 0);
    EXPECT_FALSE(m.PollOverflow());
    m.DrainReceiverFifo();
    EXPECT_TRUE(m.StopReception(true));
    EXPECT_TRUE(m.ResetInputChannel());
    EXPECT_THAT(reports.Texts(), IsEmpty());
}

TEST_F(AdapterFacadeTest, StopWhoseFifoResetFailedReportsFailure)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("asi"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_ASI));
    ASSERT_TRUE(m.StartReception(false));
    reports.Clear();
    // Set after StartReception so that it strikes the reset made by the stop. It strikes once: the
    // start and stop at the end of the test succeed again.
    vzsim::InjectFailure("VzInpChannel::Reset", VOREZ_E_INTERNAL);
    EXPECT_FALSE(m.StopReception(true));
    EXPECT_THAT(reports.Texts(), ElementsAre("Error: failed to stop input channel and reset fifo (VOREZ_E_INTERNAL)"));
    // The channel did stop: a second stop has nothing to do.
    EXPECT_TRUE(m.StopReception(true));

    // A failed reset does not spoil the receiver: it can be started and stopped again without
    // being created anew.
    ASSERT_TRUE(m.StartReception(false));
    EXPECT_TRUE(m.StopReception(true));
}

TEST_F(AdapterFacadeTest, ReadRefusalIsReportedOncePerCondition)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("asi"));
    char buf[64];
    for (int i = 0; i < 5; ++i) {
        // Set on each pass, since ReadData may change it and the five calls should be alike.
        int length = sizeof buf;
        EXPECT_EQ(m.ReadData(buf, length), RX_REFUSED);
    }
    // Five refusals, one message. A reader that polls in a loop gets RX_REFUSED each time but does
    // not flood the log.
    EXPECT_THAT(reports.Texts(), ElementsAre("Receiver not allocated! Cannot read data from FIFO"));
}

TEST_F(AdapterFacadeTest, OverflowOfANetworkDeviceIsNeverAskedOfTheReceiver)
{
    AdapterManager& m = Make();
    // Without this the trace leaves out calls made as often as reads, and the check for an empty
    // trace below would pass even if the flags were asked for.
    vzsim::SetTraceReads(true); // the flags are polled as often as data is read
    ASSERT_TRUE(Select(4799999000, 1));
    ASSERT_EQ(m.GetDeviceType(), DEVICE_TYPE_NETWORK);
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_IP));
    // Creating the receiver makes channel calls of its own, so the trace is emptied after it and
    // holds just what PollOverflow does.
    vzsim::ClearTrace();
    EXPECT_FALSE(m.PollOverflow());
    EXPECT_THAT(Calls("VzInpChannel::"), IsEmpty());

    // An ASI port is asked.

    ASSERT_TRUE(Select("asi"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_ASI));
    vzsim::ClearTrace();
    EXPECT_FALSE(m.PollOverflow());
    EXPECT_THAT(Calls("VzInpChannel::GetFlags"), ElementsAre("VzInpChannel::GetFlags()"));
    vzsim::SetTraceReads(false);
}

TEST_F(AdapterFacadeTest, IpParametersPassTheLibraryCodeOut)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select(4799999000, 1));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_IP));
    VzTsIpPars p{};
    // The address is filled in so that the port number is the one thing left for the library to
    // refuse.
    p.ip[0] = 127;
    p.ip[3] = 1;
    p.port = 0; // refused by the library
    // Starts as success, the opposite of the preset in the table, so the error code below can only
    // have been written by the call.
    VzResult code = VOREZ_OK;
    EXPECT_FALSE(m.SetIpParameters(p, code));
    EXPECT_EQ(code, VOREZ_E_INVALID_PORT);
}

TEST_F(AdapterFacadeTest, TunerFrequencyIsTakenByIqDabAndRfReceivers)
{
    struct Case {
        const char* kind;
        ReceiverType type;
        std::int64_t hz;
    };
    const Case cases[] = {
        {"iq", RX_TYPE_IQ, 474000000},
        {"dab", RX_TYPE_DAB, 202928000},
        {"rf", RX_TYPE_RF, 474000000},
    };
    AdapterManager& m = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The RF kind is selected together with a standard; the other two kinds need no second
        // argument.
        ASSERT_TRUE(Select(c.kind, c.type == RX_TYPE_RF ? "DVB-T2" : ""));
        ASSERT_TRUE(m.CreateReceiver(c.type));
        // CreateReceiver announces the new mode, which would otherwise stand before the frequency
        // message in the log.
        reports.Clear();
        EXPECT_TRUE(m.SetTunerFrequency(c.hz));
        // The message gives the full value in Hz, for example "Tuner frequency set to 474000000
        // Hz" in the first case.
        EXPECT_THAT(reports.Texts(), ElementsAre("Tuner frequency set to " + std::to_string(c.hz) + " Hz"));
    }
}

TEST_F(AdapterFacadeTest, RfReceiverTakesDemodulationPlpAndLnbOperations)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("rf", "DVB-T2"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_RF));
    VzDemodPars p;
    p.modType = VZ_MOD_DVBT2;
    p.u.dvbt2.bandwidth = 3;
    ASSERT_TRUE(m.ConfigureDemod(p, "DVB-T2", VZ_RXMODE_ST188));
    std::int32_t v[4];
    EXPECT_TRUE(m.GetDemodControl(v[0], v[1], v[2], v[3]));
    // The first of the four values is the modulation type, so this reads back what ConfigureDemod
    // has just set.
    EXPECT_EQ(v[0], VZ_MOD_DVBT2);

    EXPECT_TRUE(m.SelectT2Plp(2));
    // Starts at a value that was not selected, so the 2 below must come from the call.
    int plp = -1;
    EXPECT_TRUE(m.GetSelectedT2Plp(plp));
    EXPECT_EQ(plp, 2);
    EXPECT_TRUE(m.SetT2miOutput(-1, 4096));
    // This tuner has no LNB supply: the library's answer comes back.
    EXPECT_EQ(m.ConfigureLnb(true, 18, false), VOREZ_E_NOT_SUPPORTED);

    // Another RF port is selected, one for DVB-S2, and it needs its own receiver before the LNB
    // can be configured.
    ASSERT_TRUE(Select("rf", "DVB-S2"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_RF));
    EXPECT_EQ(m.ConfigureLnb(true, 18, true), VOREZ_OK);
    // 18 was accepted on the same receiver, so it is the value 14 that is turned down. RX_REFUSED
    // shows that the facade does it itself and no library code is passed on.
    EXPECT_EQ(m.ConfigureLnb(true, 14, true), RX_REFUSED);
}

TEST_F(AdapterFacadeTest, DabReceiverSelectsTheEnsembleAndAService)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("dab"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_DAB));
    VzDemodPars p;
    p.modType = VZ_MOD_DAB;
    ASSERT_TRUE(m.ConfigureDemod(p, "DAB", 0));
    ASSERT_TRUE(m.SetTunerFrequency(202928000));
    EXPECT_TRUE(m.SelectDabEtiStream());
    // A selection record as the DAB service list makes it.
    const std::int32_t selection[6] = {1, 0, 84, 0x0203, 0, VZ_DAB_STREAM_MPEG};
    // Emptied after the ETI selection, so the single SetStreamSelection call counted below belongs
    // to SelectDabService.
    vzsim::ClearTrace();
    EXPECT_TRUE(m.SelectDabService(selection));
    EXPECT_THAT(Calls("VzInpChannel::SetStreamSelection"), testing::SizeIs(1));
}

// Device numbers as the simulator knows them. Select, IndexOf and SetSignal take one together with
// a port number.
constexpr std::int64_t kType122 = 4700122000;
constexpr std::int64_t kSatellite = 4702137000;

TEST_F(AdapterFacadeTest, StreamIdOfATypeOneTwoTwoPortComesThroughTheReceiver)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select(kType122, 1));
    // The answers below depend on this type: the ASI port at the end of the test gets
    // VOREZ_E_NOT_SUPPORTED instead.
    ASSERT_EQ(m.GetDeviceType(), 122);
    // Preset to values that are not expected back, so the checks show that a refused call still
    // sets both outputs.
    std::int32_t status = -1, id = -1;
    // Asked twice a second by the window: refused without a message.
    EXPECT_EQ(m.GetStreamIdStatus(status, id), RX_REFUSED);
    EXPECT_EQ(status, VZ_STREAMID_NONE);
    EXPECT_EQ(id, 0);

    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_ASI));
    reports.Clear();
    vzsim::ClearTrace();
    EXPECT_EQ(m.GetStreamIdStatus(status, id), VOREZ_OK);
    EXPECT_EQ(status, VZ_STREAMID_VALID);
    EXPECT_EQ(id, 1) << "the generated stream's transport_stream_id";
    EXPECT_THAT(Calls("VzInpChannel::GetStreamIdStatus"), testing::SizeIs(1));

    // Losing the signal is not an error: the call still returns VOREZ_OK and just the status
    // changes to VZ_STREAMID_NONE.
    ASSERT_TRUE(vzsim::SetSignal(kType122, 1, false));
    EXPECT_EQ(m.GetStreamIdStatus(status, id), VOREZ_OK);
    EXPECT_EQ(status, VZ_STREAMID_NONE);

    vzsim::InjectFailure("VzInpChannel::GetStreamIdStatus", VOREZ_E_INTERNAL);
    // Stands for values left from an earlier poll. After a failure they must not survive, or the
    // caller would go on showing an old id.
    status = id = 5;
    EXPECT_EQ(m.GetStreamIdStatus(status, id), VOREZ_E_INTERNAL);
    EXPECT_EQ(status, VZ_STREAMID_NONE);
    EXPECT_EQ(id, 0);
    EXPECT_THAT(reports.Texts(), IsEmpty());

    // Other device types do not answer.
    ASSERT_TRUE(Select("asi"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_ASI));
    reports.Clear();
    EXPECT_EQ(m.GetStreamIdStatus(status, id), VOREZ_E_NOT_SUPPORTED);
    EXPECT_EQ(status, VZ_STREAMID_NONE);
    EXPECT_THAT(reports.Texts(), IsEmpty());
}

TEST_F(AdapterFacadeTest, StreamIdIsTheOneTheDeviceDescriptionGives)
{
    // The description is loaded before Make and Select, so that the manager finds device 5 with
    // this port and stream id.
    LoadAdapters("[device 5]\ntype = 122\nport 1 = ASI asi\nport 1 stream-id = 4660\n");
    AdapterManager& m = Make();
    ASSERT_TRUE(Select(5, 1));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_ASI));
    std::int32_t status = 0, id = 0;
    ASSERT_EQ(m.GetStreamIdStatus(status, id), VOREZ_OK);
    EXPECT_EQ(status, VZ_STREAMID_VALID);
    // 4660 is the number from the stream-id line. Without such a line, the test above got the id 1
    // of the generated stream.
    EXPECT_EQ(id, 4660);
}

TEST_F(AdapterFacadeTest, DetachingTheReceiversChannelFreesThePortAndEndsItsUse)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("asi"));
    const VzHwFuncDesc port = *m.GetSelectedFunction();
    // Nothing to detach without a receiver.
    vzsim::ClearTrace();
    EXPECT_TRUE(m.DetachReceiverChannel());
    EXPECT_THAT(Calls("VzInpChannel::"), IsEmpty());

    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_ASI));
    ASSERT_TRUE(m.StartReception(false));
    EXPECT_TRUE(m.IsReceiving());
    reports.Clear();
    vzsim::ClearTrace();
    EXPECT_TRUE(m.DetachReceiverChannel());
    // Reception was running, yet Detach is the one channel call made: no separate stop or FIFO
    // reset comes before it.
    EXPECT_THAT(Calls("VzInpChannel::"), ElementsAre("VzInpChannel::Detach(1)"));
    EXPECT_FALSE(m.IsReceiving());
    {
        // The inner block ends the life of this second channel before CreateReceiver below has to
        // attach to the same port.
        VzDeviceInt device;
        ASSERT_EQ(device.AttachToSerial(port.serial), VOREZ_OK);
        VzInpChannel other;
        EXPECT_EQ(other.AttachToPort(device, port.port), VOREZ_OK) << "the port is free";
    }
    // The receiver lost its port: it is not used again, and nothing is
    // stopped that no longer receives.
    EXPECT_TRUE(m.StopReception(false));
    // The detached receiver still exists but counts as not initialised, hence the same message as
    // after a failed Init.
    EXPECT_FALSE(m.StartReception(false));
    EXPECT_THAT(reports.Texts(), ElementsAre("Receiver is not initialized. Cannot start reception"));
    vzsim::ClearTrace();
    EXPECT_TRUE(m.DetachReceiverChannel());
    EXPECT_THAT(Calls("VzInpChannel::"), IsEmpty());

    // A new receiver takes the port again.
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_ASI));
    EXPECT_TRUE(m.StartReception(false));
}

TEST_F(AdapterFacadeTest, ChannelOfAReceiverWhoseInitFailedIsDetachedToo)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("asi"));
    const VzHwFuncDesc port = *m.GetSelectedFunction();
    // Init attaches, then fails: the port stays held by the receiver.
    vzsim::InjectFailure("VzInpChannel::SetIoConfig", VOREZ_E_INTERNAL);
    // Unlike with a held port, the attach itself succeeds here and a later step of Init fails, so
    // there is a channel to let go.
    ASSERT_FALSE(m.CreateReceiver(RX_TYPE_ASI));
    EXPECT_TRUE(m.DetachReceiverChannel());
    VzDeviceInt device;
    ASSERT_EQ(device.AttachToSerial(port.serial), VOREZ_OK);
    VzInpChannel other;
    // A second channel could not attach while the unusable receiver held the port, so this proves
    // that DetachReceiverChannel does not depend on a successful Init.
    EXPECT_EQ(other.AttachToPort(device, port.port), VOREZ_OK);
}

TEST_F(AdapterFacadeTest, FailedChannelDetachIsLoggedAndKeepsTheReceiver)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("asi"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_ASI));
    reports.Clear();
    vzsim::InjectFailure("VzInpChannel::Detach", VOREZ_E_INTERNAL);
    EXPECT_FALSE(m.DetachReceiverChannel());
    ExpectOneLogAlarmOrWarning(reports, "Could not detach the input channel (VOREZ_E_INTERNAL)");
    // The counterpart of a successful detach: the receiver still has its port, so it must stay
    // usable and not be marked as lost.
    EXPECT_TRUE(m.StartReception(false));
    EXPECT_TRUE(m.IsReceiving());
}

// The APSK switch of a VZA-2137 as the window makes it: port 1 selected,
// its receiver's channel let go, port 2 disabled and APSK on, at device
// level; then the port is selected and set up again.
TEST_F(AdapterFacadeTest, DeviceLevelIoConfigurationReachesPortsBesideTheSelectedOne)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select(kSatellite, 1));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_RF));
    int value = 0, sub = 0;
    // Reads the state before the switch, so that the ON read back later is known to be a change.
    ASSERT_EQ(m.GetDeviceIoConfig(1, VZ_IOCONFIG_APSK, value, sub), VOREZ_OK);
    EXPECT_EQ(value, VZ_IOCONFIG_APSK_OFF);

    ASSERT_TRUE(m.DetachReceiverChannel());
    vzsim::ClearTrace();
    EXPECT_EQ(m.SetDeviceIoConfig(2, VZ_IOCONFIG_IODIR, VZ_IOCONFIG_DISABLED, -1), VOREZ_OK);
    EXPECT_EQ(m.SetDeviceIoConfig(1, VZ_IOCONFIG_APSK, VZ_IOCONFIG_APSK_ON, -1), VOREZ_OK);
    EXPECT_THAT(Calls("VzDevice::SetIoConfig"), ElementsAre("VzDevice::SetIoConfig(2, 0, 20, -1, -1, -1)",
                                                            "VzDevice::SetIoConfig(1, 17, 18, -1, -1, -1)"));
    ASSERT_EQ(m.GetDeviceIoConfig(1, VZ_IOCONFIG_APSK, value, sub), VOREZ_OK);
    EXPECT_EQ(value, VZ_IOCONFIG_APSK_ON);
    ASSERT_EQ(m.GetDeviceIoConfig(2, VZ_IOCONFIG_IODIR, value, sub), VOREZ_OK);
    EXPECT_EQ(value, VZ_IOCONFIG_DISABLED);

    // SelectAdapter takes a position in the adapter list, which IndexOf finds from device number
    // and port.
    ASSERT_TRUE(m.SelectAdapter(IndexOf(kSatellite, 1)));
    EXPECT_TRUE(m.CreateReceiver(RX_TYPE_RF));

    // Refusals come back as the library's codes, without a message.
    EXPECT_EQ(m.SetDeviceIoConfig(2, VZ_IOCONFIG_APSK, VZ_IOCONFIG_APSK_ON, -1), VOREZ_E_NOT_SUPPORTED);
    EXPECT_EQ(m.GetDeviceIoConfig(2, VZ_IOCONFIG_APSK, value, sub), VOREZ_E_NOT_SUPPORTED);
    EXPECT_EQ(m.SetDeviceIoConfig(7, VZ_IOCONFIG_IODIR, VZ_IOCONFIG_INPUT, VZ_IOCONFIG_INPUT), VOREZ_E_NO_SUCH_PORT);
    ASSERT_TRUE(m.Detach());
    // Leaves out what was logged before, so the final check covers the two calls made while
    // detached.
    reports.Clear();
    EXPECT_EQ(m.SetDeviceIoConfig(1, VZ_IOCONFIG_APSK, VZ_IOCONFIG_APSK_OFF, -1), VOREZ_E_NOT_ATTACHED);
    EXPECT_EQ(m.GetDeviceIoConfig(1, VZ_IOCONFIG_APSK, value, sub), VOREZ_E_NOT_ATTACHED);
    EXPECT_THAT(reports.Texts(), IsEmpty());
}

TEST_F(AdapterFacadeTest, CapabilitiesOfPortOneWhileAnotherPortIsSelected)
{
    AdapterManager& m = Make();
    // Port 2 is selected on purpose: the answers for port 1 must come from the device and not from
    // the selection.
    ASSERT_TRUE(Select(kSatellite, 2));
    struct Case {
        int port;
        int capability;
        bool has;
    };
    // Port 3 is asked for VZ_CAP_LNB, which ports 1 and 2 both have, so the false there is due to
    // the port and not to the capability.
    const Case cases[] = {
        {1, VZ_CAP_APSK, true}, {1, VZ_CAP_LNB, true},  {1, VZ_CAP_L3, true},   {2, VZ_CAP_APSK, false},
        {2, VZ_CAP_LNB, true},  {1, VZ_CAP_ASI, false}, {3, VZ_CAP_LNB, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.DevicePortHasCapability(c.port, c.capability), c.has) << c.port << " " << c.capability;
    ASSERT_TRUE(m.Detach());
    // The same question was answered with true before Detach, so the manager keeps no earlier
    // answer for a device it has let go.
    EXPECT_FALSE(m.DevicePortHasCapability(1, VZ_CAP_APSK)) << "only while attached";
    EXPECT_THAT(reports.Texts(), IsEmpty());
}

} // namespace
