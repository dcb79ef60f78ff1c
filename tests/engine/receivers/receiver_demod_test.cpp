/*
 * Drives the RF, IQ and DAB receivers against the simulated vzsim device and checks return values,
 * the recorded device calls and the texts collected in ctx.reports. A test picks a port with
 * UsePort, creates a receiver with Make or MakeAs, attaches it with Init and then goes on to
 * demodulation, tuning, stream selection, LNB supply or statistics. The trace, the injected
 * failures and the reports are shared state that outlives a single call, so tests clear them
 * before comparing an exact list. Parameter builders at the top supply one valid record per
 * modulation.
 */
#include "engine/receivers/DabReceiver.h"
#include "engine/receivers/IqReceiver.h"
#include "engine/receivers/RfTsReceiver.h"
#include "support/ReceiverFixture.h"

#include <vorez/VzConstants.h>
#include <vorez/VzStreamSel.h>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using namespace testsupport;

using DemodReceiverTest = RxReceiverTest;

// Leaves code rate, constellation, guard interval, interleaving and mode on their automatic
// settings, so that the tests depend on no particular transmission. The values are assigned by
// position and must follow the member order of the dvbt record.
VzDemodPars DvbT()
{
    VzDemodPars p;
    p.modType = VZ_MOD_DVBT;
    p.u.dvbt = {VZ_DVBT_AUTO_CODERATE, 3, VZ_DVBT_AUTO_CONSTEL, VZ_DVBT_AUTO_GUARD, VZ_DVBT_AUTO_INTERL,
                VZ_DVBT_AUTO_MODE};
    return p;
}

VzDemodPars DvbT2()
{
    VzDemodPars p;
    p.modType = VZ_MOD_DVBT2;
    p.u.dvbt2 = {3, VZ_DVBT2_PROFILE_BASE};
    return p;
}

// The three numbers are positional too, so a reordered isdbt record would change their meaning
// without a compile error.
VzDemodPars IsdbT()
{
    VzDemodPars p;
    p.modType = VZ_MOD_ISDBT;
    p.u.isdbt = {48, 0, 13};
    return p;
}

// Only the sample rate varies. It is the third member of the record, and GetDemodControl hands it
// back as its third value, which the IQ rate test relies on.
VzDemodPars Iq(std::int32_t sampleRate)
{
    VzDemodPars p;
    p.modType = VZ_MOD_IQDIRECT;
    p.u.iq = {8000000, 0, sampleRate};
    return p;
}

// Sets the modulation type alone; no member of the union is filled in for DAB.
VzDemodPars Dab()
{
    VzDemodPars p;
    p.modType = VZ_MOD_DAB;
    return p;
}

// Returns the traced operations that begin with the prefix, in call order and without their
// arguments. GetFifoLoad is dropped, so load queries cannot disturb an exact comparison of a
// sequence.
std::vector<std::string> OpsOf(const std::string& prefix)
{
    std::vector<std::string> ops;
    // rfind with start position 0 can match only at the very beginning, which makes it a prefix
    // test.
    for (const auto& op : vzsim::TraceOps())
        if (op.rfind(prefix, 0) == 0 && op != "VzInpChannel::GetFifoLoad")
            ops.push_back(op);
    return ops;
}

TEST_F(DemodReceiverTest, InitTurnsAPortThatIsNoInputIntoADemodulationInput)
{
    ASSERT_TRUE(UsePort("rf", "DVB-T"));
    // Takes the direction away from the port, so that Init finds something that is not an input
    // and has to configure it.
    ASSERT_EQ(device.SetIoConfig(ctx.port, VZ_IOCONFIG_IODIR, VZ_IOCONFIG_DISABLED, -1), VOREZ_OK);
    CReceiver& r = Make(RX_TYPE_RF);
    vzsim::ClearTrace();
    ASSERT_TRUE(r.Init());
    // Two settings are expected, and the checks below read both of them back: the direction and
    // the IO standard.
    EXPECT_EQ(OpsOf("VzDevice::SetIoConfig").size(), 2u);
    int direction = 0;
    device.GetIoDirection(ctx.port, direction);
    // The direction is tested as a bit mask, so other bits may be set beside the input bit.
    EXPECT_NE(direction & VZ_IODIR_INPUT, 0);
    int value = 0, sub = 0;
    ASSERT_EQ(device.GetIoConfig(ctx.port, VZ_IOCONFIG_IOSTD, value, sub), VOREZ_OK);
    EXPECT_EQ(value, VZ_IOCONFIG_DEMOD);
    EXPECT_TRUE(r.Channel().IsAttached());
    int control = -1;
    r.Channel().GetRxControl(control);
    EXPECT_EQ(control, VZ_RXCTRL_IDLE);

    // Already an input: the device configuration is left alone.
    CReceiver& again = Make(RX_TYPE_RF);
    vzsim::ClearTrace();
    ASSERT_TRUE(again.Init());
    EXPECT_THAT(OpsOf("VzDevice::SetIoConfig"), IsEmpty());
    EXPECT_THAT(ctx.reports, IsEmpty());

    // The port is disabled once more; otherwise Init would skip SetIoConfig, as it just did, and
    // the injected failure would never be met.
    ASSERT_EQ(device.SetIoConfig(ctx.port, VZ_IOCONFIG_IODIR, VZ_IOCONFIG_DISABLED, -1), VOREZ_OK);
    CReceiver& failing = Make(RX_TYPE_IQ);
    vzsim::InjectFailure("VzDevice::SetIoConfig", VOREZ_E_NOT_SUPPORTED);
    EXPECT_FALSE(failing.Init());
    // Init must not leave the channel attached when the port could not be made an input.
    EXPECT_FALSE(failing.Channel().IsAttached());
    EXPECT_THAT(ctx.Texts(), ElementsAre("Error: failed to set IO standard as Demodulation (VOREZ_E_NOT_SUPPORTED)"));
    EXPECT_TRUE(ctx.reports[0].toStatusBar);
}

