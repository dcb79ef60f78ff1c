/*
 * Turns one snapshot of the selected input, plus the flags left by the previous refresh, into a
 * view of what the window has to change; nothing is applied here. RefreshInputStatus copies the
 * flags, then settles RF lock, signal presence, PLP or data-slice lists, DAB services, bit rate
 * and packet size in that order, because later steps read flags and replace texts set by earlier
 * ones. The caller has to pass the returned flags in again next time: they are the only memory,
 * and without them lock and signal messages would repeat.
 */
#include "window_logic/InputStatusModel.h"

#include "res/HouseColors.h"
#include "window_logic/SdiStandardNames.h"
#include "engine/receivers/SdiIoStandard.h"

#include <strings.h>

#include <cstdio>

namespace {

constexpr std::uint32_t kRawBk = 0x00A0FF;
constexpr int kT2PlpHoldMs = 1500;

std::string Decimal(std::int32_t v) { return std::to_string(v); }

// Forgets that a PLP list was filled or a PLP applied, so that the next lock does both anew. The
// PLP edit keeps its text for T2-MI, where FollowModulation asks for that edit to be applied
// again.
void LoseLock(InputStatusView& v, bool t2mi)
{
    v.flags.plpListFilled = false;
    v.flags.plpApplied = false;
    v.flags.t2miPlpApplied = false;
    v.clearPlpLists = true;
    v.clearPlpEdit = !t2mi;
}

// Step 2: the lock of a demodulator; returns whether the RF state counts.
bool TrackRf(const InputStatusSnapshot& in, InputStatusView& v, bool t2mi)
{
    if (in.portHasDemod && in.tsMode) {
        // An unreported lock counts as no lock but stays silent: rfSynced drops without the alarm
        // and the caption flash of a reported loss.
        if (!in.rfLock) {
            v.flags.rfSynced = false;
            LoseLock(v, t2mi);
        } else if (*in.rfLock) {
            if (!v.flags.rfSynced) {
                v.flags.rfSynced = true;
                v.messages.push_back({LOG_INFO, "RF input is synchronised", true, true});
            }
        } else {
            // Runs at every refresh without lock, while the alarm below needs rfSynced still set
            // and so comes once per loss.
            LoseLock(v, t2mi);
            if (v.flags.rfSynced) {
                v.flags.rfSynced = false;
                v.messages.push_back({LOG_ALARM, "RF input synchronisation lost", true, true});
                v.flashOnce = true;
            }
        }
        return true;
    }
    if ((in.deviceType == 2131 || in.deviceType == 331) && (in.iqMode || in.dabMode)) {
        // Here the level decides: -140, that is -14.0 dBmV, still counts as synchronised, while
        // -141 or an unreported level does not. No message is sent and the PLP flags stay as they
        // are.
        v.flags.rfSynced = in.rfLevel && *in.rfLevel >= -140;
        return true;
    }
    return false;
}

void FollowModulation(const InputStatusSnapshot& in, InputStatusView& v)
{
    const std::string& m = in.modulation;
    const std::int32_t type = in.deviceType;
    if (m == "DVB-T2" || m == "DVB-T2 Lite") {
        // An empty list returns before the flag is set, so each refresh tries again until PLPs
        // arrive. From then on the list is left alone until LoseLock clears the flag.
        if (v.flags.plpListFilled || in.t2Plps.empty())
            return;
        v.flags.plpListFilled = true;
        v.plpAction = PlpListAction::FillT2Plps;
        for (std::int32_t id : in.t2Plps)
            v.plpItems.push_back(Decimal(id));
        if (type == 238)
            v.holdMs = kT2PlpHoldMs;
    } else if (m == "DVB-C2") {
        if (type == 2138) {
            // Nothing here sets plpApplied, so the action is asked for at each refresh until the
            // flags passed in have it set.
            if (!v.flags.plpApplied)
                v.plpAction = PlpListAction::ApplyPlpEdit;
        } else if (type == 2131 || type == 331 || (type == 238 && in.port == 1)) {
            if (v.flags.plpListFilled || in.c2Slices.empty())
                return;
            v.flags.plpListFilled = true;
            v.plpAction = PlpListAction::FillDataSlices;
            for (const C2DataSlice& s : in.c2Slices)
                v.plpItems.push_back(Decimal(s.id));
        }
    } else if (strcasecmp(m.c_str(), "T2-MI") == 0) {
        if (!v.flags.t2miPlpApplied)
            v.plpAction = PlpListAction::ApplyPlpEdit;
    }
}

void FollowDabServices(const InputStatusSnapshot& in, InputStatusView& v)
{
    // While the list is dropped down, neither the index nor the entries are touched; a refresh
    // after it closes catches up.
    if (in.serviceListDropped)
        return;
    std::int32_t index = in.dabServiceIndex;
    if (index < 0 || index >= static_cast<std::int32_t>(in.serviceItems.size())) {
        if (index != 0)
            v.dabServiceIndexReset = true;
        index = 0;
    }
    // The selection is carried over by text, not by position. An empty list has no entry 0, so the
    // text stays empty and matches none of the new items.
    const std::string shown = index < static_cast<std::int32_t>(in.serviceItems.size()) ? in.serviceItems[index] : "";
    std::vector<std::string> items = {"Ensemble"};
    for (const DabServiceEntry& s : in.dabServices)
        items.push_back("SubChID " + Decimal(s.subChannelId));
    bool same = in.serviceItems.size() == items.size();
    for (std::size_t i = 1; same && i < items.size(); ++i)
        same = in.serviceItems[i] == items[i];
    if (same)
        return;
    // Example: "SubChID 5" is selected at index 2 and the services are now 5 and 7. The new list
    // has it at index 1, which is selected without running the handler. Were 5 gone, entry 0 would
    // be selected and the handler run.
    v.serviceSelect = 0;
    v.runServiceHandler = true;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == shown) {
            v.serviceSelect = static_cast<int>(i);
            v.runServiceHandler = false;
        }
    v.serviceItems = std::move(items);
}

