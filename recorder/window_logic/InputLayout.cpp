/*
 * Works out how the input controls should look for one port, as a set of property changes per
 * control id, without touching a window. LayOutInputControls is the entry: it copies the settings,
 * lets Reset put down a neutral base, then lets the demodulator, IP and SDI steps write over it
 * according to the port's capabilities. Later writes win, so the order of the steps is part of the
 * result. Stored indices that no longer fit their lists are corrected in the copy, which goes back
 * to the caller in the layout's settings.
 */
#include "window_logic/InputLayout.h"

#include "window_logic/InputDeviceGroups.h"
#include "window_logic/TuningFrequency.h"
#include "window_logic/TuningValues.h"

#include <vorez/VzConstants.h>

#include <algorithm>

namespace {

using Items = std::vector<std::string>;

const std::string kSymbolRateQamA = "6875000";
const std::string kSymbolRateQamC = "5274000";

// LayOutOptions and ModulationOptionEntries both rely on this test. They have to agree, because a
// modulation in this group gets the LNB texts as its options and keeps its choice in modulationEx,
// not in modulationOption.
bool IsSatellite(const std::string& m)
{
    return m == "DVB-S" || m == "DVB-S2" || m == "DVB-S(2)" || m == "L.3 BB frames" || m == "L.3 Full" || m == "ISDB-S";
}

// Shorthand for writing into layout.controls. Naming an id creates its entry, and properties left
// unset there do not change the control. It holds a reference, so the layout must outlive it.
class Builder {
public:
    explicit Builder(InputLayout& layout) : layout(layout) {}
    ControlLayout& operator[](int id) { return layout.controls[id]; }
    void Show(std::initializer_list<int> ids, bool visible)
    {
        for (int id : ids)
            layout.controls[id].visible = visible;
    }

private:
    InputLayout& layout;
};

// Brings the controls back to a common state, so that nothing set for the previous input lingers.
// It has to run before the other steps, which show again what they need. A positive keepOptions
// leaves the option list and the PLP, data-slice, default and auto controls out of it, so their
// content survives.
void Reset(Builder& c, int keepOptions, bool receptionReady, InputLayout& out)
{
    c[IDC_SDI_CHECK].visible = false;
    c[IDC_SDI_CHECK].enabled = true;
    c[IDC_MODULATION].items = Items{};
    c[IDC_MODULATION].visible = false;
    c[IDC_CHANNEL].items = Items{};
    c[IDC_CHANNEL].background = kInputNormalBk;
    c[IDC_CHANNEL].visible = false;
    c.Show({IDC_FREQUENCY, IDC_UNUSED_IP_EDIT, IDC_IP_ADDRESS, IDC_RF_LEVEL, IDC_RF_LEVEL_LABEL, IDC_IP_LABEL,
            IDC_PORT_LABEL, IDC_MHZ_LABEL, IDC_CHANNEL_LABEL},
           false);
    // Unless reception is ready, these three get no colour here and so keep the one they have. The
    // channel and address fields are reset in either case.
    if (receptionReady)
        for (int id : {IDC_MODULATION, IDC_MODULATION_OPTION, IDC_FREQUENCY})
            c[id].background = kInputNormalBk;
    c[IDC_IP_ADDRESS].background = kInputNormalBk;
    c[IDC_TS_SYNC_LED].text = "TS Sync";
    c[IDC_SIGNAL_LED].text = "Signal";
    out.adapterSettingsEnabled = false;
    if (keepOptions <= 0) {
        c[IDC_MODULATION_OPTION].visible = false;
        c[IDC_PLP_LABEL].text = "PLP:";
        c[IDC_PLP_LABEL].visible = false;
        for (int id : {IDC_PLP, IDC_DATA_SLICE, IDC_PLP_EDIT}) {
            c[id].visible = false;
            c[id].background = kInputNormalBk;
        }
        c.Show({IDC_DATA_SLICE_LABEL, IDC_DEFAULT, IDC_AUTO}, false);
    }
    c.Show({IDC_SYMBOL_RATE, IDC_SYMBOL_RATE_LABEL, IDC_SYMBOL_RATE_UNIT, IDC_APSK, IDC_HIDDEN_EDIT, IDC_BANDWIDTH},
           false);
    // The look of an input without a demodulator; LayOutDemodulator hides the sync and packet-size
    // controls again.
    c.Show({IDC_TS_SYNC_LED, IDC_PACKET_SIZE, IDC_PACKET_SIZE_LABEL, IDC_PACKET_SIZE_UNIT, IDC_BIT_RATE}, true);
    c[IDC_BIT_RATE].readOnly = true;
    c[IDC_BIT_RATE].digitsOnly = true;
    c[IDC_BIT_RATE_LABEL].text = "Bit Rate:";
    c[IDC_BIT_RATE_UNIT].visible = true;
}

// Gives the text to put in the symbol-rate field. Nothing means the field keeps its text, which
// differs from "0", a value that is written.
std::optional<std::string> SymbolRateDefault(std::int32_t type, const std::string& m, std::int32_t option)
{
    if (type == 2131 || type == 331) {
        if (m == "DVB-C(QAM-A)")
            return kSymbolRateQamA;
        // The option index follows the QAM-B list of ModulationOptionEntries: 0 is "64-QAM", 1 is
        // "256-QAM".
        if (m == "QAM-B")
            return option == 0 ? "5056941" : option == 1 ? "5360537" : "0";
        if (m == "QAM-C")
            return kSymbolRateQamC;
        return std::nullopt;
    }
    // QAM-B on a 236 falls through to the end, so its field is left alone, while modulations not
    // named below get "0".
    if (type == 236 && m != "QAM-B") {
        if (m == "DVB-C(QAM-A)")
            return kSymbolRateQamA;
        if (m == "QAM-C")
            return kSymbolRateQamC;
        // Never met: "8-VSB" is an option text, not a modulation.
        if (m == "8-VSB")
            return "10762238";
        return "0";
    }
    return std::nullopt;
}

// The rate field of the inputs whose rate is entered, the IQ sample rate and
// the T2-MI output rate; Reset gives it the read-only bit-rate look, also
// when an option change keeps the options.
void LayOutEnteredRate(Builder& c, const std::string& m)
{
    const bool iq = m == "IQ / OFDM" || m == "IQ / QAM";
    if (!iq && m != "T2-MI")
        return;
    if (iq)
        c[IDC_BIT_RATE_LABEL].text = "Sample Rate:";
    c[IDC_BIT_RATE_UNIT].visible = false;
    c[IDC_BIT_RATE].readOnly = false;
}

// Fills the option list for modulation m, shows the extra controls that go with it and selects an
// entry. LayOutDemodulator calls it only when the options are not being kept. The branches adjust
// items and selectStored, and the common end then writes the list and the selection.
void LayOutOptions(Builder& c, const InputPortInfo& port, const std::string& m, InputLayout& out)
{
    InputLayoutSettings& s = out.settings;
    const std::int32_t type = port.deviceType;
    // For DAB the list may hold the services found earlier, so neither the list nor its count is
    // cleared at this point.
    if (m != "DAB") {
        c[IDC_MODULATION_OPTION].items = Items{};
        s.optionCount = 0;
        out.dabSelectionReset = true;
    }
    c[IDC_MODULATION_OPTION].visible = true;
    const bool lnbControl = port.caps.Has(VZ_CAP_LNB);
    Items items = ModulationOptionEntries(m, type, lnbControl);
    // Stays true where the selection comes from modulationOption; a branch that makes its own
    // selection clears it.
    bool selectStored = true;
    if (m == "DVB-T2" || m == "DVB-T2 Lite") {
        c.Show({IDC_PLP_LABEL, IDC_PLP}, true);
        c[IDC_PLP].items = Items{};
    } else if (m == "DVB-C2") {
        c[IDC_PLP_LABEL].visible = true;
        // Types 2131, 238 and 331 choose PLP and data slice from lists, 2138 and 2139 get the edit
        // field instead, and other types only the label.
        if (OffersT2Lite(type)) {
            c.Show({IDC_DATA_SLICE_LABEL, IDC_PLP, IDC_DATA_SLICE}, true);
            c[IDC_PLP].items = Items{};
            c[IDC_DATA_SLICE].items = Items{};
        } else if (type == 2138 || type == 2139) {
            c[IDC_PLP_EDIT].visible = true;
            c[IDC_PLP_EDIT].text = "";
        }
    } else if (m == "IQ / OFDM" || m == "IQ / QAM") {
        LayOutEnteredRate(c, m);
        c[IDC_DEFAULT].visible = true;
        out.showSampleRate = true;
    } else if (m == "T2-MI") {
        c[IDC_PLP_LABEL].visible = true;
        c[IDC_PLP_LABEL].text = "Output TS PID:";
        LayOutEnteredRate(c, m);
        c[IDC_BIT_RATE].text = "Auto";
        out.t2miOutputRate = kT2miRateAuto;
        c[IDC_AUTO].visible = true;
        c[IDC_PLP_EDIT].visible = true;
        c[IDC_PLP_EDIT].text = std::to_string(kT2miDefaultPid);
        out.t2miPid = kT2miDefaultPid;
    } else if (m == "DAB") {
        // Outside DAB mode the list becomes the single entry "Ensemble". In DAB mode the emptied
        // items skip the write below, so the control keeps its services and optionCount still
        // tells how many entries there are.
        if (!s.dabMode) {
            c[IDC_MODULATION_OPTION].selected = 0;
            selectStored = false;
        } else {
            items.clear(); // the service list is kept
        }
    } else if (IsSatellite(m)) {
        selectStored = false;
        if (lnbControl) {
            // The range is that of the LNB texts just fetched. Without LNB control the list has
            // one entry, so 0 is the only index that fits.
            if (s.modulationEx < 0 || s.modulationEx >= static_cast<int>(items.size()))
                s.modulationEx = 0;
            c[IDC_MODULATION_OPTION].selected = s.modulationEx;
        } else {
            c[IDC_MODULATION_OPTION].selected = 0;
            s.modulationEx = 0;
        }
    } else if (items.size() == 1 && items[0] == "No valid mod") {
        selectStored = false;
        c[IDC_MODULATION_OPTION].selected = -1;
    }
    if (!items.empty()) {
        c[IDC_MODULATION_OPTION].items = items;
        s.optionCount = static_cast<int>(items.size());
    }
    if (selectStored) {
        // An index stored for a longer list can be out of range here: option 4, "256-QAM" under
        // QAM-C, becomes 0 when DVB-C2 offers two entries. An empty list, possible for kept DAB
        // services with a count of 0, selects nothing.
        if (s.modulationOption < 0 || s.modulationOption >= s.optionCount)
            s.modulationOption = 0;
        c[IDC_MODULATION_OPTION].selected = s.optionCount > 0 ? s.modulationOption : -1;
    }
}

// Lays out a tuner input. The label and fields are shared with LayOutIp: the IP label reads "Mod:"
// here, the port label "Freq:", and the frequency field holds a frequency, not a UDP port.
void LayOutDemodulator(Builder& c, const InputPortInfo& port, int keepOptions, InputLayout& out)
{
    InputLayoutSettings& s = out.settings;
    const std::int32_t type = port.deviceType;
    c[IDC_IP_LABEL].visible = true;
    c[IDC_IP_LABEL].text = "Mod:";
    const Items entries = ModulationEntries(port.caps, type);
    c[IDC_MODULATION].visible = true;
    c[IDC_MODULATION].items = entries;
    c[IDC_RF_LEVEL].range = RfLevelBarRange(type, port.port);

    // The stored index may come from a port with more capabilities. It is tested before use, as
    // entries may be shorter now or empty.
    const bool storedValid = s.modulation >= 0 && s.modulation < static_cast<int>(entries.size());
    const std::string stored = storedValid ? entries[s.modulation] : std::string();
    c.Show({IDC_SYMBOL_RATE, IDC_SYMBOL_RATE_LABEL}, true);
    if (type == 236) {
        c.Show({IDC_PACKET_SIZE, IDC_PACKET_SIZE_LABEL, IDC_PACKET_SIZE_UNIT}, false);
        c[IDC_SYMBOL_RATE_UNIT].visible = true;
        if (storedValid)
            c[IDC_MODULATION].selected = s.modulation;
    }
    if (auto rate = SymbolRateDefault(type, stored, s.modulationOption))
        c[IDC_SYMBOL_RATE].text = *rate;

    c.Show({IDC_RF_LEVEL, IDC_RF_LEVEL_LABEL}, true);
    // Takes back what Reset has just shown.
    c.Show({IDC_TS_SYNC_LED, IDC_PACKET_SIZE, IDC_PACKET_SIZE_LABEL, IDC_PACKET_SIZE_UNIT}, false);

    if (!entries.empty()) {
        // From here on s.modulation is a valid index whenever entries is not empty; the lookups
        // below depend on it.
        if (!storedValid)
            s.modulation = 0;
        c[IDC_MODULATION].selected = s.modulation;
        if (keepOptions <= 0)
            LayOutOptions(c, port, entries[s.modulation], out);
        else
            LayOutEnteredRate(c, entries[s.modulation]);
    } else {
        // With no modulation to offer, the list itself carries the message, in the rejected
        // colour, and the stored index is left as it is.
        c[IDC_MODULATION].items = Items{"No capabilities"};
        c[IDC_MODULATION].background = kInputRejectedBk;
        c[IDC_MODULATION].selected = 0;
    }

    // A DAB input without a frequency of its own starts on the first block of
    // band III, not on the field's general default, which lies outside it.
    if (s.frequencyKHz == 0 && !entries.empty() && entries[s.modulation] == "DAB")
        s.frequencyKHz = kDabFirstBlockKHz;
    c[IDC_PORT_LABEL].visible = true;
    c[IDC_PORT_LABEL].text = "Freq:";
    c[IDC_FREQUENCY].visible = true;
    // Formatted after the DAB default is applied, so the field and the returned settings agree.
    c[IDC_FREQUENCY].text = FormatStoredFrequencyKHz(s.frequencyKHz);
    c[IDC_MHZ_LABEL].visible = true;
    c[IDC_MHZ_LABEL].text = "Mhz";

    out.apskEnabled = false;
    // The APSK box appears only on port 1 of a 2137 that has the capability. Its state comes from
    // the port's I/O setting, and the two APSK constellations are offered only while it is on.
    if (type == 2137 && port.port == 1 && port.caps.Has(VZ_CAP_APSK)) {
        c[IDC_APSK].visible = true;
        const bool apsk = port.apskIoValue == VZ_IOCONFIG_APSK_ON;
        c[IDC_APSK].checked = apsk;
        out.apskEnabled = apsk;
        Items list = {"DVB-S2 QPSK", "DVB-S2 8PSK"};
        if (apsk)
            list.insert(list.end(), {"DVB-S2 16APSK", "DVB-S2 32APSK"});
        c[IDC_CONSTELLATION].items = list;
        c[IDC_CONSTELLATION].selected = 0;
    }
    if (type == 2132) {
        c[IDC_CONSTELLATION].items =
            Items{"DVB-S2 QPSK",       "DVB-S2 8PSK",      "DVB-S2 16APSK",    "DVB-S2 32APSK",
                  "DVB-S2X 8APSK_L",   "DVB-S2X 16APSK_L", "DVB-S2X 32APSK_L", "DVB-S2X 64APSK",
                  "DVB-S2X  64APSK_L", "DVB-S2X 128APSK",  "DVB-S2X 256APSK",  "DVB-S2X  256APSK_L"};
        c[IDC_CONSTELLATION].selected = 0;
    }
}

// Takes over the label, port and frequency controls that LayOutDemodulator uses. It runs later, so
// on a port with both capabilities the IP texts are the ones that remain.
void LayOutIp(Builder& c, const InputLayoutSettings& s, InputLayout& out)
{
    c[IDC_SIGNAL_LED].text = "Ethernet";
    out.adapterSettingsEnabled = true;
    c[IDC_IP_LABEL].visible = true;
    c[IDC_IP_LABEL].text = "IP Addr:";
    c[IDC_IP_ADDRESS].visible = true;
    c[IDC_IP_ADDRESS].background = kInputNormalBk;
    // The address of the record, so that what the field holds is what is applied.
    c[IDC_IP_ADDRESS].text = std::to_string(s.ipAddress[0]) + "." + std::to_string(s.ipAddress[1]) + "." +
                             std::to_string(s.ipAddress[2]) + "." + std::to_string(s.ipAddress[3]);
    c[IDC_PORT_LABEL].visible = true;
    c[IDC_PORT_LABEL].text = "Port:";
    c[IDC_FREQUENCY].visible = true;
    c[IDC_FREQUENCY].background = kInputNormalBk;
    c[IDC_FREQUENCY].text = std::to_string(s.ipPort);
    // The protocol list stays hidden: the record's protocol is always automatic.
    c[IDC_CHANNEL].items = Items{"Auto", "RTP", "UDP"};
    c[IDC_CHANNEL].selected = 0;
}

// With the ASI capability the user may switch modes and the stored choice stands. Without it SDI
// mode is forced on and the box is locked; the change goes back through out.settings, so the
// caller's copy has to follow.
void LayOutSdi(Builder& c, const InputPortInfo& port, InputLayout& out)
{
    InputLayoutSettings& s = out.settings;
    c[IDC_SDI_CHECK].visible = true;
    c[IDC_SDI_CHECK].text = " SDI Input Mode";
    const bool asi = port.caps.Has(VZ_CAP_ASI);
    c[IDC_SDI_CHECK].enabled = asi;
    if (!asi)
        s.sdiMode = true;
    c[IDC_SDI_CHECK].checked = s.sdiMode;
    if (s.sdiMode) {
        // Replaces the "TS Sync" that Reset wrote.
        c[IDC_TS_SYNC_LED].text = "Frame Sync";
        out.sdiCaptureMethod = 1;
    }
}

} // namespace

