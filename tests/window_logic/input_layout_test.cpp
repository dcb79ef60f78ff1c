/*
 * Checks LayOutInputControls, which turns a port's type, number, capabilities and stored settings
 * into the state of each control in the input panel. A control's properties are optionals: an
 * unset one means the layout leaves that property alone, which many tests tell apart from false or
 * empty. The helpers condense a layout into a Seen value holding what the operator would see, so
 * that whole tables of ports can be compared. The later tests look at single controls and at the
 * settings the layout hands back after correcting selections that do not fit.
 */
#include "window_logic/InputLayout.h"

#include <vorez/VzConstants.h>
#include <vorez/VzSim.h>

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

using Items = std::vector<std::string>;

VzCaps Caps(std::initializer_list<int> codes)
{
    VzCaps caps;
    for (int c : codes)
        caps.Add(c);
    return caps;
}

// What the operator sees of a port, read back from a layout.
struct Seen {
    Items modulations;                      // empty when the list is hidden
    Items options;                          // empty when the list is hidden
    std::string modLabel, freqLabel, field; // empty when hidden
    bool sdiCheck = false, sdiEnabled = false;
    std::string tsLed, signalLed;
    bool rfLevel = false;
    // The defaulted comparison picks up new members by itself, but PrintTo has to be extended by
    // hand, or a mismatch in a new member would print two equal-looking values.
    friend bool operator==(const Seen&, const Seen&) = default;
};

// GoogleTest finds this overload through the argument's type and uses it in failure messages,
// instead of dumping the bytes of the struct.
void PrintTo(const Seen& s, std::ostream* os)
{
    auto list = [&](const Items& items) {
        *os << "{";
        for (const auto& i : items)
            *os << "\"" << i << "\" ";
        *os << "}";
    };
    list(s.modulations);
    list(s.options);
    *os << " [" << s.modLabel << "|" << s.freqLabel << "|" << s.field << "] sdi " << s.sdiCheck << s.sdiEnabled
        << " leds " << s.tsLed << "/" << s.signalLed << " rf " << s.rfLevel;
}

// Unset visibility counts as hidden. A control that is shown without any text yields "?", which
// matches no expectation, so a forgotten text fails the comparison instead of passing as hidden.
std::string Shown(const InputLayout& l, int id)
{
    const ControlLayout& c = l.At(id);
    return c.visible.value_or(false) ? c.text.value_or("?") : "";
}

// Follows the same rule as Shown: a hidden list reads as empty even if entries were set, and a
// visible list without entries reads as "?".
Items ShownItems(const InputLayout& l, int id)
{
    const ControlLayout& c = l.At(id);
    return c.visible.value_or(false) ? c.items.value_or(Items{"?"}) : Items{};
}

// The same controls serve tuners and IP ports: IDC_IP_LABEL reads "Mod:" or "IP Addr:", and
// IDC_FREQUENCY holds the frequency or the UDP port. The enabled state of the SDI box is only
// counted while the box is visible, so hidden ports compare equal whatever it holds.
Seen SeenOf(const InputLayout& l)
{
    Seen s;
    s.modulations = ShownItems(l, IDC_MODULATION);
    s.options = ShownItems(l, IDC_MODULATION_OPTION);
    s.modLabel = Shown(l, IDC_IP_LABEL);
    s.freqLabel = Shown(l, IDC_PORT_LABEL);
    s.field = Shown(l, IDC_FREQUENCY);
    s.sdiCheck = l.At(IDC_SDI_CHECK).visible.value_or(false);
    s.sdiEnabled = s.sdiCheck && l.At(IDC_SDI_CHECK).enabled.value_or(false);
    s.tsLed = l.At(IDC_TS_SYNC_LED).text.value_or("?");
    s.signalLed = l.At(IDC_SIGNAL_LED).text.value_or("?");
    s.rfLevel = l.At(IDC_RF_LEVEL).visible.value_or(false);
    return s;
}

// 474000 kHz is what Tuner() expects as "474.000", and 5000 is the field text in Ip(); changing
// one side needs the other changed too. No modulation is chosen here, so the layouts use the first
// entry of the list.
InputLayoutSettings Settings()
{
    InputLayoutSettings s;
    s.frequencyKHz = 474000;
    s.ipPort = 5000;
    return s;
}