void ShowPacketOrFormat(const InputStatusSnapshot& in, InputStatusView& v, bool t2mi)
{
    if (in.sdiCheckShownAndChecked || !in.tsMode || t2mi) {
        if (in.iqMode || in.dabMode) {
            v.tsSyncLedVisible = false;
            v.packetFieldsVisible = false;
        } else if (in.sdiMode) {
            v.flags.sdiSignalValid = false;
            std::string text = "-";
            if (IsSdiIoStandard(in.ioStandard)) {
                int code = in.ioSubStandard;
                text = VideoStandardName(code);
                v.writerVideoStandard = code;
            }
            // A text other than "-" can only come from the branch above, so writerVideoStandard is
            // set whenever it is read here.
            if (text != "-" && v.flags.signalDetected) {
                v.flags.sdiSignalValid = true;
                v.tsSyncLed = LedLook::Normal;
                v.sdiVideoStandard = *v.writerVideoStandard;
            } else {
                v.tsSyncLed = LedLook::Alarm;
                v.rateText = "-";
                v.sdiVideoStandard = 0;
            }
            v.packetText = text;
        } else {
            v.tsSyncLed = LedLook::Alarm;
            if (!t2mi)
                v.rateText = "-";
        }
        return;
    }
    v.resetPacketTextColour = true;
    if (in.rawMode) {
        v.tsSyncLedVisible = false;
        v.packetBackground = kRawBk;
        v.packetText = "Raw";
        return;
    }
    v.tsSyncLedVisible = true;
    v.packetBackground = house::kReadOnlyBk;
    if (in.packetSizeCode == 2 || in.packetSizeCode == 3) {
        v.packetText = in.packetSizeCode == 2 ? "188" : "204";
        v.tsSyncLed = LedLook::Normal;
    } else {
        v.packetText = "-";
        v.tsSyncLed = LedLook::Alarm;
        // Without a known packet size, the rate that RefreshInputStatus has just formatted gives
        // way to "-".
        v.rateText = "-";
    }
}

} // namespace

RateText FormatBitRate(double mbps)
{
    const bool giga = mbps >= 1000;
    char text[64];
    std::snprintf(text, sizeof text, "%.03f", giga ? mbps / 1000 : mbps);
    return {text, giga ? "Gbps" : "Mbps"};
}

InputStatusView RefreshInputStatus(const InputStatusSnapshot& in, const InputStatusFlags& previous)
{
    InputStatusView v;
    v.flags = previous;
    const bool t2mi = strcasecmp(in.modulation.c_str(), "T2-MI") == 0;

    const bool rfTracked = TrackRf(in, v, t2mi);
    // Where the RF state is tracked, rfSynced is needed besides a lock, IQ mode or, on type 351, a
    // rate above 0.
    const bool present =
        (!rfTracked || v.flags.rfSynced) && (in.locked || in.iqMode || (in.deviceType == 351 && in.tsRate > 0));
    if (present) {
        v.signalLed = LedLook::Normal;
        if (!v.flags.signalDetected) {
            v.flags.signalDetected = true;
            v.messages.push_back({LOG_INFO, "Input Signal Detected", false, true});
        }
        if (rfTracked)
            FollowModulation(in, v);
    } else {
        v.signalLed = LedLook::Alarm;
        if (v.flags.signalDetected)
            v.messages.push_back({LOG_ALARM, "Input Signal Lost", false, true});
        v.flags.signalDetected = false;
    }

    if (in.dabMode)
        FollowDabServices(in, v);

    const double mbps = static_cast<double>(in.tsRate) / 1000000.0;
    // T2-MI leaves the rate text and unit unset. IQ mode sets a text only while recording, and
    // then without a unit.
    if (t2mi) {
        v.hwOverflow = in.t2miOverflow && *in.t2miOverflow > 0;
    } else if (!in.iqMode) {
        const RateText rate = FormatBitRate(mbps);
        v.rateUnit = rate.unit;
        v.rateText = rate.value;
    } else if (in.recordingActive) {
        v.rateText = Decimal(in.demodControl2);
    }
    v.tsRateMbps = mbps;
    v.packetSizeCode = in.packetSizeCode;

    // Has to come last: it may replace the rate text set above and reads signalDetected as this
    // refresh left it.
    ShowPacketOrFormat(in, v, t2mi);
    return v;
}