// Reads without creating an entry. An id no step has touched gives a shared empty layout, in which
// no property is set.
const ControlLayout& InputLayout::At(int id) const
{
    static const ControlLayout untouched;
    const auto it = controls.find(id);
    return it == controls.end() ? untouched : it->second;
}

// Lists the modulations a port can receive. The settings store a position in this list, so
// reordering or inserting entries changes what a stored index means. The position also depends on
// the capabilities: with DVB-T and QAM-A alone, "DVB-C(QAM-A)" is 1.
std::vector<std::string> ModulationEntries(const VzCaps& caps, std::int32_t deviceType)
{
    Items out;
    auto add = [&](int cap, std::initializer_list<const char*> texts) {
        if (caps.Has(cap))
            out.insert(out.end(), texts.begin(), texts.end());
    };
    add(VZ_CAP_ATSC, {"ATSC"});
    add(VZ_CAP_DAB, {"DAB"});
    add(VZ_CAP_DVBC2, {"DVB-C2"});
    // A port with both standards gets one combined entry, not two.
    const bool s = caps.Has(VZ_CAP_DVBS), s2 = caps.Has(VZ_CAP_DVBS2);
    if (s && s2)
        out.push_back("DVB-S(2)");
    else if (s)
        out.push_back("DVB-S");
    else if (s2)
        out.push_back("DVB-S2");
    add(VZ_CAP_DVBT, {"DVB-T"});
    if (caps.Has(VZ_CAP_DVBT2)) {
        out.push_back("DVB-T2");
        if (OffersT2Lite(deviceType))
            out.push_back("DVB-T2 Lite");
    }
    add(VZ_CAP_IQ, {"IQ / OFDM", "IQ / QAM"});
    add(VZ_CAP_ISDBS, {"ISDB-S"});
    add(VZ_CAP_ISDBT, {"ISDB-T"});
    add(VZ_CAP_QAMA, {"DVB-C(QAM-A)"});
    add(VZ_CAP_QAMB, {"QAM-B"});
    add(VZ_CAP_QAMC, {"QAM-C"});
    add(VZ_CAP_T2MI, {"T2-MI"});
    add(VZ_CAP_L3, {"L.3 BB frames", "L.3 Full"});
    return out;
}