const Items kDvbTBands = {"5 Mhz", "6 Mhz", "7 Mhz", "8 Mhz"};
const Items kQam = {"16-QAM", "32-QAM", "64-QAM", "128-QAM", "256-QAM"};
// The position in this list is the value stored as modulationEx, so 4 stands for "V + 22 kHz".
const Items kLnb = {"LNB Disabled", "Horizontal", "H + 22 kHz", "Vertical", "V + 22 kHz"};

Seen Plain() { return {{}, {}, "", "", "", false, false, "TS Sync", "Signal", false}; }
Seen Tuner(Items mods, Items options)
{
    return {std::move(mods), std::move(options), "Mod:", "Freq:", "474.000", false, false, "TS Sync", "Signal", true};
}
Seen Ip() { return {{}, {}, "IP Addr:", "Port:", "5000", false, false, "TS Sync", "Ethernet", false}; }
// A port that can also do ASI lets the operator switch, so its box is enabled and the LED says "TS
// Sync". An SDI-only port has a disabled box and shows "Frame Sync".
Seen Sdi(bool enabled, bool frameSync)
{
    return {{}, {}, "", "", "", true, enabled, frameSync ? "Frame Sync" : "TS Sync", "Signal", false};
}

TEST(InputLayout, EveryPortOfTheBuiltInSimulatedSetIsLaidOutByItsCapabilities)
{
    vzsim::Reset(false);
    const std::map<std::pair<int, int>, Seen> expected = {
        {{2145, 1}, Plain()},
        {{2145, 2}, Sdi(true, false)},
        {{2145, 3}, Plain()},
        {{2154, 1}, Sdi(false, true)},
        {{2154, 2}, Sdi(false, true)},
        {{2154, 3}, Sdi(false, true)},
        {{235, 1}, Tuner({"DVB-T"}, kDvbTBands)},
        {{2131, 1}, Tuner({"DVB-T", "DVB-T2", "DVB-T2 Lite", "T2-MI"}, kDvbTBands)},
        {{2138, 1}, Tuner({"DVB-C2", "DVB-C(QAM-A)", "QAM-C"}, {"6 Mhz", "8 Mhz"})},
        {{2138, 2}, Tuner({"ISDB-T"}, kDvbTBands)},
        {{2138, 3}, Tuner({"DVB-T", "IQ / OFDM", "IQ / QAM"}, kDvbTBands)},
        {{2138, 4}, Tuner({"DAB"}, {"Ensemble"})},
        {{2139, 1}, Tuner({"DVB-C(QAM-A)", "QAM-B", "QAM-C"}, kQam)},
        {{234, 1}, Tuner({"ATSC", "QAM-B"}, {"8-VSB"})},
        {{2137, 1}, Tuner({"DVB-S(2)", "L.3 BB frames", "L.3 Full"}, kLnb)},
        {{2137, 2}, Tuner({"DVB-S(2)"}, kLnb)},
        {{2180, 1}, Plain()},
        {{2160, 1}, Plain()},
        {{2160, 4}, Ip()},
        {{99999, 1}, Ip()},
        // The stream-id ASI device; not in every built-in set.
        {{122, 1}, Plain()},
    };
    VzHwFuncDesc ports[64];
    int count = 0;
    ASSERT_EQ(VzScanHwFuncs(ports, 64, count), VOREZ_OK);
    std::map<std::pair<int, int>, Seen> seen;
    for (int i = 0; i < count; ++i) {
        const VzHwFuncDesc& d = ports[i];
        // The channel type is a set of bits, so a port is skipped only when the input bit is
        // absent.
        if (!(d.channelType & VZ_CHTYPE_INPUT))
            continue;
        InputPortInfo port{d.typeNumber, d.port, d.caps, std::nullopt};
        // Keyed by type and port, so two devices of the same type would share one entry and the
        // later one in the scan would be compared.
        seen[{d.typeNumber, d.port}] = SeenOf(LayOutInputControls(port, Settings(), 0, true));
    }
    // The comparison goes both ways: a scanned port without an expectation fails here, and an
    // expected port that was not scanned fails in the loop below, except for type 122.
    for (const auto& [key, view] : seen) {
        const auto it = expected.find(key);
        if (it == expected.end())
            ADD_FAILURE() << "port without an expectation: " << key.first << " port " << key.second;
        else
            EXPECT_EQ(view, it->second) << key.first << " port " << key.second;
    }
    for (const auto& [key, view] : expected)
        EXPECT_TRUE(key.first == 122 || seen.count(key))
            << "missing from the built-in set: " << key.first << " port " << key.second;
}

