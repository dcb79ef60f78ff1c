// Demodulating ports: parameters, the four control values, tuner, stream
// selection, statistics with their value types and sub-ids, LNB; and the IO
// configuration and detection rules of the other kinds.
#include <gtest/gtest.h>

#include <vorez/VzSim.h>
#include <vorez/vorez.h>

#include <algorithm>
#include <vector>

namespace {

constexpr std::int64_t kAsi = 4702145000, kSdi = 4702154000, kT2 = 4702131000, kMulti = 4702138000, kSat = 4702137000,
                       kIp = 4702160000;

// Runs on the manual clock, so no call waits for time to pass, and lock and statistics follow from
// the calls made. Attach prepares a demodulating port, Stats collects its statistics and Find
// picks one out. Tests of other port kinds attach dev and ch themselves.
class VzSimDemod : public ::testing::Test {
protected:
    void SetUp() override
    {
        vzsim::Reset();
        vzsim::UseManualClock(true);
    }
    void TearDown() override { vzsim::Reset(); }
    void Attach(std::int64_t serial, int port)
    {
        ASSERT_EQ(dev.AttachToSerial(serial), VOREZ_OK);
        ASSERT_EQ(ch.AttachToPort(dev, port), VOREZ_OK);
        // The result is not checked; a port that refuses the demodulation standard shows up in the
        // calls that follow.
        ch.SetIoConfig(VZ_IOCONFIG_IOSTD, VZ_IOCONFIG_DEMOD, -1);
    }
    // Works in two steps: GetSupportedStatistics fills in the ids, then GetStatistics reads a
    // value for each. The second call succeeds even when single statistics have none; those carry
    // their own error in result.
    std::vector<VzStatistic> Stats()
    {
        std::vector<VzStatistic> s(100);
        // Capacity on the way in, number of entries on the way out; the resize below cuts the
        // unused rest.
        int n = 100;
        EXPECT_EQ(ch.GetSupportedStatistics(n, s.data()), VOREZ_OK);
        s.resize(static_cast<size_t>(n));
        EXPECT_EQ(ch.GetStatistics(n, s.data()), VOREZ_OK);
        return s;
    }
    // Returns a pointer into the caller's vector, or null if the id is absent. It dangles once the
    // vector is assigned anew, as with a second s = Stats().
    static const VzStatistic* Find(const std::vector<VzStatistic>& s, int id)
    {
        auto it = std::find_if(s.begin(), s.end(), [&](const VzStatistic& x) { return x.id == id; });
        return it == s.end() ? nullptr : &*it;
    }
    VzDevice dev;
    VzInpChannel ch;
};

TEST_F(VzSimDemod, ParametersAreCheckedAgainstThePortsStandards)
{
    Attach(kSat, 1);
    struct Row {
        int modType;
        int annex;
        VzResult expected;
    } rows[] = {
        {VZ_MOD_DVBS_QPSK, 0, VOREZ_OK},
        {VZ_MOD_DVBS2, 0, VOREZ_OK},
        {VZ_MOD_DVBS2_16APSK, 0, VOREZ_E_INVALID_MODE}, // APSK mode is off
        {VZ_MOD_DVBT, 0, VOREZ_E_NOT_SUPPORTED},
        {VZ_MOD_QAM64, VZ_QAM_J83_A, VOREZ_E_NOT_SUPPORTED},
        {VZ_MOD_QAM64, 7, VOREZ_E_INVALID_ARG},
        {VZ_MOD_DVBS2X_FIRST, 0, VOREZ_OK}, // L.3 port
        {999, 0, VOREZ_E_INVALID_ARG},
    };
    for (const auto& r : rows) {
        VzDemodPars d;
        d.modType = r.modType;
        // Written for all rows, though only the QAM ones give it a meaning; the others put 0 in
        // the union.
        d.u.qam.annex = r.annex;
        EXPECT_EQ(ch.CheckDemodPars(d), r.expected) << r.modType;
    }
    // Set through the device while ch stays attached; the channel's next check must already accept
    // APSK.
    ASSERT_EQ(dev.SetIoConfig(1, VZ_IOCONFIG_APSK, VZ_IOCONFIG_APSK_ON, -1), VOREZ_OK);
    VzDemodPars apsk;
    apsk.modType = VZ_MOD_DVBS2_16APSK;
    EXPECT_EQ(ch.CheckDemodPars(apsk), VOREZ_OK);
    int v = 0, sub = 0;
    ASSERT_EQ(dev.GetIoConfig(1, VZ_IOCONFIG_APSK, v, sub), VOREZ_OK);
    EXPECT_EQ(v, VZ_IOCONFIG_APSK_ON);
    EXPECT_EQ(dev.GetIoConfig(2, VZ_IOCONFIG_APSK, v, sub), VOREZ_E_NOT_SUPPORTED) << "port 2 has no APSK";

    VzDemodPars iq;
    iq.modType = VZ_MOD_IQDIRECT;
    VzInpChannel iqCh;
    VzDevice multi;
    ASSERT_EQ(multi.AttachToSerial(kMulti), VOREZ_OK);
    ASSERT_EQ(iqCh.AttachToPort(multi, 3), VOREZ_OK);
    iq.u.iq = {8000000, 0, 0};
    EXPECT_EQ(iqCh.CheckDemodPars(iq), VOREZ_E_INVALID_ARG) << "sample rate 0";
    // Changes the sample rate alone, so the refusal above can only come from the 0.
    iq.u.iq.sampleRate = 9142857;
    EXPECT_EQ(iqCh.CheckDemodPars(iq), VOREZ_OK);
}

TEST_F(VzSimDemod, ControlValuesAndLockFollowConfiguration)
{
    Attach(kSat, 1);
    int v0, v1, v2, v3;
    // Parameters have to be set before they can be read; until then the port says so instead of
    // returning defaults.
    EXPECT_EQ(ch.GetDemodControl(v0, v1, v2, v3), VOREZ_E_NOT_CONFIGURED);
    VzDemodPars d;
    d.modType = VZ_MOD_DVBS2;
    d.u.dvbs2 = {0xF, 3, 48, 12, -1};
    ASSERT_EQ(ch.SetDemodControl(d), VOREZ_OK);
    ASSERT_EQ(ch.GetDemodControl(v0, v1, v2, v3), VOREZ_OK);
    // The four-value form reports what the demodulator found, here 8PSK for a request of plain
    // DVB-S2. The structure form below returns the request itself, with modType still
    // VZ_MOD_DVBS2.
    EXPECT_EQ(v0, VZ_MOD_DVBS2_8PSK) << "the constellation found";
    EXPECT_EQ(v1, 2) << "code rate 3/4";
    EXPECT_EQ(v2, 27500000);
    VzDemodPars back;
    ASSERT_EQ(ch.GetDemodControl(back), VOREZ_OK);
    EXPECT_EQ(back.modType, VZ_MOD_DVBS2);
    EXPECT_EQ(back.u.dvbs2.fecFrame, 12);

    int pck, clk, lock, res;
    ASSERT_EQ(ch.GetStatus(pck, clk, lock, res), VOREZ_OK);
    // The demodulator is configured but has no frequency yet. Lock needs both, and comes only
    // after the accepted tuning below.
    EXPECT_EQ(lock, VZ_STATUS_NOLOCK) << "not tuned yet";
    EXPECT_EQ(ch.SetTunerFrequency(500'000'000, -1), VOREZ_E_INVALID_FREQ) << "outside L-band";
    ASSERT_EQ(ch.SetTunerFrequency(1'550'000'000, -1), VOREZ_OK);
    ASSERT_EQ(ch.GetStatus(pck, clk, lock, res), VOREZ_OK);
    EXPECT_EQ(lock, VZ_STATUS_LOCK);
    std::int64_t f = 0;
    ASSERT_EQ(ch.GetTunerFrequency(f), VOREZ_OK);
    EXPECT_EQ(f, 1'550'000'000);

    VzInpChannel asi;
    VzDevice a;
    ASSERT_EQ(a.AttachToSerial(kAsi), VOREZ_OK);
    ASSERT_EQ(asi.AttachToPort(a, 1), VOREZ_OK);
    // A port without a demodulator answers NOT_SUPPORTED, unlike the NOT_CONFIGURED of a
    // demodulating port not yet set up.
    EXPECT_EQ(asi.GetDemodControl(v0, v1, v2, v3), VOREZ_E_NOT_SUPPORTED);
    EXPECT_EQ(asi.SetTunerFrequency(1'550'000'000, -1), VOREZ_E_NOT_SUPPORTED);
}

TEST_F(VzSimDemod, DemodulationNeedsTheDemodulationIoStandard)
{
    ASSERT_EQ(dev.AttachToSerial(kMulti), VOREZ_OK);
    ASSERT_EQ(ch.AttachToPort(dev, 1), VOREZ_OK);
    ASSERT_EQ(dev.SetIoConfig(1, VZ_IOCONFIG_IODIR, VZ_IOCONFIG_DISABLED, -1), VOREZ_OK);
    // Starting at -1 sets all bits, so the test for a cleared input bit cannot pass unless the
    // call writes a value.
    int dir = -1;
    ASSERT_EQ(dev.GetIoDirection(1, dir), VOREZ_OK);
    // Only the input bit is compared, as the direction value may carry others.
    EXPECT_EQ(dir & VZ_IODIR_INPUT, 0);
    ASSERT_EQ(dev.SetIoConfig(1, VZ_IOCONFIG_IODIR, VZ_IOCONFIG_INPUT, VZ_IOCONFIG_INPUT), VOREZ_OK);
    ASSERT_EQ(dev.SetIoConfig(1, VZ_IOCONFIG_IOSTD, VZ_IOCONFIG_DEMOD, -1), VOREZ_OK);
    ASSERT_EQ(dev.GetIoDirection(1, dir), VOREZ_OK);
    EXPECT_EQ(dir & VZ_IODIR_INPUT, VZ_IODIR_INPUT);
    EXPECT_EQ(dev.SetIoConfig(1, VZ_IOCONFIG_IOSTD, VZ_IOCONFIG_ASI, -1), VOREZ_E_NOT_SUPPORTED);
    // A port number the device does not have is reported as such, even with a standard that port 1
    // accepts.
    EXPECT_EQ(dev.SetIoConfig(9, VZ_IOCONFIG_IOSTD, VZ_IOCONFIG_DEMOD, -1), VOREZ_E_NO_SUCH_PORT);
}

TEST_F(VzSimDemod, T2PlpsSelectionAndPlpStatistics)
{
    Attach(kT2, 1);
    VzDemodPars d;
    d.modType = VZ_MOD_DVBT2;
    d.u.dvbt2 = {4, 0};
    // Tuned before the demodulator is set, the reverse of the lock test; lock has to come in
    // either order.
    ASSERT_EQ(ch.SetTunerFrequency(506'000'000, -1), VOREZ_OK);
    ASSERT_EQ(ch.SetDemodControl(d), VOREZ_OK);

    auto s = Stats();
    const VzStatistic* plps = Find(s, VZ_STAT_T2_PLPS);
    ASSERT_NE(plps, nullptr);
    EXPECT_EQ(plps->result, VOREZ_OK);
    // Asserted, because the index below relies on there being three entries.
    ASSERT_EQ(plps->value.plps.count, 3);
    EXPECT_EQ(plps->value.plps.ids[2], 2);

    VzStreamSelPars sel;
    sel.type = VZ_STREAMSEL_DVBT2;
    sel.u.dvbt2 = {7, -1};
    EXPECT_EQ(ch.SetStreamSelection(sel), VOREZ_E_INVALID_ARG) << "no PLP 7";
    sel.u.dvbt2 = {VZ_PLP_AUTO, -1};
    ASSERT_EQ(ch.SetStreamSelection(sel), VOREZ_OK);
    VzStreamSelPars got;
    ASSERT_EQ(ch.GetStreamSelection(VZ_STREAMSEL_DVBT2, got), VOREZ_OK);
    // The request is resolved when it is stored, so a reader gets a real PLP id and not
    // VZ_PLP_AUTO.
    EXPECT_EQ(got.u.dvbt2.plpId, 0) << "automatic reads back as the PLP in use";

    // Sub-ids of PLP statistics: the PLP in use, -1/-2 meaning it, others not valid.
    struct Row {
        int subId;
        VzResult result;
        int subOut;
    } rows[] = {{0, VOREZ_OK, 0},
                {-1, VOREZ_OK, 0},
                {VZ_PLP_AUTO, VOREZ_OK, 0},
                {2, VOREZ_E_NOT_LOCKED, 2},
                {9, VOREZ_E_INVALID_ARG, 9}};
    for (const auto& r : rows) {
        VzStatistic st;
        st.id = VZ_STAT_BER_POSTBCH;
        st.subId = r.subId;
        // The call returns OK for all rows; the outcome for the one statistic is in st.result.
        ASSERT_EQ(ch.GetStatistics(1, &st), VOREZ_OK);
        EXPECT_EQ(st.result, r.result) << r.subId;
        EXPECT_EQ(st.subId, r.subOut) << r.subId;
        // The value is looked at only when the result is OK.
        if (r.result == VOREZ_OK) {
            EXPECT_EQ(st.valueType, VZ_STAT_VT_DOUBLE);
            EXPECT_DOUBLE_EQ(st.value.d, 2.0e-8);
        }
    }
    // An explicit id must read back as given, which differs from the 0 that automatic selection
    // gave.
    sel.u.dvbt2 = {2, -1};
    ASSERT_EQ(ch.SetStreamSelection(sel), VOREZ_OK);
    ASSERT_EQ(ch.GetStreamSelection(VZ_STREAMSEL_DVBT2, got), VOREZ_OK);
    EXPECT_EQ(got.u.dvbt2.plpId, 2);

    VzStreamSelPars t2mi;
    t2mi.type = VZ_STREAMSEL_T2MI;
    t2mi.u.t2mi = {4096, -1};
    EXPECT_EQ(ch.SetStreamSelection(t2mi), VOREZ_OK);
    t2mi.u.t2mi = {9000, -1};
    EXPECT_EQ(ch.SetStreamSelection(t2mi), VOREZ_E_INVALID_ARG);
}

TEST_F(VzSimDemod, StatisticValueTypesAndUnlockedValues)
{
    Attach(kSat, 1);
    // Read before tuning: the statistics are listed with their value types, but those that need a
    // signal in lock carry an error.
    auto s = Stats();
    ASSERT_NE(Find(s, VZ_STAT_SNR), nullptr);
    EXPECT_EQ(Find(s, VZ_STAT_SNR)->valueType, VZ_STAT_VT_INT) << "satellite SNR in tenths";
    EXPECT_EQ(Find(s, VZ_STAT_SNR)->result, VOREZ_E_NOT_LOCKED);
    ASSERT_NE(Find(s, VZ_STAT_LOCK), nullptr);
    // Being unlocked is a valid answer for the lock statistic itself, so its result is OK and its
    // value false.
    EXPECT_EQ(Find(s, VZ_STAT_LOCK)->result, VOREZ_OK);
    EXPECT_FALSE(Find(s, VZ_STAT_LOCK)->value.b);
    // The level needs no lock. At 75 ohm 0 dBmV is about -48.75 dBm, so -48.05 dBm is 0.7 dBmV, or
    // 7 in tenths.
    EXPECT_EQ(Find(s, VZ_STAT_RFLEVEL)->value.i, 7); // -48.05 dBm

    VzDemodPars d;
    d.modType = VZ_MOD_DVBS_QPSK;
    ASSERT_EQ(ch.SetTunerFrequency(1'200'000'000, -1), VOREZ_OK);
    ASSERT_EQ(ch.SetDemodControl(d), VOREZ_OK);
    s = Stats();
    EXPECT_EQ(Find(s, VZ_STAT_SNR)->result, VOREZ_OK);
    // In tenths, so 14.2 dB.
    EXPECT_EQ(Find(s, VZ_STAT_SNR)->value.i, 142);
    EXPECT_TRUE(Find(s, VZ_STAT_LOCK)->value.b);
    EXPECT_TRUE(Find(s, VZ_STAT_FEC_LOCK)->value.b);

    // Overrides one statistic of one port from the test side. The value type has to match the
    // union member written, here the integer.
    VzStatistic over;
    over.id = VZ_STAT_MER;
    over.valueType = VZ_STAT_VT_INT;
    over.value.i = 99;
    ASSERT_TRUE(vzsim::SetStatistic(kSat, 1, over));
    s = Stats();
    EXPECT_EQ(Find(s, VZ_STAT_MER)->value.i, 99);

    VzStatistic unknown;
    unknown.id = 0x7777;
    ASSERT_EQ(ch.GetStatistics(1, &unknown), VOREZ_OK);
    // An unknown id does not fail the whole call; only its own entry is marked.
    EXPECT_EQ(unknown.result, VOREZ_E_NOT_SUPPORTED);

    VzStatistic few[2];
    int n = 2;
    EXPECT_EQ(ch.GetSupportedStatistics(n, few), VOREZ_E_BUF_TOO_SMALL);
    // The count stays at the capacity passed in, so it does not tell the caller how much room is
    // needed.
    EXPECT_EQ(n, 2);

    // Cable SNR is a double in dB.
    VzDevice m;
    VzInpChannel c2;
    ASSERT_EQ(m.AttachToSerial(kMulti), VOREZ_OK);
    ASSERT_EQ(c2.AttachToPort(m, 1), VOREZ_OK);
    std::vector<VzStatistic> cs(100);
    int cn = 100;
    // Only the list of supported statistics is read, with no tuning and no demodulation set, since
    // it already carries the value type.
    ASSERT_EQ(c2.GetSupportedStatistics(cn, cs.data()), VOREZ_OK);
    // Without this flag the loop would pass even if no SNR entry were listed.
    bool found = false;
    for (int i = 0; i < cn; ++i)
        if (cs[static_cast<size_t>(i)].id == VZ_STAT_SNR) {
            found = true;
            EXPECT_EQ(cs[static_cast<size_t>(i)].valueType, VZ_STAT_VT_DOUBLE);
        }
    EXPECT_TRUE(found);
}

TEST_F(VzSimDemod, C2DataSlicesAndDabEnsemble)
{
    Attach(kMulti, 1);
    VzDemodPars d;
    d.modType = VZ_MOD_DVBC2;
    d.u.dvbc2 = {8};
    ASSERT_EQ(ch.SetTunerFrequency(306'000'000, -1), VOREZ_OK);
    ASSERT_EQ(ch.SetDemodControl(d), VOREZ_OK);
    auto s = Stats();
    const VzStatistic* c2 = Find(s, VZ_STAT_C2_DSLICES);
    ASSERT_NE(c2, nullptr);
    ASSERT_EQ(c2->result, VOREZ_OK);
    ASSERT_EQ(c2->value.c2.count, 2);
    // Slice 0 holds two PLPs, and PLP 3 is the first of slice 1; the selections below build on
    // this layout.
    EXPECT_EQ(c2->value.c2.slices[0].plpCount, 2);
    EXPECT_EQ(c2->value.c2.slices[1].plps[0], 3);
    VzStreamSelPars sel;
    sel.type = VZ_STREAMSEL_DVBC2;
    // With -2 in place of a slice the PLP is looked up across slices, so 3 is accepted. Naming
    // slice 0 with the same PLP is refused below.
    sel.u.dvbc2 = {-2, 3, -1};
    ASSERT_EQ(ch.SetStreamSelection(sel), VOREZ_OK);
    VzStreamSelPars got;
    ASSERT_EQ(ch.GetStreamSelection(VZ_STREAMSEL_DVBC2, got), VOREZ_OK);
    EXPECT_EQ(got.u.dvbc2.plpId, 3);
    sel.u.dvbc2 = {0, 3, -1};
    EXPECT_EQ(ch.SetStreamSelection(sel), VOREZ_E_INVALID_ARG) << "PLP 3 is in slice 1";

    // A second channel on the same device; ch keeps port 1 while this one uses port 4.
    VzInpChannel dab;
    ASSERT_EQ(dab.AttachToPort(dev, 4), VOREZ_OK);
    VzDemodPars dd;
    dd.modType = VZ_MOD_DAB;
    ASSERT_EQ(dab.SetTunerFrequency(202'928'000, -1), VOREZ_OK);
    ASSERT_EQ(dab.SetDemodControl(dd), VOREZ_OK);
    VzStatistic e;
    // A single statistic can be requested by filling in its id alone, without listing the
    // supported ones first.
    e.id = VZ_STAT_DAB_ENSEMBLE;
    ASSERT_EQ(dab.GetStatistics(1, &e), VOREZ_OK);
    ASSERT_EQ(e.result, VOREZ_OK);
    EXPECT_EQ(e.valueType, VZ_STAT_VT_DABENSEMBLE);
    // Both counts are asserted because the checks below index up to entry 3 of services and
    // sub-channels.
    ASSERT_EQ(e.value.dab.serviceCount, 4);
    ASSERT_EQ(e.value.dab.subChannelCount, 4);
    EXPECT_STREQ(e.value.dab.services[1].label, "Kelvra Jazz+");
    // In DAB signalling, audio type 63 marks DAB+ audio.
    EXPECT_EQ(e.value.dab.services[1].components[0].ascty, 63);
    EXPECT_EQ(e.value.dab.services[3].components[0].dataFlag, 1);
    EXPECT_EQ(e.value.dab.subChannels[3].desc[0], 5);
    EXPECT_EQ(e.value.dab.subChannels[0].desc[4], 128);
}

TEST_F(VzSimDemod, LnbNeedsTheCapability)
{
    Attach(kSat, 1);
    ASSERT_EQ(ch.LnbEnable(true, VZ_LNB_MODE_NORMAL), VOREZ_OK);
    ASSERT_EQ(ch.LnbSetVoltage(VZ_LNB_18V), VOREZ_OK);
    ASSERT_EQ(ch.LnbEnableTone(true), VOREZ_OK);
    // These start at values that differ from the ones expected, so a call that wrote nothing would
    // be noticed.
    bool on = false, tone = false;
    int level = -1;
    ASSERT_EQ(ch.LnbGetState(on, level, tone), VOREZ_OK);
    EXPECT_TRUE(on);
    EXPECT_EQ(level, VZ_LNB_18V);
    EXPECT_TRUE(tone);
    // Valid capability, wrong argument: the port has LNB control, but 9 is not one of its voltage
    // settings.
    EXPECT_EQ(ch.LnbSetVoltage(9), VOREZ_E_INVALID_ARG);
    VzDevice t;
    VzInpChannel tc;
    ASSERT_EQ(t.AttachToSerial(kT2), VOREZ_OK);
    ASSERT_EQ(tc.AttachToPort(t, 1), VOREZ_OK);
    // The same first call as above, on a terrestrial device without LNB control.
    EXPECT_EQ(tc.LnbEnable(true, VZ_LNB_MODE_NORMAL), VOREZ_E_NOT_SUPPORTED);
}

TEST_F(VzSimDemod, IoConfigurationAndDetectionOfAsiAndSdiPorts)
{
    ASSERT_EQ(dev.AttachToSerial(kAsi), VOREZ_OK);
    ASSERT_EQ(ch.AttachToPort(dev, 2), VOREZ_OK); // ASI and SDI, ASI on the wire
    // The rows run on one channel and build on each other: SDI with standard 89 is the last one
    // accepted, and the refused rows after it must leave it in force. Standard 67 is an argument
    // error under SDI, while HD-SDI with 67 is a consistent request that this port cannot fulfil.
    struct Row {
        int value, sub;
        VzResult expected;
    } rows[] = {{VZ_IOCONFIG_ASI, -1, VOREZ_OK},
                {VZ_IOCONFIG_SDI, 89, VOREZ_OK},
                {VZ_IOCONFIG_HDSDI, 67, VOREZ_E_NOT_SUPPORTED},
                {VZ_IOCONFIG_SPI, -1, VOREZ_E_NOT_SUPPORTED},
                {VZ_IOCONFIG_DEMOD, -1, VOREZ_E_NOT_SUPPORTED},
                {VZ_IOCONFIG_SDI, 67, VOREZ_E_INVALID_ARG},
                {12345, -1, VOREZ_E_INVALID_ARG}};
    for (const auto& r : rows)
        EXPECT_EQ(ch.SetIoConfig(VZ_IOCONFIG_IOSTD, r.value, r.sub), r.expected) << r.value;
    int v = 0, s = 0;
    ASSERT_EQ(ch.DetectIoStd(v, s), VOREZ_OK);
    // The port is configured for SDI by now, yet ASI is detected: detection reports the signal on
    // the wire, not the configuration.
    EXPECT_EQ(v, VZ_IOCONFIG_ASI);
    EXPECT_EQ(s, -1);
    // Changes the simulated signal, not the configuration, and the next detection must follow it.
    ASSERT_TRUE(vzsim::SetVideoStandard(kAsi, 2, 88));
    ASSERT_EQ(ch.DetectIoStd(v, s), VOREZ_OK);
    EXPECT_EQ(v, VZ_IOCONFIG_SDI);
    EXPECT_EQ(s, 88);
    // Depends on the SDI configuration left by the rows above.
    EXPECT_EQ(ch.SetRxMode(VZ_RXMODE_ST188), VOREZ_E_INVALID_MODE) << "in SDI the TS modes are refused";
    EXPECT_EQ(ch.SetRxMode(VZ_RXMODE_SDI | VZ_RXMODE_SDI_FULL), VOREZ_OK);
    EXPECT_EQ(ch.SetPolarityControl(VZ_POLARITY_AUTO), VOREZ_OK);

    VzDevice s2;
    VzInpChannel sdi;
    ASSERT_EQ(s2.AttachToSerial(kSdi), VOREZ_OK);
    ASSERT_EQ(sdi.AttachToPort(s2, 3), VOREZ_OK);
    ASSERT_EQ(sdi.DetectIoStd(v, s), VOREZ_OK);
    EXPECT_EQ(v, VZ_IOCONFIG_3GSDI);
    EXPECT_EQ(s, 56);
    // Takes the signal away from a port whose detection has just succeeded, so the missing signal
    // alone causes the error.
    ASSERT_TRUE(vzsim::SetSignal(kSdi, 3, false));
    EXPECT_EQ(sdi.DetectIoStd(v, s), VOREZ_E_NOT_LOCKED);

    VzDevice ipd;
    VzInpChannel ip;
    ASSERT_EQ(ipd.AttachToSerial(kIp), VOREZ_OK);
    ASSERT_EQ(ip.AttachToPort(ipd, 4), VOREZ_OK);
    EXPECT_EQ(ip.SetPolarityControl(VZ_POLARITY_AUTO), VOREZ_E_NOT_SUPPORTED);
    EXPECT_EQ(ip.GetStreamIdStatus(v, s), VOREZ_E_NOT_SUPPORTED) << "only type 122 answers";
}

TEST_F(VzSimDemod, IpParametersAreChecked)
{
    ASSERT_EQ(dev.AttachToSerial(kIp), VOREZ_OK);
    ASSERT_EQ(ch.AttachToPort(dev, 4), VOREZ_OK);
    // Builds parameters that are valid but for the address and port passed in; the cases below
    // then spoil one field each. The list is copied without a length check, so it must hold no
    // more bytes than p.ip.
    auto pars = [](std::initializer_list<std::uint8_t> ip, std::uint16_t port) {
        VzTsIpPars p;
        std::copy(ip.begin(), ip.end(), p.ip);
        p.port = port;
        p.protocol = VZ_IP_PROTO_AUTO;
        return p;
    };
    // The accepted set that GetIpPars must still return after the refusals below.
    EXPECT_EQ(ch.SetIpPars(pars({239, 1, 2, 3}, 5000)), VOREZ_OK);
    EXPECT_EQ(ch.SetIpPars(pars({239, 1, 2, 3}, 0)), VOREZ_E_INVALID_PORT);
    EXPECT_EQ(ch.SetIpPars(pars({0, 1, 2, 3}, 5000)), VOREZ_E_INVALID_IP_ADDR);
    EXPECT_EQ(ch.SetIpPars(pars({240, 1, 2, 3}, 5000)), VOREZ_E_INVALID_IP_ADDR);
    auto filter = pars({239, 1, 2, 3}, 5000);
    filter.srcIp[0] = 239;
    EXPECT_EQ(ch.SetIpPars(filter), VOREZ_E_INVALID_IP_ADDR) << "a sender is never a group";
    auto dual = pars({239, 1, 2, 3}, 5000);
    dual.mode = VZ_IP_MODE_DUAL;
    EXPECT_EQ(ch.SetIpPars(dual), VOREZ_E_INVALID_PORT) << "dual link needs the second source";
    EXPECT_EQ(ch.SetIpPars(pars({255, 255, 255, 255}, 5000)), VOREZ_E_INVALID_IP_ADDR);
    // The FEC streams use the media port plus 2 and plus 4. From 65533 the first would be 65535,
    // but the second, 65537, is beyond 16 bits.
    auto fec = pars({239, 1, 2, 3}, 65533);
    fec.fecMode = VZ_IP_FEC_ON;
    EXPECT_EQ(ch.SetIpPars(fec), VOREZ_E_INVALID_PORT) << "the FEC ports do not fit";
    auto proto = pars({239, 1, 2, 3}, 5000);
    proto.protocol = 7;
    EXPECT_EQ(ch.SetIpPars(proto), VOREZ_E_INVALID_PROTOCOL);
    VzTsIpPars back;
    ASSERT_EQ(ch.GetIpPars(back), VOREZ_OK);
    EXPECT_EQ(back.port, 5000) << "refused parameters leave the last good ones";
    VzDevice a;
    VzInpChannel asi;
    ASSERT_EQ(a.AttachToSerial(kAsi), VOREZ_OK);
    ASSERT_EQ(asi.AttachToPort(a, 1), VOREZ_OK);
    // The same parameters the IP port accepted first, so the refusal comes from the kind of port.
    EXPECT_EQ(asi.SetIpPars(pars({239, 1, 2, 3}, 5000)), VOREZ_E_NOT_SUPPORTED);
}

} // namespace