TEST_F(DemodReceiverTest, ConfigureAppliesParametersAndOnlyAPositiveReceiveMode)
{
    ASSERT_TRUE(UsePort("rf", "DVB-T"));
    auto& r = MakeAs<CRfTsReceiver>(RX_TYPE_RF);
    ASSERT_TRUE(r.Init());

    // Drops the calls made by Init, so that the exact list below holds only those of
    // ConfigureDemod.
    vzsim::ClearTrace();
    // A receive mode of 0 means that none is set: the sequence ends with SetDemodControl, and
    // neither SetRxMode nor SetRxControl follows.
    ASSERT_TRUE(r.ConfigureDemod(DvbT(), "DVB-T", 0));
    EXPECT_THAT(OpsOf("VzInpChannel::"),
                ElementsAre("VzInpChannel::CheckDemodPars", "VzInpChannel::Reset", "VzInpChannel::SetDemodControl"));
    VzDemodPars applied;
    ASSERT_EQ(r.Channel().GetDemodControl(applied), VOREZ_OK);
    EXPECT_EQ(applied.modType, VZ_MOD_DVBT);
    EXPECT_THAT(ctx.Texts(), ElementsAre("DVB-T demodulation mode successfully set"));

    vzsim::ClearTrace();
    ASSERT_TRUE(r.ConfigureDemod(DvbT(), "DVB-T", VZ_RXMODE_ST188));
    auto ops = OpsOf("VzInpChannel::");
    // Guards the iterator arithmetic below, since end() - 2 is valid only with two or more
    // entries.
    ASSERT_GE(ops.size(), 2u);
    // With a positive mode the same call goes on to set the mode and then the receive control, in
    // that order and as its last two operations.
    EXPECT_THAT(std::vector<std::string>(ops.end() - 2, ops.end()),
                ElementsAre("VzInpChannel::SetRxMode", "VzInpChannel::SetRxControl"));
    int mode = 0;
    r.Channel().GetRxMode(mode);
    EXPECT_EQ(mode, VZ_RXMODE_ST188);
}

TEST_F(DemodReceiverTest, ConfigureFailures)
{
    ASSERT_TRUE(UsePort("rf", "DVB-T"));
    auto& r = MakeAs<CRfTsReceiver>(RX_TYPE_RF);
    ASSERT_TRUE(r.Init());
    // Names the device call that is made to fail, the result ConfigureDemod must then return, and
    // the complete list of texts in the order they are reported.
    struct Case {
        const char* op;
        bool result;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        // A failed validity check is reported and the parameters are still applied.
        {"VzInpChannel::CheckDemodPars",
         true,
         {"Error: failed to check DVB-T demodulation parameters validity (VOREZ_E_INVALID_ARG)",
          "DVB-T demodulation mode successfully set"}},
        {"VzInpChannel::SetDemodControl",
         false,
         {"Error: failed to set DVB-T demodulation mode (VOREZ_E_INVALID_ARG)"}},
        {"VzInpChannel::SetRxMode",
         false,
         {"DVB-T demodulation mode successfully set",
          "Error: failed to set MP2 reception mode to demodulator (VOREZ_E_INVALID_ARG)"}},
    };
    // One receiver serves all cases, so reports and injected failures have to be cleared in each
    // round or they would leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        ctx.reports.clear();
        vzsim::InjectFailure(c.op, VOREZ_E_INVALID_ARG);
        // The positive receive mode matters here, because with 0 the SetRxMode case would never
        // reach its failing call. That case has already applied the parameters, which is why its
        // success text comes before the error.
        EXPECT_EQ(r.ConfigureDemod(DvbT(), "DVB-T", VZ_RXMODE_ST188), c.result);
        EXPECT_EQ(ctx.Texts(), c.texts);
        for (const auto& rep : ctx.reports)
            EXPECT_TRUE(rep.toStatusBar && rep.toLog);
        vzsim::ClearFailures();
    }
}