// Gives the option texts for a modulation. As with the modulations, positions are what is stored,
// and SymbolRateDefault counts on the QAM-B order.
std::vector<std::string> ModulationOptionEntries(const std::string& m, std::int32_t type, bool lnbControl)
{
    const bool lite = OffersT2Lite(type);
    if (m == "ISDB-T")
        return type == 238 ? Items{"6 Mhz"} : Items{"5 Mhz", "6 Mhz", "7 Mhz", "8 Mhz"};
    if (m == "DVB-T")
        return {"5 Mhz", "6 Mhz", "7 Mhz", "8 Mhz"};
    if (m == "QAM-B")
        return {"64-QAM", "256-QAM"};
    if (m == "DVB-C(QAM-A)" || m == "QAM-C")
        return {"16-QAM", "32-QAM", "64-QAM", "128-QAM", "256-QAM"};
    if (m == "DVB-T2" || m == "DVB-T2 Lite" || m == "T2-MI") {
        Items out;
        // The extra first entry shifts the rest: "8 Mhz" is index 4 on a 2131 but 3 on a 2138.
        if (lite)
            out.push_back("1.7 Mhz");
        out.insert(out.end(), {"5 Mhz", "6 Mhz", "7 Mhz", "8 Mhz"});
        // For T2-MI only a 2131 gets this entry; for the two DVB-T2 modulations each type but 238
        // does. A 331 thus has it for DVB-T2 and not for T2-MI.
        if (m == "T2-MI" ? type == 2131 : type != 238)
            out.push_back("10 Mhz");
        return out;
    }
    if (m == "DVB-C2" || m == "IQ / QAM")
        return {"6 Mhz", "8 Mhz"};
    if (m == "IQ / OFDM") {
        Items out;
        // Both variants have six entries, so a stored index always fits but differs in meaning: 5
        // is "8 Mhz" on a 331 and "10 Mhz" elsewhere.
        if (type == 331)
            out.push_back("0.85 Mhz");
        out.insert(out.end(), {"1.7 Mhz", "5 Mhz", "6 Mhz", "7 Mhz", "8 Mhz"});
        if (type != 331)
            out.push_back("10 Mhz");
        return out;
    }
    if (m == "DAB")
        return {"Ensemble"};
    if (m == "ATSC")
        return {"8-VSB"};
    if (IsSatellite(m)) {
        if (!lnbControl)
            return {kLnbOptionTexts[0]};
        return Items(std::begin(kLnbOptionTexts), std::end(kLnbOptionTexts));
    }
    // LayOutOptions recognises this case by the exact text, so the two strings must stay the same.
    return {"No valid mod"};
}

// The caller's settings are not modified. Corrected indices, the forced SDI mode and the DAB
// starting frequency are found only in the settings of the returned layout, which the caller
// should use from then on.
InputLayout LayOutInputControls(const InputPortInfo& port, const InputLayoutSettings& settings, int keepOptions,
                                bool receptionReady)
{
    InputLayout out;
    out.settings = settings;
    Builder c(out);
    Reset(c, keepOptions, receptionReady, out);
    if (port.caps.Has(VZ_CAP_DEMOD)) {
        LayOutDemodulator(c, port, keepOptions, out);
        // The tuners that have a settings dialog reach it from the menu too.
        out.adapterSettingsEnabled =
            port.deviceType == device_types::kAtscQamTuner || IsChannelPlanTuner(port.deviceType);
    }
    // Must follow the demodulator block, which assigns adapterSettingsEnabled outright and would
    // undo the true set for IP.
    if (port.caps.Has(VZ_CAP_IP))
        LayOutIp(c, out.settings, out);
    // Either SDI capability is enough. This step comes last, so its sync text stands.
    if (port.caps.Has(VZ_CAP_SDI) || port.caps.Has(VZ_CAP_HDSDI))
        LayOutSdi(c, port, out);
    return out;
}
