/*
 * Pins down how a modulation name, an option text, a device type and the typed rates become one
 * demodulation plan. Each plan test fills a DemodRequest, hands it to PlanDemodulation and reads
 * the result: path, receiver, parameter record, mode, flags or error. A wide table covers the
 * valid combinations first; the later tests take up the flags, the IQ sample rate, refused choices
 * and the constellation lookups.
 */
#include "window_logic/TuningDemod.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

struct Expected {
    const char* modulation;
    const char* option;
    std::int32_t type;
    DemodPath path;
    ReceiverType receiver;
    bool reset;
    std::int32_t modType;
    // Values left out of a row are zero and are compared as such, so {8} also demands that the
    // next five fields are 0.
    std::array<std::int32_t, 6> fields; // the record's first fields, in order
    int mode;
};

TEST(TuningDemod, EachModulationGivesItsReceiverParametersAndMode)
{
    const std::int32_t A = -1; // VZ_SYMRATE_AUTO
    // The same choice can differ by device type: "5 Mhz" for DVB-T2 gives 1 on type 2131 but 2 on
    // 2138, and DVB-S Horizontal takes the typed symbol rate on 2132 but the automatic one on
    // 2137. An empty option has a result of its own, for example 2 for T2-MI on 2131 and 3 on
    // 2138. "0.85 Mhz" for IQ / OFDM expects 6000000 in the first field.
    const Expected cases[] = {
        {"ATSC", "8-VSB", 234, DemodPath::Atsc, RX_TYPE_RF, false, 10, {0}, 19},
        {"DVB-C(QAM-A)", "64-QAM", 2131, DemodPath::Qam, RX_TYPE_RF, false, 6, {2, 15, 6875000}, 19},
        {"DVB-C(QAM-A)", "256-QAM", 2139, DemodPath::Qam, RX_TYPE_RF, false, 8, {2, 15, A}, 19},
        {"QAM-B", "256-QAM", 236, DemodPath::Qam, RX_TYPE_RF, false, 8, {3, 15, A}, 19},
        {"QAM-B", "64-QAM", 331, DemodPath::Qam, RX_TYPE_RF, false, 6, {3, 15, 6875000}, 19},
        {"QAM-B", "AUTO", 234, DemodPath::Qam, RX_TYPE_RF, false, 255, {3, 15, A}, 19},
        {"QAM-C", "16-QAM", 236, DemodPath::Qam, RX_TYPE_RF, false, 4, {1, -1, 6875000}, 19},
        {"QAM-C", "128-QAM", 2136, DemodPath::Qam, RX_TYPE_RF, false, 7, {1, -1, A}, 19},
        {"DVB-T", "8 Mhz", 235, DemodPath::DvbT, RX_TYPE_RF, false, 9, {0xF, 4, 0xF0, 0xF00, 0xF000, 0xF0000}, 19},
        {"DVB-T", "5 Mhz", 2135, DemodPath::DvbT, RX_TYPE_RF, false, 9, {0xF, 1, 0xF0, 0xF00, 0xF000, 0xF0000}, 19},
        {"DVB-T", "10 Mhz", 2135, DemodPath::DvbT, RX_TYPE_RF, false, 9, {0xF, 0, 0xF0, 0xF00, 0xF000, 0xF0000}, 19},
        {"DVB-T2", "5 Mhz", 2131, DemodPath::DvbT2, RX_TYPE_RF, false, 11, {1, 0}, 19},
        {"DVB-T2", "5 Mhz", 2138, DemodPath::DvbT2, RX_TYPE_RF, false, 11, {2, 0}, 19},
        {"DVB-T2 Lite", "1.7 Mhz", 238, DemodPath::DvbT2, RX_TYPE_RF, false, 11, {0, 1}, 19},
        {"DVB-T2", "", 2131, DemodPath::DvbT2, RX_TYPE_RF, false, 11, {4, 0}, 19},
        {"ISDB-T", "7 Mhz", 2138, DemodPath::IsdbT, RX_TYPE_RF, false, 12, {48, 0, 13}, 19},
        {"ISDB-T", "8 Mhz", 238, DemodPath::IsdbT, RX_TYPE_RF, false, 12, {32, 0, 13}, 19},
        {"ISDB-T", "", 2138, DemodPath::IsdbT, RX_TYPE_RF, false, 12, {0, 0, 13}, 19},
        {"DVB-C2", "8 Mhz", 2138, DemodPath::DvbC2, RX_TYPE_RF, false, 52, {8}, 19},
        {"DVB-C2", "6 Mhz", 2131, DemodPath::DvbC2, RX_TYPE_RF, false, 52, {6}, 19},
        {"IQ / OFDM", "8 Mhz", 2138, DemodPath::Iq, RX_TYPE_IQ, false, 15, {8000000, 0, 5000000}, 0},
        {"IQ / OFDM", "0.85 Mhz", 331, DemodPath::Iq, RX_TYPE_IQ, false, 15, {6000000, 0, 5000000}, 0},
        {"IQ / QAM", "8 Mhz", 331, DemodPath::Iq, RX_TYPE_IQ, false, 15, {8000000, 1, 5000000}, 19},
        {"IQ / QAM", "6 Mhz", 331, DemodPath::Iq, RX_TYPE_IQ, false, 15, {6000000, 1, 5000000}, 19},
        {"T2-MI", "7 Mhz", 2131, DemodPath::T2mi, RX_TYPE_RF, false, 11, {3, 0}, 19},
        {"T2-MI", "", 2131, DemodPath::T2mi, RX_TYPE_RF, false, 11, {2, 0}, 19},
        {"T2-MI", "", 2138, DemodPath::T2mi, RX_TYPE_RF, false, 11, {3, 0}, 19},
        {"DAB", "Ensemble", 2138, DemodPath::Dab, RX_TYPE_DAB, true, 53, {0}, 19},
        {"DVB-S", "Horizontal", 2137, DemodPath::Satellite, RX_TYPE_RF, true, 0, {0xF, 48, A}, 19},
        {"DVB-S", "Horizontal", 2132, DemodPath::Satellite, RX_TYPE_RF, true, 0, {0xF, 48, 6875000}, 19},
        {"DVB-S2", "Vertical", 2137, DemodPath::Satellite, RX_TYPE_RF, true, 37, {0xF, 3, 48, 12, A}, 19},
        {"DVB-S(2)", "", 2132, DemodPath::Satellite, RX_TYPE_RF, true, 37, {0xF, 3, 48, 12, 6875000}, 19},
        {"L.3 BB frames", "", 2137, DemodPath::L3, RX_TYPE_RF, true, 34, {0xF, 3, 48, 12, A}, 21},
        {"L.3 Full", "", 2132, DemodPath::L3, RX_TYPE_RF, true, 34, {0xF, 3, 48, 12, A}, 22},
    };
    for (const Expected& c : cases) {
        DemodRequest r;
        r.modulation = c.modulation;
        r.option = c.option;
        r.deviceType = c.type;
        // Both rates are the same for all rows. A 6875000 in a row thus means the typed symbol
        // rate came through, and A means the automatic value was used in its place.
        r.symbolRateText = "6875000";
        r.rateText = "5000000";
        // Shows in the L.3 rows: position 2 of the constellation list is modulation type 34.
        r.constellationIndex = 2;
        const DemodPlan p = PlanDemodulation(r);
        const std::string what = std::string(c.modulation) + " / " + c.option + " on " + std::to_string(c.type);
        EXPECT_EQ(p.path, c.path) << what;
        EXPECT_EQ(p.receiver, c.receiver) << what;
        EXPECT_EQ(p.resetInputOnStart, c.reset) << what;
        EXPECT_EQ(p.pars.modType, c.modType) << what;
        // raw views the same union as the named parameter records, so one loop can check any
        // modulation.
        for (std::size_t i = 0; i < c.fields.size(); ++i)
            EXPECT_EQ(p.pars.u.raw[i], c.fields[i]) << what << " field " << i;
        // Fields 6 to 15 are used by none of the rows and must stay zero.
        for (std::size_t i = c.fields.size(); i < 16; ++i)
            EXPECT_EQ(p.pars.u.raw[i], 0) << what << " field " << i;
        EXPECT_EQ(p.receiveMode, c.mode) << what;
        EXPECT_TRUE(p.error.empty()) << what << ": " << p.error;
    }
}