TEST(InputLayout, TypesOutsideTheBuiltInSetFollowTheirOwnRows)
{
    struct Case {
        int type, port;
        VzCaps caps;
        Seen seen;
    };
    // The options belong to the first modulation listed, so the capabilities decide them
    // indirectly: 238 with DVB-C2 starts with that entry and offers 6 and 8 MHz, while without it
    // DVB-T2 comes first and brings five bandwidths. The type matters too: T2-MI offers 1.7 and 10
    // MHz on 2131 but not on 2138. A satellite port without the LNB capability keeps the single
    // entry "LNB Disabled".
    const Case cases[] = {
        {238, 1, Caps({VZ_CAP_DEMOD, VZ_CAP_DVBT2, VZ_CAP_DVBC2, VZ_CAP_ISDBT}),
         Tuner({"DVB-C2", "DVB-T2", "DVB-T2 Lite", "ISDB-T"}, {"6 Mhz", "8 Mhz"})},
        {238, 1, Caps({VZ_CAP_DEMOD, VZ_CAP_DVBT2}),
         Tuner({"DVB-T2", "DVB-T2 Lite"}, {"1.7 Mhz", "5 Mhz", "6 Mhz", "7 Mhz", "8 Mhz"})},
        {238, 2, Caps({VZ_CAP_DEMOD, VZ_CAP_ISDBT}), Tuner({"ISDB-T"}, {"6 Mhz"})},
        {236, 1, Caps({VZ_CAP_DEMOD, VZ_CAP_ATSC, VZ_CAP_QAMA, VZ_CAP_QAMB, VZ_CAP_QAMC}),
         Tuner({"ATSC", "DVB-C(QAM-A)", "QAM-B", "QAM-C"}, {"8-VSB"})},
        {2136, 1, Caps({VZ_CAP_DEMOD, VZ_CAP_QAMB}), Tuner({"QAM-B"}, {"64-QAM", "256-QAM"})},
        {331, 1, Caps({VZ_CAP_DEMOD, VZ_CAP_IQ, VZ_CAP_DVBT2}),
         Tuner({"DVB-T2", "DVB-T2 Lite", "IQ / OFDM", "IQ / QAM"},
               {"1.7 Mhz", "5 Mhz", "6 Mhz", "7 Mhz", "8 Mhz", "10 Mhz"})},
        {2132, 2, Caps({VZ_CAP_DEMOD, VZ_CAP_DVBS2, VZ_CAP_LNB}), Tuner({"DVB-S2"}, kLnb)},
        {2127, 1, Caps({VZ_CAP_DEMOD, VZ_CAP_DVBS}), Tuner({"DVB-S"}, {"LNB Disabled"})},
        {3137, 1, Caps({VZ_CAP_DEMOD, VZ_CAP_ISDBS, VZ_CAP_LNB}), Tuner({"ISDB-S"}, kLnb)},
        {2131, 1, Caps({VZ_CAP_DEMOD, VZ_CAP_T2MI}),
         Tuner({"T2-MI"}, {"1.7 Mhz", "5 Mhz", "6 Mhz", "7 Mhz", "8 Mhz", "10 Mhz"})},
        {2138, 1, Caps({VZ_CAP_DEMOD, VZ_CAP_T2MI}), Tuner({"T2-MI"}, {"5 Mhz", "6 Mhz", "7 Mhz", "8 Mhz"})},
        {160, 1, Caps({VZ_CAP_IP}), Ip()},
        {2110, 2, Caps({VZ_CAP_IP}), Ip()},
        {2125, 1, Caps({VZ_CAP_IP}), Ip()},
        {2162, 1, Caps({VZ_CAP_IP}), Ip()},
        {122, 1, Caps({VZ_CAP_ASI}), Plain()},
        {2152, 1, Caps({VZ_CAP_HDSDI}), Sdi(false, true)},
    };
    for (const Case& c : cases) {
        const InputLayout l = LayOutInputControls({c.type, c.port, c.caps, std::nullopt}, Settings(), 0, true);
        EXPECT_EQ(SeenOf(l), c.seen) << c.type << " port " << c.port;
    }
}