TEST_F(DemodReceiverTest, TunerFrequencyIsSetIn64BitHertz)
{
    ASSERT_TRUE(UsePort("rf", "DVB-T"));
    auto& r = MakeAs<CRfTsReceiver>(RX_TYPE_RF);
    ASSERT_TRUE(r.Init());
    EXPECT_TRUE(r.SetTunerFrequency(474000000));
    std::int64_t hz = 0;
    r.Channel().GetTunerFrequency(hz);
    EXPECT_EQ(hz, 474000000);
    // This value is 1000 times 2^32, so its lower 32 bits are all zero. Cut to 32 bits anywhere on
    // the way it would become 0 Hz, while the message below must show it in full.
    EXPECT_FALSE(r.SetTunerFrequency(4294967296000LL));
    EXPECT_THAT(ctx.Texts(),
                ElementsAre("Tuner frequency set to 474000000 Hz",
                            "Error: failed to set tuner frequency  to 4294967296000 Hz (VOREZ_E_INVALID_FREQ)"));
    EXPECT_EQ(ctx.reports[1].level, LOG_ALARM);
}

TEST_F(DemodReceiverTest, IqRateIs32TimesTheSampleRateWithoutOverflow)
{
    ASSERT_TRUE(UsePort("iq"));
    auto& r = MakeAs<CIqReceiver>(RX_TYPE_IQ);
    ASSERT_TRUE(r.Init());
    // The second rate is the one that matters: 32 * 10000000 = 320000000 fits a 32-bit integer,
    // but 32 * 80000000 = 2560000000 exceeds its maximum of 2147483647.
    for (std::int32_t fs : {10000000, 80000000}) {
        ASSERT_TRUE(r.ConfigureDemod(Iq(fs), "IQ", VZ_RXMODE_STRAW));
        int v0 = 0, v1 = 0, v2 = 0, v3 = 0;
        ASSERT_TRUE(r.GetDemodControl(v0, v1, v2, v3));
        std::int64_t rate = 0;
        ASSERT_TRUE(r.GetTsRate(rate));
        // The factor is a 64-bit value so that the product is widened before multiplying; with
        // plain int the expected value itself would overflow.
        EXPECT_EQ(rate, std::int64_t{32} * v2);
        // Ties the value read back to the requested rate, so the check above cannot pass on a
        // wrong rate that merely agrees with itself.
        EXPECT_EQ(v2, fs);
    }
}

