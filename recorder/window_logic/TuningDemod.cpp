/*
 * Turns the texts and numbers of a modulation choice into a complete DemodPlan, without opening or
 * tuning a device. PlanDemodulation picks one branch by the exact modulation text, sets the
 * modulation type and fills the matching member of pars.u, with helpers for the parts that
 * branches share. Option texts are looked up in small tables. An unknown bandwidth falls back to a
 * default, while an unknown QAM constellation or modulation puts a text in plan.error, which the
 * caller has to check before using the parameters.
 */
#include "window_logic/TuningDemod.h"

#include "window_logic/TuningNumbers.h"

#include <cstdio>
#include <map>

namespace {

// Matches the whole text exactly, capitals and spaces included. A miss gives nothing, so each
// caller picks its own fallback.
std::optional<std::int32_t> Lookup(const std::map<std::string, std::int32_t>& table, const std::string& key)
{
    const auto it = table.find(key);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

std::int32_t T2BandwidthCode(const std::string& option, std::int32_t deviceType, std::int32_t otherCode)
{
    static const std::map<std::string, std::int32_t> codes = {{"1.7 Mhz", 0}, {"5 Mhz", 1}, {"6 Mhz", 2},
                                                              {"7 Mhz", 3},   {"8 Mhz", 4}, {"10 Mhz", 5}};
    const std::int32_t code = Lookup(codes, option).value_or(otherCode);
    // A 2138 numbers the bandwidths one higher, and the shift covers the fallback too: "8 Mhz"
    // gives 4, or 5 on a 2138, and so does an unknown text when otherCode is 4.
    return deviceType == 2138 ? code + 1 : code;
}

// The bandwidth must already be in the plan, because the rate is derived from it when the field
// holds no number.
void FillSampleRate(DemodPlan& plan, const std::string& rateText, bool alwaysWriteBack)
{
    const std::optional<std::int32_t> rate = LeadingInt32(rateText);
    if (rate) {
        plan.pars.u.iq.sampleRate = *rate;
        if (alwaysWriteBack)
            plan.rateText = std::to_string(*rate);
    } else {
        // Multiplying before dividing keeps the precision: 6000000 * 8 / 7 gives 6857142. The
        // widest bandwidth, 10000000, makes 80000000 on the way, which still fits 32 bits.
        plan.pars.u.iq.sampleRate = plan.pars.u.iq.bandwidth * 8 / 7;
        plan.rateText = std::to_string(plan.pars.u.iq.sampleRate);
    }
}

void PlanQam(DemodPlan& plan, const DemodRequest& r, std::int32_t annex, std::int32_t interleaving)
{
    std::optional<std::int32_t> code = QamConstellationCode(r.option);
    // QAM-B takes fewer constellations than the table knows: "16-QAM" has a code but is refused
    // here.
    if (r.modulation == "QAM-B" && r.option != "64-QAM" && r.option != "256-QAM" && r.option != "AUTO")
        code.reset();
    // Returns before modType and u.qam are set. The path stays Qam, so only the error text tells
    // this plan from a usable one.
    if (!code) {
        char text[256];
        std::snprintf(text, sizeof text, "Invalid combination of constellation %s and modulation type %s",
                      r.option.c_str(), r.modulation.c_str());
        plan.error = text;
        plan.errorLogOnly = true;
        return;
    }
    const std::int32_t t = r.deviceType;
    // These types find the symbol rate themselves, a 236 only for QAM-B. For other combinations it
    // is read from the symbol-rate field.
    const bool automaticRate = t == 2136 || t == 2138 || t == 2139 || t == 234 || (r.modulation == "QAM-B" && t == 236);
    plan.pars.modType = *code;
    plan.pars.u.qam = {annex, interleaving, automaticRate ? VZ_SYMRATE_AUTO : IntValueOf(r.symbolRateText)};
}

// Replaces the whole dvbs2 member, symbol rate included, so a caller with its own rate has to set
// it afterwards.
void PlanDvbS2(DemodPlan& plan)
{
    plan.pars.u.dvbs2 = {VZ_DVBS_AUTO_CODERATE, VZ_DVBS2_PILOTS_AUTO, VZ_DVBS_SPI_AUTO, VZ_DVBS2_FECFRAME_AUTO,
                         VZ_SYMRATE_AUTO};
}

} // namespace

std::optional<std::int32_t> QamConstellationCode(const std::string& option)
{
    static const std::map<std::string, std::int32_t> codes = {{"16-QAM", 4},  {"32-QAM", 5},  {"64-QAM", 6},
                                                              {"128-QAM", 7}, {"256-QAM", 8}, {"AUTO", 255}};
    return Lookup(codes, option);
}

std::int32_t L3ModulationType(int index)
{
    static constexpr std::int32_t kTypes[] = {32, 33, 34, 35, 60, 61, 62, 63, 64, 65, 66, 67};
    // An index outside the list counts as entry 0, so -1 gives 32. The types are not consecutive:
    // index 3 gives 35 and index 4 gives 60.
    if (index < 0 || index >= static_cast<int>(std::size(kTypes)))
        index = 0;
    return kTypes[index];
}

DemodPlan PlanDemodulation(const DemodRequest& r)
{
    DemodPlan plan;
    const std::string& m = r.modulation;
    const std::string& o = r.option;
    VzDemodPars& p = plan.pars;
    // The struct starts with true. It is cleared here and set again by the DAB, satellite, L.3 and
    // invalid branches.
    plan.resetInputOnStart = false;
    if (m == "ATSC") {
        plan.path = DemodPath::Atsc;
        p.modType = VZ_MOD_ATSC;
        p.u.atsc.constellation = 0;
    } else if (m == "DVB-C(QAM-A)" || m == "QAM-B" || m == "QAM-C") {
        plan.path = DemodPath::Qam;
        if (m == "DVB-C(QAM-A)")
            PlanQam(plan, r, VZ_QAM_J83_A, 15);
        else if (m == "QAM-B")
            PlanQam(plan, r, VZ_QAM_J83_B, 15);
        else
            PlanQam(plan, r, VZ_QAM_J83_C, -1);
    } else if (m == "DVB-T") {
        plan.path = DemodPath::DvbT;
        static const std::map<std::string, std::int32_t> codes = {
            {"5 Mhz", 1}, {"6 Mhz", 2}, {"7 Mhz", 3}, {"8 Mhz", 4}};
        p.modType = VZ_MOD_DVBT;
        // An unknown bandwidth text gives 0, which is none of the table's codes.
        p.u.dvbt = {VZ_DVBT_AUTO_CODERATE, Lookup(codes, o).value_or(0), VZ_DVBT_AUTO_CONSTEL,
                    VZ_DVBT_AUTO_GUARD,    VZ_DVBT_AUTO_INTERL,          VZ_DVBT_AUTO_MODE};
    } else if (m == "DVB-T2" || m == "DVB-T2 Lite") {
        plan.path = DemodPath::DvbT2;
        p.modType = VZ_MOD_DVBT2;
        // The fallback 4 is the table's code for "8 Mhz", whereas T2-MI passes 2, the code for "6
        // Mhz".
        p.u.dvbt2 = {T2BandwidthCode(o, r.deviceType, 4),
                     m == "DVB-T2" ? VZ_DVBT2_PROFILE_BASE : VZ_DVBT2_PROFILE_LITE};
    } else if (m == "ISDB-T") {
        plan.path = DemodPath::IsdbT;
        static const std::map<std::string, std::int32_t> codes = {
            {"5 Mhz", 16}, {"6 Mhz", 32}, {"7 Mhz", 48}, {"8 Mhz", 64}};
        p.modType = VZ_MOD_ISDBT;
        // A 238 gets 32, the code for "6 Mhz", whatever the option says.
        p.u.isdbt.bandwidth = r.deviceType == 238 ? 32 : Lookup(codes, o).value_or(0);
        p.u.isdbt.numSegments = 13;
    } else if (m == "DVB-C2") {
        plan.path = DemodPath::DvbC2;
        p.modType = VZ_MOD_DVBC2;
        p.u.dvbc2.bandwidth = o == "8 Mhz" ? 8 : 6;
    } else if (m == "IQ / OFDM" || m == "IQ / QAM") {
        plan.path = DemodPath::Iq;
        plan.receiver = RX_TYPE_IQ;
        plan.needsReceiver = true;
        plan.iqMode = true;
        p.modType = VZ_MOD_IQDIRECT;
        if (m == "IQ / OFDM") {
            static const std::map<std::string, std::int32_t> hz = {{"1.7 Mhz", 1700000}, {"5 Mhz", 5000000},
                                                                   {"6 Mhz", 6000000},   {"7 Mhz", 7000000},
                                                                   {"8 Mhz", 8000000},   {"10 Mhz", 10000000}};
            p.u.iq.bandwidth = Lookup(hz, o).value_or(6000000);
            p.u.iq.iqType = 0;
            plan.receiveMode = 0;
            // Called after the bandwidth is set. With true the rate field is rewritten even when
            // it held a number; IQ / QAM rewrites it only when the rate had to be derived.
            FillSampleRate(plan, r.rateText, true);
        } else {
            p.u.iq.bandwidth = o == "8 Mhz" ? 8000000 : 6000000;
            p.u.iq.iqType = 1;
            plan.iqModeEvenUntuned = true;
            FillSampleRate(plan, r.rateText, false);
        }
    } else if (m == "T2-MI") {
        plan.path = DemodPath::T2mi;
        plan.needsReceiver = true;
        plan.t2miMode = true;
        p.modType = VZ_MOD_DVBT2;
        p.u.dvbt2.bandwidth = T2BandwidthCode(o, r.deviceType, 2);
    } else if (m == "DAB") {
        plan.path = DemodPath::Dab;
        plan.receiver = RX_TYPE_DAB;
        plan.needsReceiver = true;
        plan.resetInputOnStart = true;
        plan.dabMode = true;
        p.modType = VZ_MOD_DAB;
    } else if (m == "DVB-S" || m == "DVB-S2" || m == "DVB-S(2)") {
        plan.path = DemodPath::Satellite;
        plan.needsReceiver = true;
        plan.resetInputOnStart = true;
        plan.lnb = true;
        // Only a 2132 uses the symbol-rate field, and a 0 there counts as no rate, so the
        // automatic setting applies.
        const std::optional<std::int32_t> ownRate =
            r.deviceType == 2132 ? std::optional<std::int32_t>(IntValueOf(r.symbolRateText)) : std::nullopt;
        const std::int32_t rate = ownRate && *ownRate != 0 ? *ownRate : VZ_SYMRATE_AUTO;
        if (m == "DVB-S") {
            p.modType = VZ_MOD_DVBS_QPSK;
            p.u.dvbs = {VZ_DVBS_AUTO_CODERATE, VZ_DVBS_SPI_AUTO, rate};
        } else {
            p.modType = VZ_MOD_DVBS2;
            PlanDvbS2(plan);
            // Has to follow PlanDvbS2, which has just set the rate to automatic.
            p.u.dvbs2.symbolRate = rate;
        }
    } else if (m == "L.3 BB frames" || m == "L.3 Full") {
        plan.path = DemodPath::L3;
        plan.needsReceiver = true;
        plan.resetInputOnStart = true;
        plan.l3Mode = true;
        plan.lnb = true;
        p.modType = L3ModulationType(r.constellationIndex);
        PlanDvbS2(plan);
        plan.receiveMode = m == "L.3 BB frames" ? 21 : 22;
    } else {
        // The path keeps its initial value Invalid, and no receiver is asked for.
        plan.resetInputOnStart = true;
        plan.error = "Error: invalid demodulation type";
    }
    return plan;
}