TEST(InputLayout, ADemodulatorWithoutStandardsShowsNoCapabilitiesInRed)
{
    // The demodulator capability alone names no standard, so there is nothing to choose. The list
    // then carries a message as its only, selected entry, and the option list is not shown.
    const InputLayout l = LayOutInputControls({2131, 1, Caps({VZ_CAP_DEMOD}), std::nullopt}, Settings(), 0, true);
    EXPECT_EQ(l.At(IDC_MODULATION).items, Items{"No capabilities"});
    EXPECT_EQ(l.At(IDC_MODULATION).background, kInputRejectedBk);
    EXPECT_EQ(l.At(IDC_MODULATION).selected, 0);
    EXPECT_FALSE(l.At(IDC_MODULATION_OPTION).visible.value_or(false));
}

TEST(InputLayout, UnknownModulationsGetNoValidModWithNothingSelected)
{
    EXPECT_EQ(ModulationOptionEntries("Something", 2131, true), Items{"No valid mod"});
    InputLayoutSettings s = Settings();
    s.modulationOption = 3;
    // A T2 port whose stored modulation is out of range falls back to entry 0.
    s.modulation = 7;
    // Both stored selections are out of range: modulation 7 in a list of one entry and option 3 in
    // a list of two. Each falls back to 0 in the control and also in the returned settings, so the
    // two cannot drift apart.
    const InputLayout l = LayOutInputControls({2139, 1, Caps({VZ_CAP_DEMOD, VZ_CAP_QAMB}), std::nullopt}, s, 0, true);
    EXPECT_EQ(l.settings.modulation, 0);
    EXPECT_EQ(l.At(IDC_MODULATION).selected, 0);
    EXPECT_EQ(l.At(IDC_MODULATION_OPTION).selected, 0) << "option 3 is beyond the two QAM-B entries";
    EXPECT_EQ(l.settings.modulationOption, 0);
}

TEST(InputLayout, PlpDataSliceAndT2miControlsFollowTheModulation)
{
    InputLayoutSettings s = Settings();
    const VzCaps t2 = Caps({VZ_CAP_DEMOD, VZ_CAP_DVBT2, VZ_CAP_DVBC2, VZ_CAP_T2MI});
    // Entries: DVB-C2 0, DVB-T2 1, DVB-T2 Lite 2, T2-MI 3.
    s.modulation = 1;
    InputLayout l = LayOutInputControls({2131, 1, t2, std::nullopt}, s, 0, true);
    EXPECT_TRUE(*l.At(IDC_PLP).visible);
    // An empty list is expected here, not an unset one: the layout clears the PLP entries instead
    // of leaving those of an earlier signal.
    EXPECT_EQ(l.At(IDC_PLP).items, Items{});
    EXPECT_EQ(l.At(IDC_PLP_LABEL).text, "PLP:");
    EXPECT_TRUE(*l.At(IDC_PLP_LABEL).visible);
    EXPECT_FALSE(*l.At(IDC_DATA_SLICE).visible);

    // DVB-C2 also needs a data slice. Type 2131 offers lists for slice and PLP, whereas 2138 hides
    // the slice list and gives an empty edit field for the PLP.
    s.modulation = 0;
    l = LayOutInputControls({2131, 1, t2, std::nullopt}, s, 0, true);
    EXPECT_TRUE(*l.At(IDC_DATA_SLICE).visible);
    EXPECT_TRUE(*l.At(IDC_DATA_SLICE_LABEL).visible);
    EXPECT_TRUE(*l.At(IDC_PLP).visible);
    EXPECT_FALSE(*l.At(IDC_PLP_EDIT).visible);
    l = LayOutInputControls({2138, 1, t2, std::nullopt}, s, 0, true);
    EXPECT_FALSE(*l.At(IDC_DATA_SLICE).visible);
    EXPECT_TRUE(*l.At(IDC_PLP_EDIT).visible);
    EXPECT_EQ(l.At(IDC_PLP_EDIT).text, "");

    // T2-MI reuses the PLP label and edit field for the output PID. The text "4096" and the number
    // t2miPid have to agree, and likewise "Auto" stands for an output rate of -1. The bit rate
    // becomes editable, with the automatic button shown and the unit hidden.
    s.modulation = 3;
    l = LayOutInputControls({2131, 1, t2, std::nullopt}, s, 0, true);
    EXPECT_EQ(l.At(IDC_PLP_LABEL).text, "Output TS PID:");
    EXPECT_EQ(l.At(IDC_PLP_EDIT).text, "4096");
    EXPECT_EQ(l.t2miPid, 4096);
    EXPECT_EQ(l.t2miOutputRate, -1);
    EXPECT_EQ(l.At(IDC_BIT_RATE).text, "Auto");
    EXPECT_FALSE(*l.At(IDC_BIT_RATE).readOnly);
    EXPECT_TRUE(*l.At(IDC_AUTO).visible);
    EXPECT_FALSE(*l.At(IDC_BIT_RATE_UNIT).visible);
}