TEST_F(DemodReceiverTest, IqAndDabReadWhatIsWaitingDabInWholeWords)
{
    struct Case {
        const char* kind;
        ReceiverType type;
        VzDemodPars pars;
        // The length offered to the first Read and the length it must return. IQ data may end at
        // any byte, so 1023 stays 1023; DAB is cut to whole 4-byte words, so 1023 / 4 * 4 gives
        // 1020.
        int capacity;
        int expected;
    };
    const Case cases[] = {
        {"iq", RX_TYPE_IQ, Iq(10000000), 1023, 1023},
        {"dab", RX_TYPE_DAB, Dab(), 1023, 1020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(UsePort(c.kind));
        // Make returns the base type. A cast to a reference throws if the receiver is no
        // CDemodReceiver, so a wrong type cannot go unnoticed.
        auto& r = dynamic_cast<CDemodReceiver&>(Make(c.type));
        ASSERT_TRUE(r.Init());
        ASSERT_TRUE(r.ConfigureDemod(c.pars, c.kind, VZ_RXMODE_STRAW));
        ASSERT_TRUE(r.SetTunerFrequency(c.type == RX_TYPE_DAB ? 227360000 : 474000000));
        // ConfigureDemod already starts reception for DAB, so only a receiver that is still idle
        // is started here.
        if (!r.IsReceiving()) {
            ASSERT_TRUE(r.StartReception(false));
        }
        std::vector<std::uint8_t> buffer(1 << 20);
        // The length goes in as the capacity of the buffer and comes out as the number of bytes
        // delivered. An empty FIFO is no error: the result is VOREZ_OK with length 0.
        int length = 1 << 20;
        EXPECT_EQ(r.Read(buffer.data(), length), VOREZ_OK);
        EXPECT_EQ(length, 0) << "nothing waiting yet";

        const int load = FillFifo(4096);
        // The load must exceed the 1023 bytes offered next, so that the capacity and not the load
        // limits the first read.
        ASSERT_GE(load, 4096);
        length = c.capacity;
        EXPECT_EQ(r.Read(buffer.data(), length), VOREZ_OK);
        EXPECT_EQ(length, c.expected);
        // Measures what the first read left behind, which is what the second read should deliver
        // now that the buffer is large.
        int rest = 0;
        r.Channel().GetFifoLoad(rest);
        length = static_cast<int>(buffer.size());
        EXPECT_EQ(r.Read(buffer.data(), length), VOREZ_OK);
        // Expects the smaller of the remaining load and the buffer size, rounded down to whole
        // words for DAB. With a load of exactly 4096, IQ would have 4096 - 1023 = 3073 bytes left
        // and DAB 4096 - 1020 = 3076, already a multiple of 4.
        EXPECT_EQ(length, std::min<int>(rest, static_cast<int>(buffer.size())) / (c.type == RX_TYPE_DAB ? 4 : 1) *
                              (c.type == RX_TYPE_DAB ? 4 : 1));
    }
}

TEST_F(DemodReceiverTest, DabConfigureUsesMode20StartsAndSelectsTheEnsemble)
{
    ASSERT_TRUE(UsePort("dab"));
    auto& r = MakeAs<CDabReceiver>(RX_TYPE_DAB);
    ASSERT_TRUE(r.Init());
    vzsim::ClearTrace();
    // Asks for VZ_RXMODE_ST188 on purpose: the mode read back further down is VZ_RXMODE_STRAW, so
    // the DAB receiver puts its own mode in place of the caller's.
    ASSERT_TRUE(r.ConfigureDemod(Dab(), "DAB", VZ_RXMODE_ST188));
    EXPECT_TRUE(r.IsReceiving());
    auto ops = OpsOf("VzInpChannel::");
    // Gives the index of the first occurrence, or ops.size() for an operation that was not traced.
    // An operation missing on the left of a comparison below therefore makes it fail.
    auto at = [&](const std::string& op) { return std::find(ops.begin(), ops.end(), op) - ops.begin(); };
    EXPECT_LT(at("VzInpChannel::SetDemodControl"), at("VzInpChannel::SetRxMode"));
    EXPECT_LT(at("VzInpChannel::SetRxMode"), at("VzInpChannel::ClearFlags"));
    // The stream selection has to be the last step, after the parameters, the receive mode and the
    // start of reception.
    EXPECT_EQ(ops.back(), "VzInpChannel::SetStreamSelection");
    int mode = 0;
    r.Channel().GetRxMode(mode);
    EXPECT_EQ(mode, VZ_RXMODE_STRAW);
    VzStreamSelPars sel;
    ASSERT_EQ(r.Channel().GetStreamSelection(VZ_STREAMSEL_DAB_ETI, sel), VOREZ_OK);
    EXPECT_EQ(sel.type, VZ_STREAMSEL_DAB_ETI);
}

TEST_F(DemodReceiverTest, DabFailuresAreReported)
{
    ASSERT_TRUE(UsePort("dab"));
    auto& r = MakeAs<CDabReceiver>(RX_TYPE_DAB);
    ASSERT_TRUE(r.Init());

    vzsim::InjectFailure("VzInpChannel::SetRxControl", VOREZ_E_INTERNAL, 1, 1);
    EXPECT_FALSE(r.ConfigureDemod(Dab(), "DAB", 20));
    // Counts this one text instead of comparing the whole list, so whatever else is reported on
    // the way does not matter.
    EXPECT_EQ(ctx.Count("Error: failed to start DAB reception"), 1);
    vzsim::ClearFailures();

    ctx.reports.clear();
    // The failure is set to last for three calls, one for each of the three methods that follow.
    vzsim::InjectFailure("VzInpChannel::SetStreamSelection", VOREZ_E_NOT_LOCKED, 3);
    EXPECT_FALSE(r.ConfigureDemod(Dab(), "DAB", 20));
    EXPECT_FALSE(r.SelectEtiStream());
    // The first value comes back as subChannelId and the last as streamType; the four between them
    // are passed on but not checked here.
    const std::int32_t service[6] = {2, 0, 72, 0x0103, 1, VZ_DAB_STREAM_AAC};
    EXPECT_FALSE(r.SelectService(service));
    // The parameters were applied before the default selection failed, so the success text stands
    // first although ConfigureDemod returned false.
    EXPECT_THAT(ctx.Texts(), ElementsAre("DAB demodulation mode successfully set",
                                         "Error: failed to set default stream selection (VOREZ_E_NOT_LOCKED)",
                                         "Error: failed to select DAB ETI stream (VOREZ_E_NOT_LOCKED)",
                                         "Error: failed to select DAB stream (VOREZ_E_NOT_LOCKED)"));
    vzsim::ClearFailures();

    vzsim::ClearTrace();
    // The same record is accepted once the failure is gone, which shows that the refusal above
    // came from the device call and not from the values.
    EXPECT_TRUE(r.SelectService(service));
    VzStreamSelPars sel;
    ASSERT_EQ(r.Channel().GetStreamSelection(VZ_STREAMSEL_DAB, sel), VOREZ_OK);
    EXPECT_EQ(sel.u.dab.subChannelId, 2);
    EXPECT_EQ(sel.u.dab.streamType, VZ_DAB_STREAM_AAC);
}

TEST_F(DemodReceiverTest, DabRateOfTheEnsembleNeedsNoDevice)
{
    CDabReceiver r(ctx); // never attached
    // With option 0 the rate is the fixed 2048000 bit/s of the ensemble. The empty trace proves
    // that no device call was made to obtain it.
    ctx.modulationOption = 0;
    vzsim::ClearTrace();
    std::int64_t rate = 0;
    EXPECT_TRUE(r.GetTsRate(rate));
    EXPECT_EQ(rate, 2048000);
    EXPECT_THAT(vzsim::TraceOps(), IsEmpty());

    // Any fixed answer is gone with option 1: the rate now has to come from the channel, which was
    // never attached, so the call must fail.
    ctx.modulationOption = 1;
    ctx.debug1 = true;
    EXPECT_FALSE(r.GetTsRate(rate));
    ASSERT_EQ(ctx.reports.size(), 1u);
    // Compares only the beginning of the text and leaves the result code in the parentheses open.
    EXPECT_EQ(ctx.reports[0].text.rfind("Error: failed to get input TS rate (", 0), 0u);
}

TEST_F(DemodReceiverTest, PlpAndT2miSelectionsUseTheirRecords)
{
    ASSERT_TRUE(UsePort("rf", "DVB-T2"));
    auto& r = MakeAs<CRfTsReceiver>(RX_TYPE_RF);
    ASSERT_TRUE(r.Init());
    ASSERT_TRUE(r.ConfigureDemod(DvbT2(), "DVB-T2", VZ_RXMODE_ST188));

    vzsim::ClearTrace();
    ASSERT_TRUE(r.SelectT2Plp(1));
    // The PLP is sent together with -1 for the common PLP, and both are confirmed by reading the
    // selection back from the device.
    EXPECT_THAT(Calls("VzInpChannel::SetStreamSelection"),
                ElementsAre("VzInpChannel::SetStreamSelection(1, 1, -1, 0, 0, 0, 0)"));
    EXPECT_EQ(r.SelectedPlp(), 1);
    VzStreamSelPars sel;
    ASSERT_EQ(r.Channel().GetStreamSelection(VZ_STREAMSEL_DVBT2, sel), VOREZ_OK);
    EXPECT_EQ(sel.u.dvbt2.plpId, 1);
    EXPECT_EQ(sel.u.dvbt2.commonPlpId, -1);
    // Starts at a value that no selection here can produce, so a getter that returns true without
    // writing its result would be caught.
    int plp = -9;
    ASSERT_TRUE(r.GetSelectedT2Plp(plp));
    EXPECT_EQ(plp, 1);

    // Automatic selection keeps the PLP that the device took, so that the
    // PLP statistics are asked for a real PLP.
    ASSERT_TRUE(r.SelectT2Plp(VZ_PLP_AUTO));
    ASSERT_TRUE(r.GetSelectedT2Plp(plp));
    EXPECT_GE(plp, 0);
    EXPECT_EQ(r.SelectedPlp(), plp);

    // The automatic rate reaches the device as a bit rate of -1, as the read back below shows.
    ASSERT_TRUE(r.SetT2miOutput(VZ_T2MI_RATE_AUTO, 4096));
    ASSERT_EQ(r.Channel().GetStreamSelection(VZ_STREAMSEL_T2MI, sel), VOREZ_OK);
    EXPECT_EQ(sel.u.t2mi.pid, 4096);
    EXPECT_EQ(sel.u.t2mi.bitrate, -1);
    // Successful selections say nothing; the only text is still the one from ConfigureDemod.
    EXPECT_THAT(ctx.Texts(), ElementsAre("DVB-T2 demodulation mode successfully set"));

    ctx.reports.clear();
    // Three failures for three setters: the T2 PLP, the C2 PLP and the T2MI output.
    vzsim::InjectFailure("VzInpChannel::SetStreamSelection", VOREZ_E_INVALID_ARG, 3);
    EXPECT_FALSE(r.SelectT2Plp(7));
    EXPECT_FALSE(r.SelectC2Plp(7));
    EXPECT_FALSE(r.SetT2miOutput(3000000, 4096));
    // A refused selection must not be remembered: SelectedPlp still gives the PLP the device took
    // earlier, not 7.
    EXPECT_EQ(r.SelectedPlp(), plp);
    vzsim::InjectFailure("VzInpChannel::GetStreamSelection", VOREZ_E_NOT_LOCKED, 2);
    EXPECT_FALSE(r.GetSelectedT2Plp(plp));
    EXPECT_FALSE(r.GetSelectedC2Plp(plp));
    EXPECT_THAT(ctx.Texts(), ElementsAre("Error: failed to set DVB-T2 PLP #7 selection (VOREZ_E_INVALID_ARG)",
                                         "Error: failed to set DVB-C2 PLP #7 selection (VOREZ_E_INVALID_ARG)",
                                         "Error: failed to set T2MI output bit rate: 3000000 (VOREZ_E_INVALID_ARG)",
                                         "Error: failed to get selected DVB-T2 PLP (VOREZ_E_NOT_LOCKED)",
                                         "Error: failed to get selected DVB-C2 PLP (VOREZ_E_NOT_LOCKED)"));
    for (const auto& rep : ctx.reports)
        EXPECT_TRUE(rep.toStatusBar && rep.level == LOG_ALARM);
}

TEST_F(DemodReceiverTest, C2PlpSelectionNamesTheDataSliceAutomatically)
{
    ASSERT_TRUE(UsePort("rf", "DVB-C2"));
    auto& r = MakeAs<CRfTsReceiver>(RX_TYPE_RF);
    ASSERT_TRUE(r.Init());
    VzDemodPars c2;
    c2.modType = VZ_MOD_DVBC2;
    c2.u.dvbc2.bandwidth = 8;
    ASSERT_TRUE(r.ConfigureDemod(c2, "DVB-C2", VZ_RXMODE_ST188));
    vzsim::ClearTrace();
    ASSERT_TRUE(r.SelectC2Plp(2));
    EXPECT_EQ(r.SelectedPlp(), 2);
    // The caller names only PLP 2. The -2 in front of it is what the receiver fills in for the
    // data slice, and the -1 after it matches the value sent for the common PLP in the T2 test.
    EXPECT_THAT(Calls("VzInpChannel::SetStreamSelection"),
                ElementsAre("VzInpChannel::SetStreamSelection(2, -2, 2, -1, 0, 0, 0)"));
    int plp = -9;
    ASSERT_TRUE(r.GetSelectedC2Plp(plp));
    EXPECT_EQ(plp, 2);
}

TEST_F(DemodReceiverTest, LnbAcceptsOnly13Or18Volts)
{
    ASSERT_TRUE(UsePort("rf", "DVB-S2"));
    auto& r = MakeAs<CRfTsReceiver>(RX_TYPE_RF);
    ASSERT_TRUE(r.Init());
    // A null failOp means nothing is injected. Otherwise result is both the injected code and the
    // one ConfigureLnb must return unchanged. A negative level skips reading the state back.
    struct Case {
        bool enable;
        int voltage;
        bool tone;
        const char* failOp;
        VzResult result;
        std::vector<std::string> ops;
        int level;
    };
    // The order is enable, voltage, tone, and the sequence stops at the first failing call. 14 V
    // is refused before any call is made, and switching off needs LnbEnable alone, whatever
    // voltage and tone are passed.
    const Case cases[] = {
        {true,
         18,
         true,
         nullptr,
         VOREZ_OK,
         {"VzInpChannel::LnbEnable", "VzInpChannel::LnbSetVoltage", "VzInpChannel::LnbEnableTone"},
         VZ_LNB_18V},
        {true,
         13,
         false,
         nullptr,
         VOREZ_OK,
         {"VzInpChannel::LnbEnable", "VzInpChannel::LnbSetVoltage", "VzInpChannel::LnbEnableTone"},
         VZ_LNB_13V},
        {true, 14, true, nullptr, RX_REFUSED, {}, -1},
        {false, 18, true, nullptr, VOREZ_OK, {"VzInpChannel::LnbEnable"}, -1},
        {false, 18, true, "VzInpChannel::LnbEnable", VOREZ_E_NOT_SUPPORTED, {"VzInpChannel::LnbEnable"}, -1},
        {true, 18, true, "VzInpChannel::LnbEnable", VOREZ_E_NOT_SUPPORTED, {"VzInpChannel::LnbEnable"}, -1},
        {true,
         13,
         true,
         "VzInpChannel::LnbSetVoltage",
         VOREZ_E_INTERNAL,
         {"VzInpChannel::LnbEnable", "VzInpChannel::LnbSetVoltage"},
         -1},
        {true,
         13,
         true,
         "VzInpChannel::LnbEnableTone",
         VOREZ_E_INTERNAL,
         {"VzInpChannel::LnbEnable", "VzInpChannel::LnbSetVoltage", "VzInpChannel::LnbEnableTone"},
         -1},
    };
    for (const Case& c : cases) {
        // The null pointer is replaced by an empty string because appending a null char pointer to
        // a std::string is undefined.
        SCOPED_TRACE(std::to_string(c.enable) + " " + std::to_string(c.voltage) + " " + (c.failOp ? c.failOp : ""));
        if (c.failOp)
            vzsim::InjectFailure(c.failOp, c.result);
        vzsim::ClearTrace();
        EXPECT_EQ(r.ConfigureLnb(c.enable, c.voltage, c.tone), c.result);
        EXPECT_EQ(OpsOf("VzInpChannel::Lnb"), c.ops);
        if (c.level >= 0) {
            // The tone starts as the opposite of the expected value, so the check below fails if
            // the state is never written.
            bool enabled = false, tone = !c.tone;
            int level = -1;
            ASSERT_EQ(r.Channel().LnbGetState(enabled, level, tone), VOREZ_OK);
            EXPECT_TRUE(enabled);
            EXPECT_EQ(level, c.level);
            EXPECT_EQ(tone, c.tone);
        }
        vzsim::ClearFailures();
    }
    // Even the failing cases report nothing; the caller learns of them only through the result
    // code.
    EXPECT_THAT(ctx.reports, IsEmpty());
}

TEST_F(DemodReceiverTest, RefusedLnbVoltageLeavesTheSupplyAsItWas)
{
    ASSERT_TRUE(UsePort("rf", "DVB-S2"));
    auto& r = MakeAs<CRfTsReceiver>(RX_TYPE_RF);
    ASSERT_TRUE(r.Init());
    // Brings the supply into a known state first: 13 V chosen, then switched off, with no tone.
    ASSERT_EQ(r.ConfigureLnb(true, 13, false), VOREZ_OK);
    ASSERT_EQ(r.ConfigureLnb(false, 13, false), VOREZ_OK);
    // Covers the neighbours of both accepted values, zero, and -13, which would pass if the sign
    // were lost.
    for (int voltage : {0, 12, 14, 17, 19, -13}) {
        SCOPED_TRACE(voltage);
        vzsim::ClearTrace();
        // Asks for supply and tone on, the opposite of the present state, so a partly applied
        // request would show up below.
        EXPECT_EQ(r.ConfigureLnb(true, voltage, true), RX_REFUSED);
        EXPECT_THAT(OpsOf("VzInpChannel::Lnb"), IsEmpty());
        bool enabled = true, tone = true;
        int level = -1;
        ASSERT_EQ(r.Channel().LnbGetState(enabled, level, tone), VOREZ_OK);
        EXPECT_FALSE(enabled);
        EXPECT_EQ(level, VZ_LNB_13V);
        EXPECT_FALSE(tone);
    }
    // Switching off needs no voltage.
    EXPECT_EQ(r.ConfigureLnb(false, 14, false), VOREZ_OK);
    EXPECT_THAT(ctx.reports, IsEmpty());
}

// Bit error rates that are kept per layer. ISDB-T asks for them with sub ids 1, 2 and 4, DVB-T
// with sub id 0.
bool IsLayerId(std::int32_t id)
{
    return id == VZ_STAT_BER_POSTVIT || id == VZ_STAT_BER_PRERS || id == VZ_STAT_BER_PREVIT;
}

// Bit error rates that belong to a PLP, so for DVB-T2 their sub id is the number of the selected
// PLP.
bool IsPlpId(std::int32_t id)
{
    return id == VZ_STAT_BER_POSTBCH || id == VZ_STAT_BER_POSTLDPC || id == VZ_STAT_BER_PREBCH ||
           id == VZ_STAT_BER_PRELDPC;
}

TEST_F(DemodReceiverTest, StatisticsGetTheSubIdOfTheirStandard)
{
    // A plp of -1 means that none is selected. The matches function picks out the statistics whose
    // sub id must equal subId.
    struct Case {
        const char* ifName;
        VzDemodPars pars;
        int plp;
        bool (*matches)(std::int32_t);
        std::int32_t subId;
    };
    const Case cases[] = {
        {"DVB-T", DvbT(), -1, IsLayerId, 0},
        {"DVB-T2", DvbT2(), 1, IsPlpId, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ifName);
        ASSERT_TRUE(UsePort("rf", c.ifName));
        auto& r = MakeAs<CRfTsReceiver>(RX_TYPE_RF);
        ASSERT_TRUE(r.Init());
        ASSERT_TRUE(r.ConfigureDemod(c.pars, c.ifName, VZ_RXMODE_ST188));
        ASSERT_TRUE(r.SetTunerFrequency(474000000));
        if (c.plp >= 0) {
            ASSERT_TRUE(r.SelectT2Plp(c.plp));
        }
        ASSERT_TRUE(r.StartReception(false));
        // Lets simulated time pass after the start, before the statistics are asked for.
        vzsim::AdvanceMs(100);

        VzStatistic stats[100];
        // Goes in as the capacity of the array and comes out as the number of entries filled.
        int count = 100;
        ASSERT_TRUE(r.GetStatistics(stats, count));
        int matched = 0;
        for (int i = 0; i < count; ++i) {
            if (!c.matches(stats[i].id))
                continue;
            ++matched;
            EXPECT_EQ(stats[i].subId, c.subId) << stats[i].id;
            EXPECT_EQ(stats[i].result, VOREZ_OK) << stats[i].id;
        }
        // Without this the test would pass when no statistic matched and the loop checked nothing.
        EXPECT_GT(matched, 0);
    }
}

TEST_F(DemodReceiverTest, IsdbTStatisticsAreAskedForEachLayerWithinTheCapacity)
{
    ASSERT_TRUE(UsePort("rf", "ISDB-T"));
    auto& r = MakeAs<CRfTsReceiver>(RX_TYPE_RF);
    ASSERT_TRUE(r.Init());
    ASSERT_TRUE(r.ConfigureDemod(IsdbT(), "ISDB-T", VZ_RXMODE_ST188));
    ASSERT_TRUE(r.SetTunerFrequency(557142857));
    ASSERT_TRUE(r.StartReception(false));
    vzsim::AdvanceMs(100);

    VzStatistic supported[100];
    int n = 100;
    ASSERT_EQ(r.Channel().GetSupportedStatistics(n, supported), VOREZ_OK);
    // Positions of the per-layer statistics within the supported list; the entries appended later
    // follow this order.
    std::vector<int> layerIdx;
    for (int i = 0; i < n; ++i)
        if (IsLayerId(supported[i].id))
            layerIdx.push_back(i);
    ASSERT_FALSE(layerIdx.empty());
    const int k = static_cast<int>(layerIdx.size());

    VzStatistic stats[100];
    int count = 100;
    ASSERT_TRUE(r.GetStatistics(stats, count));
    // Each of the k layer statistics takes two entries beyond its place in the supported list.
    // With n = 10 and k = 3 that makes 16.
    ASSERT_EQ(count, n + 2 * k);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(stats[i].id, supported[i].id);
        // The first n entries keep the order of the device's list; only the layer statistics have
        // their sub id replaced, by 1.
        EXPECT_EQ(stats[i].subId, IsLayerId(stats[i].id) ? 1 : supported[i].subId);
    }
    // The extra entries come in pairs, sub id 2 before 4, so statistic j sits at n + 2j and n + 2j
    // + 1. For j = 1 these are n + 2 and n + 3.
    for (int j = 0; j < k; ++j) {
        EXPECT_EQ(stats[n + 2 * j].id, supported[layerIdx[j]].id);
        EXPECT_EQ(stats[n + 2 * j].subId, 2);
        EXPECT_EQ(stats[n + 2 * j + 1].id, supported[layerIdx[j]].id);
        EXPECT_EQ(stats[n + 2 * j + 1].subId, 4);
    }
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(stats[i].result, VOREZ_OK) << stats[i].id << "/" << stats[i].subId;

    // One free entry: only layer B of the first layer statistic fits.
    count = n + 1;
    ASSERT_TRUE(r.GetStatistics(stats, count));
    ASSERT_EQ(count, n + 1);
    EXPECT_EQ(stats[n].id, supported[layerIdx[0]].id);
    EXPECT_EQ(stats[n].subId, 2);
}

} // namespace