TEST(TuningDemod, ModeFlagsAndWhichPathsNeedTheirReceiver)
{
    // Option and device type stay fixed while the modulation varies. DVB-C(QAM-A) thus gets a
    // bandwidth where it expects a constellation, which does not matter here because just the
    // flags are read.
    auto plan = [](const char* m) {
        DemodRequest r;
        r.modulation = m;
        r.option = "8 Mhz";
        r.deviceType = 2131;
        return PlanDemodulation(r);
    };
    EXPECT_TRUE(plan("IQ / OFDM").iqMode);
    // This flag separates the two IQ entries: it is off for OFDM and on for QAM.
    EXPECT_FALSE(plan("IQ / OFDM").iqModeEvenUntuned);
    EXPECT_TRUE(plan("IQ / QAM").iqModeEvenUntuned);
    EXPECT_TRUE(plan("T2-MI").t2miMode);
    EXPECT_TRUE(plan("DAB").dabMode);
    EXPECT_TRUE(plan("L.3 Full").l3Mode);
    EXPECT_TRUE(plan("L.3 Full").lnb);
    EXPECT_TRUE(plan("DVB-S2").lnb);
    EXPECT_FALSE(plan("DVB-T2").lnb);
    // Between them the two lists cover the eleven paths of the table in the first test.
    for (const char* m : {"IQ / OFDM", "IQ / QAM", "T2-MI", "DAB", "DVB-S", "DVB-S2", "DVB-S(2)", "L.3 BB frames"})
        EXPECT_TRUE(plan(m).needsReceiver) << m;
    for (const char* m : {"ATSC", "DVB-C(QAM-A)", "DVB-T", "DVB-T2", "ISDB-T", "DVB-C2"})
        EXPECT_FALSE(plan(m).needsReceiver) << m;
}