TEST(InputLayout, IqModulationsShowTheSampleRateField)
{
    InputLayoutSettings s = Settings();
    s.modulation = 1; // DVB-T 0, IQ / OFDM 1
    // Option 5 is the sixth entry and must survive, which shows that the IQ bandwidth list is long
    // enough to hold it.
    s.modulationOption = 5;
    const InputLayout l =
        LayOutInputControls({2138, 3, Caps({VZ_CAP_DEMOD, VZ_CAP_IQ, VZ_CAP_DVBT}), std::nullopt}, s, 0, true);
    // The bit rate field doubles as the sample rate entry: it gets another label, accepts input,
    // and shows the default button while its unit is hidden.
    EXPECT_EQ(l.At(IDC_BIT_RATE_LABEL).text, "Sample Rate:");
    EXPECT_FALSE(*l.At(IDC_BIT_RATE).readOnly);
    EXPECT_TRUE(*l.At(IDC_DEFAULT).visible);
    EXPECT_FALSE(*l.At(IDC_BIT_RATE_UNIT).visible);
    EXPECT_TRUE(l.showSampleRate);
    EXPECT_EQ(l.At(IDC_MODULATION_OPTION).selected, 5);
    // Called directly with false as the last argument, the function gives a list that starts at
    // 0.85 MHz.
    EXPECT_EQ(ModulationOptionEntries("IQ / OFDM", 331, false),
              (Items{"0.85 Mhz", "1.7 Mhz", "5 Mhz", "6 Mhz", "7 Mhz", "8 Mhz"}));
}

TEST(InputLayout, Vza2137Port1OffersFourConstellationsInApskModeElseTwoAnd2132Twelve)
{
    // The same capabilities go into all four layouts, so the differences below come from the type,
    // the port and the APSK setting alone.
    const VzCaps sat = Caps({VZ_CAP_DEMOD, VZ_CAP_DVBS2, VZ_CAP_LNB, VZ_CAP_APSK, VZ_CAP_L3});
    InputLayout l = LayOutInputControls({2137, 1, sat, VZ_IOCONFIG_APSK_ON}, Settings(), 0, true);
    EXPECT_TRUE(*l.At(IDC_APSK).visible);
    EXPECT_TRUE(*l.At(IDC_APSK).checked);
    EXPECT_TRUE(l.apskEnabled);
    EXPECT_EQ(l.At(IDC_CONSTELLATION).items, (Items{"DVB-S2 QPSK", "DVB-S2 8PSK", "DVB-S2 16APSK", "DVB-S2 32APSK"}));
    EXPECT_EQ(l.At(IDC_CONSTELLATION).selected, 0);

    l = LayOutInputControls({2137, 1, sat, VZ_IOCONFIG_APSK_OFF}, Settings(), 0, true);
    EXPECT_FALSE(*l.At(IDC_APSK).checked);
    EXPECT_FALSE(l.apskEnabled);
    EXPECT_EQ(l.At(IDC_CONSTELLATION).items, (Items{"DVB-S2 QPSK", "DVB-S2 8PSK"}));

    // Port 2 ignores the APSK setting even when it is on: the box is hidden and the constellation
    // list is left untouched, not emptied.
    l = LayOutInputControls({2137, 2, sat, VZ_IOCONFIG_APSK_ON}, Settings(), 0, true);
    EXPECT_FALSE(*l.At(IDC_APSK).visible);
    EXPECT_FALSE(l.At(IDC_CONSTELLATION).items.has_value());

    l = LayOutInputControls({2132, 1, sat, std::nullopt}, Settings(), 0, true);
    // Stops the test before the optional list is dereferenced. The double blanks in the last two
    // texts belong to the entries and are compared literally.
    ASSERT_TRUE(l.At(IDC_CONSTELLATION).items.has_value());
    EXPECT_EQ(l.At(IDC_CONSTELLATION).items->size(), 12u);
    EXPECT_EQ(l.At(IDC_CONSTELLATION).items->at(4), "DVB-S2X 8APSK_L");
    EXPECT_EQ(l.At(IDC_CONSTELLATION).items->at(8), "DVB-S2X  64APSK_L");
    EXPECT_EQ(l.At(IDC_CONSTELLATION).items->at(11), "DVB-S2X  256APSK_L");
}

