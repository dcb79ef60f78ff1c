/*
 * Chooses which stream of a demodulated signal is delivered, controls the LNB supply and reads
 * statistics with sub-identifiers that fit the modulation. The selections for T2, C2 and T2-MI all
 * go through SetStreamSelection, where type must match the member of u that is filled. A
 * successful PLP selection is remembered in selectedPlp, which GetStatistics later uses as the
 * sub-identifier for DVB-T2, so a PLP should be selected before its statistics are asked for.
 */
#include "engine/receivers/RfTsReceiver.h"

#include "engine/threads/TempString.h"

#include <vorez/VzConstants.h>
#include <vorez/VzStreamSel.h>

#include <algorithm>

namespace {

// Bit error rates that are counted per layer; GetStatistics gives them a layer as sub-identifier.
bool IsLayerStatistic(std::int32_t id)
{
    return id == VZ_STAT_BER_POSTVIT || id == VZ_STAT_BER_PRERS || id == VZ_STAT_BER_PREVIT;
}

// Bit error rates that are counted per PLP; GetStatistics gives them selectedPlp as
// sub-identifier.
bool IsPlpStatistic(std::int32_t id)
{
    return id == VZ_STAT_BER_POSTBCH || id == VZ_STAT_BER_POSTLDPC || id == VZ_STAT_BER_PREBCH ||
           id == VZ_STAT_BER_PRELDPC;
}

// ISDB-T layers A, B and C as statistic sub-identifiers.
constexpr std::int32_t kLayerA = 1;
constexpr std::int32_t kLayerB = 2;
constexpr std::int32_t kLayerC = 4;

} // namespace

// CReceiver is a virtual base shared by both parents, so name and type are passed here and not by
// them.
CRfTsReceiver::CRfTsReceiver(ReceiverContext& context) : CReceiver("RF", RX_TYPE_RF, context) {}

bool CRfTsReceiver::SelectT2Plp(int plpId)
{
    VzStreamSelPars sel;
    sel.type = VZ_STREAMSEL_DVBT2;
    sel.u.dvbt2.plpId = plpId;
    sel.u.dvbt2.commonPlpId = VZ_PLP_NONE;
    VzResult r = channel.SetStreamSelection(sel);
    if (r != VOREZ_OK) {
        Alarm(true, TempString("Error: failed to set DVB-T2 PLP #%d selection (%s)", plpId, VzResultName(r)).str());
        return false;
    }
    // Changed only after the device accepted the selection, so a failed call keeps the earlier PLP
    // for the statistics.
    selectedPlp = plpId;
    if (plpId == VZ_PLP_AUTO) {
        // The statistics of a PLP are asked by its real id: keep the PLP the
        // device chose, or let the library take the selected one.
        VzStreamSelPars inUse;
        // If the device reports PLP 3 after an automatic selection, 3 is kept; a failed query or a
        // negative id gives VZ_STAT_SUBID_NONE. The id is looked up only here, not again at each
        // statistics call.
        if (channel.GetStreamSelection(VZ_STREAMSEL_DVBT2, inUse) == VOREZ_OK && inUse.u.dvbt2.plpId >= 0)
            selectedPlp = inUse.u.dvbt2.plpId;
        else
            selectedPlp = VZ_STAT_SUBID_NONE;
    }
    return true;
}

// The data slice is left to the device. Unlike for T2, an automatic plpId is stored as given and
// not resolved to a real id.
bool CRfTsReceiver::SelectC2Plp(int plpId)
{
    VzStreamSelPars sel;
    sel.type = VZ_STREAMSEL_DVBC2;
    sel.u.dvbc2.dataSliceId = VZ_PLP_AUTO;
    sel.u.dvbc2.plpId = plpId;
    sel.u.dvbc2.commonPlpId = VZ_PLP_NONE;
    VzResult r = channel.SetStreamSelection(sel);
    if (r != VOREZ_OK) {
        Alarm(true, TempString("Error: failed to set DVB-C2 PLP #%d selection (%s)", plpId, VzResultName(r)).str());
        return false;
    }
    selectedPlp = plpId;
    return true;
}

// Asks the device and not selectedPlp, so the answer can differ from SelectedPlp. plpId is left
// alone on failure.
bool CRfTsReceiver::GetSelectedT2Plp(int& plpId)
{
    VzStreamSelPars sel;
    VzResult r = channel.GetStreamSelection(VZ_STREAMSEL_DVBT2, sel);
    if (r != VOREZ_OK) {
        Alarm(true, TempString("Error: failed to get selected DVB-T2 PLP (%s)", VzResultName(r)).str());
        return false;
    }
    plpId = sel.u.dvbt2.plpId;
    return true;
}