TEST(TuningDemod, TheIqSampleRateFallsBackToEightSeventhsOfTheBandwidth)
{
    struct Case {
        const char* modulation;
        const char* option;
        const char* rateText;
        std::int32_t rate;
        // The text to put back into the rate field; no value when the typed text can stand as it
        // is.
        std::optional<std::string> shown;
    };
    // The fallback is cut off, not rounded: 8000000 * 8 / 7 = 9142857.14 gives 9142857, and
    // 6000000 * 8 / 7 = 6857142.86 gives 6857142. It applies to text without a number, empty text
    // and a number too large for 32 bits. " +0123x" is still read as 123: the blank, sign and
    // leading zero are passed over and reading stops at the x.
    const Case cases[] = {
        {"IQ / OFDM", "8 Mhz", "abc", 9142857, "9142857"},
        {"IQ / OFDM", "8 Mhz", " +0123x", 123, "123"},
        {"IQ / OFDM", "6 Mhz", "99999999999", 6857142, "6857142"},
        {"IQ / QAM", "8 Mhz", "7000000", 7000000, std::nullopt},
        {"IQ / QAM", "6 Mhz", "", 6857142, "6857142"},
    };
    for (const Case& c : cases) {
        DemodRequest r;
        r.modulation = c.modulation;
        r.option = c.option;
        r.deviceType = 331;
        r.rateText = c.rateText;
        const DemodPlan p = PlanDemodulation(r);
        EXPECT_EQ(p.pars.u.iq.sampleRate, c.rate) << c.modulation << " " << c.rateText;
        EXPECT_EQ(p.rateText, c.shown) << c.modulation << " " << c.rateText;
    }
}

TEST(TuningDemod, QamSymbolRateAndBadChoicesAreRefused)
{
    // One request is reused through the whole test, so a field that is not set again keeps its
    // earlier value.
    DemodRequest r;
    r.modulation = "QAM-C";
    r.option = "64-QAM";
    r.deviceType = 236;
    r.symbolRateText = "no number";
    // Unlike the IQ sample rate, an unreadable symbol rate has no fallback and becomes 0.
    EXPECT_EQ(PlanDemodulation(r).pars.u.qam.symbolRate, 0);

    r.modulation = "QAM-B";
    // 16-QAM is a valid constellation, as the QAM-C row in the first test shows; it is the pairing
    // with QAM-B that is refused.
    r.option = "16-QAM";
    DemodPlan bad = PlanDemodulation(r);
    EXPECT_EQ(bad.path, DemodPath::Qam) << "the receiver is still made and tuned";
    EXPECT_EQ(bad.error, "Invalid combination of constellation 16-QAM and modulation type QAM-B");
    EXPECT_TRUE(bad.errorLogOnly);

    r.modulation = "DVB-C(QAM-A)";
    r.option = "5 Mhz";
    EXPECT_EQ(PlanDemodulation(r).error, "Invalid combination of constellation 5 Mhz and modulation type DVB-C(QAM-A)");

    // An unknown name, the empty one included, ends in the Invalid path. Its error is not limited
    // to the log, in contrast to the bad constellation above.
    for (const char* m : {"ISDB-S", "No valid mod", "No capabilities", ""}) {
        r.modulation = m;
        const DemodPlan p = PlanDemodulation(r);
        EXPECT_EQ(p.path, DemodPath::Invalid) << m;
        EXPECT_EQ(p.error, "Error: invalid demodulation type") << m;
        EXPECT_FALSE(p.errorLogOnly) << m;
    }
}

TEST(TuningDemod, TheL3ConstellationListMapsToModulationTypes)
{
    // Indexed by list position. The types jump after the fourth entry: position 3 is 35 and
    // position 4 is 60.
    const std::int32_t types[] = {32, 33, 34, 35, 60, 61, 62, 63, 64, 65, 66, 67};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(L3ModulationType(i), types[i]) << i;
    // A position off either end falls back to the type of the first entry.
    EXPECT_EQ(L3ModulationType(-1), 32);
    EXPECT_EQ(L3ModulationType(12), 32);
    // The code is the power of two: 32 = 2^5 gives 5.
    EXPECT_EQ(QamConstellationCode("32-QAM"), 5);
    EXPECT_EQ(QamConstellationCode("8-VSB"), std::nullopt);
}

} // namespace