TEST(InputLayout, TheLnbChoiceIsKeptWhenTheListHoldsIt)
{
    InputLayoutSettings s = Settings();
    s.modulationEx = 4;
    const VzCaps lnb = Caps({VZ_CAP_DEMOD, VZ_CAP_DVBS2, VZ_CAP_LNB});
    InputLayout l = LayOutInputControls({2137, 2, lnb, std::nullopt}, s, 0, true);
    EXPECT_EQ(l.At(IDC_MODULATION_OPTION).selected, 4);
    EXPECT_EQ(l.settings.modulationEx, 4);
    // The list has five entries, so 4 was kept above but 7 falls back to 0, in the control and in
    // the returned settings.
    s.modulationEx = 7;
    l = LayOutInputControls({2137, 2, lnb, std::nullopt}, s, 0, true);
    EXPECT_EQ(l.At(IDC_MODULATION_OPTION).selected, 0);
    EXPECT_EQ(l.settings.modulationEx, 0);
    // 3 would fit the full LNB list; it is reset because the list has one entry when the port has
    // no LNB capability.
    s.modulationEx = 3;
    l = LayOutInputControls({2127, 1, Caps({VZ_CAP_DEMOD, VZ_CAP_DVBS2}), std::nullopt}, s, 0, true);
    EXPECT_EQ(l.settings.modulationEx, 0) << "without LNB control only \"LNB Disabled\"";
}

TEST(InputLayout, KeepOptionsLeavesTheOptionAndPlpControlsAlone)
{
    InputLayoutSettings s = Settings();
    s.modulation = 1;
    const VzCaps t2 = Caps({VZ_CAP_DEMOD, VZ_CAP_DVBT, VZ_CAP_DVBT2});
    // The third argument, 1 here and 0 in the other tests, asks to keep the options. Visibility
    // and entries of these controls must then be unset, since a plain false would hide what is on
    // screen.
    const InputLayout l = LayOutInputControls({2131, 1, t2, std::nullopt}, s, 1, true);
    for (int id : {IDC_MODULATION_OPTION, IDC_PLP, IDC_PLP_LABEL, IDC_DATA_SLICE, IDC_PLP_EDIT, IDC_DEFAULT, IDC_AUTO,
                   IDC_DATA_SLICE_LABEL}) {
        EXPECT_FALSE(l.At(id).visible.has_value()) << id;
        EXPECT_FALSE(l.At(id).items.has_value()) << id;
    }
    EXPECT_FALSE(l.dabSelectionReset);
    // The modulation list is still rebuilt; only the controls that depend on the choice are kept.
    EXPECT_EQ(l.At(IDC_MODULATION).items, (Items{"DVB-T", "DVB-T2", "DVB-T2 Lite"}));
}