bool CRfTsReceiver::GetSelectedC2Plp(int& plpId)
{
    VzStreamSelPars sel;
    VzResult r = channel.GetStreamSelection(VZ_STREAMSEL_DVBC2, sel);
    if (r != VOREZ_OK) {
        Alarm(true, TempString("Error: failed to get selected DVB-C2 PLP (%s)", VzResultName(r)).str());
        return false;
    }
    plpId = sel.u.dvbc2.plpId;
    return true;
}

bool CRfTsReceiver::SetT2miOutput(int outputRate, int t2miPid)
{
    VzStreamSelPars sel;
    sel.type = VZ_STREAMSEL_T2MI;
    sel.u.t2mi.pid = t2miPid;
    sel.u.t2mi.bitrate = outputRate;
    VzResult r = channel.SetStreamSelection(sel);
    if (r != VOREZ_OK) {
        Alarm(true,
              TempString("Error: failed to set T2MI output bit rate: %d (%s)", outputRate, VzResultName(r)).str());
        return false;
    }
    return true;
}

// Works in the order supply, voltage, tone, and returns the first failure without trying the later
// steps. Switching off needs no valid voltage: (false, 0, false) disables the supply, while (true,
// 15, false) gives RX_REFUSED.
VzResult CRfTsReceiver::ConfigureLnb(bool enable, int voltage, bool toneOn)
{
    // A refused voltage is refused before the supply is touched, so that a
    // refused call leaves the LNB as it was.
    int level = -1;
    if (voltage == 18)
        level = VZ_LNB_18V;
    else if (voltage == 13)
        level = VZ_LNB_13V;
    if (enable && level < 0)
        return RX_REFUSED;
    VzResult r = channel.LnbEnable(enable, VZ_LNB_MODE_NORMAL);
    if (!enable || r != VOREZ_OK)
        return r;
    r = channel.LnbSetVoltage(level);
    if (r != VOREZ_OK)
        return r;
    return channel.LnbEnableTone(toneOn);
}

bool CRfTsReceiver::GetStatistics(VzStatistic* statistics, int& count)
{
    // Taken before the next call, which overwrites count with the number of supported statistics.
    const int capacity = std::min(count, kMaxStatistics);
    VzResult r = channel.GetSupportedStatistics(count, statistics);
    if (r != VOREZ_OK) {
        if (ctx.Debug1())
            Alarm(false, TempString("Error: failed to get input supported statistics (%s)", VzResultName(r)).str());
        return false;
    }

    VzDemodPars pars;
    // Without a readable demodulation control the sub-identifiers stay as the library filled them
    // in, and the values are still read.
    if (channel.GetDemodControl(pars) == VOREZ_OK) {
        const int supported = count;
        switch (pars.modType) {
        case VZ_MOD_DVBT:
            for (int i = 0; i < supported; ++i)
                if (IsLayerStatistic(statistics[i].id))
                    statistics[i].subId = 0;
            break;
        case VZ_MOD_DVBT2:
            for (int i = 0; i < supported; ++i)
                if (IsPlpStatistic(statistics[i].id))
                    statistics[i].subId = selectedPlp;
            break;
        case VZ_MOD_ISDBT:
            // Each layer statistic becomes up to three entries: its own for layer A and copies at
            // the end for B and C. With 10 supported entries, 3 of them per layer, count grows to
            // 16. The loop stops at supported so that the copies are not expanded again.
            for (int i = 0; i < supported; ++i) {
                if (!IsLayerStatistic(statistics[i].id))
                    continue;
                statistics[i].subId = kLayerA;
                for (std::int32_t layer : {kLayerB, kLayerC}) {
                    // Leaves only the inner loop: when the array is full, later layer statistics
                    // still get layer A, but no copies.
                    if (count >= capacity)
                        break;
                    statistics[count] = statistics[i];
                    statistics[count].subId = layer;
                    ++count;
                }
            }
            break;
        default:
            break;
        }
    }

    r = channel.GetStatistics(count, statistics);
    if (r != VOREZ_OK) {
        Alarm(false, TempString("Error: failed to get input statistics (%s)", VzResultName(r)).str());
        return false;
    }
    return true;
}