TEST(InputLayout, DabKeepsItsServiceListInDabMode)
{
    InputLayoutSettings s = Settings();
    s.dabMode = true;
    // In DAB mode the entries are services found earlier, which the layout does not know. It
    // leaves the list unset and uses the count to judge the selection: 2 is within 4 and stays.
    s.optionCount = 4;
    s.modulationOption = 2;
    const VzCaps dab = Caps({VZ_CAP_DEMOD, VZ_CAP_DAB});
    InputLayout l = LayOutInputControls({2138, 4, dab, std::nullopt}, s, 0, true);
    EXPECT_FALSE(l.At(IDC_MODULATION_OPTION).items.has_value());
    EXPECT_EQ(l.At(IDC_MODULATION_OPTION).selected, 2);
    EXPECT_FALSE(l.dabSelectionReset);
    // Outside DAB mode the list is replaced by the single entry "Ensemble", so selection 2 no
    // longer fits and becomes 0.
    s.dabMode = false;
    l = LayOutInputControls({2138, 4, dab, std::nullopt}, s, 0, true);
    EXPECT_EQ(l.At(IDC_MODULATION_OPTION).items, Items{"Ensemble"});
    EXPECT_EQ(l.At(IDC_MODULATION_OPTION).selected, 0);
}

TEST(InputLayout, ADabInputWithoutAFrequencyStartsInBandThree)
{
    const VzCaps dab = Caps({VZ_CAP_DEMOD, VZ_CAP_DAB});
    const VzCaps t = Caps({VZ_CAP_DEMOD, VZ_CAP_DVBT});
    struct Case {
        VzCaps caps;
        std::int32_t storedKHz;
        std::int32_t kHz;
        const char* text;
    };
    // Only a stored 0 on a DAB port is replaced, by 174928 kHz; 223936 is kept, and a DVB-T port
    // with 0 stays at 0. The text has three digits before the point, giving "000.000" for zero.
    for (const Case& c :
         {Case{dab, 0, 174928, "174.928"}, Case{dab, 223936, 223936, "223.936"}, Case{t, 0, 0, "000.000"}}) {
        SCOPED_TRACE(c.text);
        InputLayoutSettings s = Settings();
        s.frequencyKHz = c.storedKHz;
        const InputLayout l = LayOutInputControls({2138, 4, c.caps, std::nullopt}, s, 0, true);
        EXPECT_EQ(l.settings.frequencyKHz, c.kHz);
        EXPECT_EQ(l.At(IDC_FREQUENCY).text, c.text);
    }
}

TEST(InputLayout, AnIpPortShowsTheRecordsAddressAndPort)
{
    InputLayoutSettings s = Settings();
    s.ipAddress = {239, 1, 2, 3};
    s.ipPort = 5000;
    // The port number appears in the frequency control, which IP ports use for that purpose.
    const InputLayout l = LayOutInputControls({2160, 4, Caps({VZ_CAP_IP}), std::nullopt}, s, 0, true);
    EXPECT_EQ(l.At(IDC_IP_ADDRESS).text, "239.1.2.3");
    EXPECT_EQ(l.At(IDC_FREQUENCY).text, "5000");
}

TEST(InputLayout, SymbolRateDefaultsByTypeAndStoredModulation)
{
    struct Case {
        int type;
        VzCaps caps;
        std::int32_t modulation, option;
        std::optional<std::string> rate;
    };
    const VzCaps qam = Caps({VZ_CAP_DEMOD, VZ_CAP_QAMA, VZ_CAP_QAMB, VZ_CAP_QAMC}); // A 0, B 1, C 2
    const VzCaps atsc = Caps({VZ_CAP_DEMOD, VZ_CAP_ATSC, VZ_CAP_QAMB});             // ATSC 0, B 1
    // The default depends on the stored modulation, and for QAM-B also on the option: 0 gives
    // 5056941, 1 gives 5360537 and 2 gives "0". An empty rate means the layout sets no text: 236
    // does so for QAM-B only, and 2139 already for QAM-A.
    const Case cases[] = {
        {2131, qam, 0, 0, "6875000"},    {2131, qam, 1, 0, "5056941"}, {331, qam, 1, 1, "5360537"},
        {331, qam, 1, 2, "0"},           {2131, qam, 2, 0, "5274000"}, {236, qam, 0, 0, "6875000"},
        {236, qam, 1, 0, std::nullopt},  {236, qam, 2, 0, "5274000"},  {236, atsc, 0, 0, "0"},
        {2139, qam, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        InputLayoutSettings s = Settings();
        s.modulation = c.modulation;
        s.modulationOption = c.option;
        const InputLayout l = LayOutInputControls({c.type, 1, c.caps, std::nullopt}, s, 0, true);
        // Compares the optional itself, so a text that was set where none is expected fails as
        // well. The field is visible in either case, while the unit beside it appears for type 236
        // alone.
        EXPECT_EQ(l.At(IDC_SYMBOL_RATE).text, c.rate) << c.type << " " << c.modulation << "/" << c.option;
        EXPECT_TRUE(*l.At(IDC_SYMBOL_RATE).visible);
        EXPECT_EQ(l.At(IDC_SYMBOL_RATE_UNIT).visible.value_or(false), c.type == 236) << c.type;
    }
}

TEST(InputLayout, BackgroundsAreResetOnlyAfterASuccessfulSetUp)
{
    const InputPortInfo port{235, 1, Caps({VZ_CAP_DEMOD, VZ_CAP_DVBT}), std::nullopt};
    // The last argument tells whether the set-up succeeded. After a failure the frequency and
    // modulation backgrounds stay unset, so a colour marking a refused value is not wiped; the
    // address field is reset regardless.
    InputLayout l = LayOutInputControls(port, Settings(), 0, false);
    EXPECT_FALSE(l.At(IDC_FREQUENCY).background.has_value());
    EXPECT_FALSE(l.At(IDC_MODULATION).background.has_value());
    EXPECT_EQ(l.At(IDC_IP_ADDRESS).background, kInputNormalBk);
    l = LayOutInputControls(port, Settings(), 0, true);
    EXPECT_EQ(l.At(IDC_FREQUENCY).background, kInputNormalBk);
    EXPECT_TRUE(l.adapterSettingsEnabled); // the VZU-235 has a settings dialog
    EXPECT_TRUE(*l.At(IDC_BIT_RATE).readOnly);
    EXPECT_TRUE(*l.At(IDC_BIT_RATE).digitsOnly);
    EXPECT_EQ(l.At(IDC_BIT_RATE_LABEL).text, "Bit Rate:");
}

TEST(InputLayout, IpPortsShowAddressPortAndAHiddenProtocolList)
{
    // Although the set-up is passed as failed, the background of the port field is reset here,
    // unlike the frequency of a tuner. The protocol list is filled with "Auto" selected even while
    // it is hidden.
    const InputLayout l = LayOutInputControls({99999, 1, Caps({VZ_CAP_IP}), std::nullopt}, Settings(), 0, false);
    EXPECT_TRUE(l.adapterSettingsEnabled);
    EXPECT_EQ(l.At(IDC_CHANNEL).items, (Items{"Auto", "RTP", "UDP"}));
    EXPECT_EQ(l.At(IDC_CHANNEL).selected, 0);
    EXPECT_FALSE(*l.At(IDC_CHANNEL).visible);
    EXPECT_EQ(l.At(IDC_FREQUENCY).background, kInputNormalBk);
}

TEST(InputLayout, SdiPortsWithoutAsiAreAlwaysInSdiMode)
{
    InputLayoutSettings s = Settings();
    // The settings do not ask for SDI mode; it is forced because the port offers nothing else, and
    // the returned settings say so. The capture method is set along with it.
    InputLayout l = LayOutInputControls({2154, 1, Caps({VZ_CAP_SDI}), std::nullopt}, s, 0, true);
    EXPECT_TRUE(l.settings.sdiMode);
    EXPECT_TRUE(*l.At(IDC_SDI_CHECK).checked);
    EXPECT_EQ(l.At(IDC_SDI_CHECK).text, " SDI Input Mode");
    EXPECT_EQ(l.sdiCaptureMethod, 1);
    // With ASI available the stored choice counts, which is off here, and the capture method stays
    // unset.
    l = LayOutInputControls({2145, 2, Caps({VZ_CAP_SDI, VZ_CAP_ASI}), std::nullopt}, s, 0, true);
    EXPECT_FALSE(l.settings.sdiMode);
    EXPECT_FALSE(*l.At(IDC_SDI_CHECK).checked);
    EXPECT_FALSE(l.sdiCaptureMethod.has_value());
}

} // namespace
