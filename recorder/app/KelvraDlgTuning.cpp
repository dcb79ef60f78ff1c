// The tuning controls: modulation, frequency, symbol rate, PLP, T2-MI, IQ.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "window_logic/InputChangeRules.h"
#include "window_logic/InputDeviceGroups.h"
#include "window_logic/TuningApsk.h"
#include "window_logic/TuningChannel.h"
#include "window_logic/TuningFrequency.h"
#include "window_logic/TuningNumbers.h"
#include "window_logic/TuningValues.h"
#include "window_logic/InputIpEntry.h"
#include "core/DeviceTypes.h"
#include "core/KelvraApp.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "ui/StringTable.h"

#include <vorez/VzConstants.h>
#include <vorez/VzResult.h>

#include <QLabel>
#include <QTimer>

#include <filesystem>

namespace {

// Reports the messages in list order. The parsing and channel rules only return their messages, so
// their callers here must pass them on.
void Emit(const Reporter& report, const InputMessages& messages)
{
    for (const InputMessage& m : messages)
        report(m.level, m.text, m.toStatusBar, m.toLog);
}

} // namespace

// Stores the new choice, sets reception up again and saves the choice to the profile, in an order
// that depends on the modulation family of the device and port. The input channel is reset before
// any of this, and the controls are refreshed at the end even for a family that has nothing to
// apply.
void CKelvraDlg::OnSelchangeModulation()
{
    adapters.ResetInputChannel();
    const std::int32_t s = StoredSelection(ComboGetCurSel(IDC_MODULATION));
    switch (ModulationFamilyFor(adapters.GetDeviceType(), adapters.GetPortNumber())) {
    case ModulationFamily::Atsc:
        // The constellations follow the modulation ("8-VSB" is no QAM-B
        // constellation), so the set-up sees the new one.
        store.SetModulation(s);
        UpdateInputControls(false);
        receptionReady = ConfigureReception();
        FillAtscChannelCombo(store.GetBand());
        ProfileSection::WriteInt(ResString(IDS_MODULATION), s);
        break;
    case ModulationFamily::Terrestrial:
        receptionReady = ConfigureReception();
        if (store.GetTuneByChannel())
            SelectChannel(ComboGetCurSel(IDC_CHANNEL));
        store.SetModulation(s);
        ProfileSection::WriteInt(ResString(IDS_MODULATION), s);
        break;
    case ModulationFamily::Cable:
        store.SetModulation(s);
        // The old option index belongs to the previous modulation's list, so it goes back to the
        // first entry in the store, the member and the profile before the controls and the set-up
        // use it.
        store.SetModulationOption(0);
        modulationEx = 0;
        ProfileSection::WriteInt(ResString(IDS_MODULATION), s);
        ProfileSection::WriteInt(ResString(IDS_MODULATION_EX), 0);
        UpdateInputControls(false);
        receptionReady = ConfigureReception();
        break;
    case ModulationFamily::MultiStandard:
        store.SetModulation(s);
        store.SetModulationOption(0);
        ProfileSection::WriteInt(ResString(IDS_MODULATION), s);
        // The option's historical profile name.
        ProfileSection::WriteInt(ResString(IDS_MODULATION_OPTION), 0);
        UpdateInputControls(false);
        receptionReady = ConfigureReception();
        break;
    case ModulationFamily::Satellite:
        store.SetModulation(s);
        ProfileSection::WriteInt(ResString(IDS_MODULATION), s);
        receptionReady = ConfigureReception();
        break;
    case ModulationFamily::None:
        break;
    }
    RefreshControls();
}

// Selects by the exact combo texts instead of an index. An unknown modulation returns false before
// anything is changed. An unknown constellation also returns false, but by then the modulation has
// been stored, set up and saved, so false does not mean that nothing happened.
bool CKelvraDlg::SelectTunerModulation(const std::string& modulation, const std::string& constellation)
{
    const int m = ComboFindStringExact(IDC_MODULATION, QString::fromStdString(modulation));
    if (m < 0)
        return false;
    adapters.ResetInputChannel();
    store.SetModulation(m);
    // Has to run before the constellation is looked up, because the option list follows the
    // modulation just stored.
    UpdateInputControls(false);
    const int c = ComboFindStringExact(IDC_MODULATION_OPTION, QString::fromStdString(constellation));
    if (c >= 0) {
        ComboSetCurSel(IDC_MODULATION_OPTION, c);
        store.SetModulationOption(c);
        modulationEx = c;
        ProfileSection::WriteInt(ResString(IDS_MODULATION_EX), c);
    }
    // Runs even if the constellation was not found; the option then stays as the store has it.
    receptionReady = ConfigureReception();
    FillAtscChannelCombo(store.GetBand());
    ProfileSection::WriteInt(ResString(IDS_MODULATION), m);
    RefreshControls();
    return c >= 0;
}

void CKelvraDlg::OnSdiCheck()
{
    if (adapters.PortHasSdi())
        UpdateSdiMode();
}

void CKelvraDlg::OnKillfocusFrequency()
{
    // On an IP port the field is the UDP port, applied with the address on
    // every adapter and port: leaving it and Enter both use what is shown.
    const VzHwFuncDesc* port = adapters.GetSelectedFunction();
    // With no port selected the entry is treated as a frequency.
    if (port != nullptr && port->caps.Has(VZ_CAP_IP))
        UpdateIpSettings();
    else
        ApplyFrequencyEntry();
}

bool CKelvraDlg::ApplyFrequencyEntry()
{
    // A new frequency changes a set-up that stands; after one that failed,
    // tuning alone would leave the rest of it undone, so reception is set
    // up again with the frequency now entered.
    receptionReady = receptionReady ? ApplyTunerFrequency() : ConfigureReception();
    RefreshControls();
    return receptionReady;
}

// One combo box serves several purposes, so the order of the checks matters: SDI mode first, then
// IP devices, and only then the channel list of a tuner that is tuning by channel.
void CKelvraDlg::OnSelchangeChannel()
{
    const std::int32_t type = adapters.GetDeviceType();
    if (adapters.PortHasSdi() && store.GetSdiMode()) {
        // The list is the SDI capture choice then.
        receptionReady = ConfigureReception();
        // The value saved is the one in the store, not the combo index.
        ProfileSection::WriteInt(ResString(IDS_SDI_CAPTURE_METHOD), store.GetSdiCaptureMethod());
        RefreshControls();
        return;
    }
    if (IsIpDeviceType(type)) {
        if (AppliesIpOnPortEntry(type, adapters.GetPortNumber()))
            OnKillfocusIpAddress();
        return;
    }
    if (IsChannelPlanTuner(type) && store.GetTuneByChannel())
        ApplyChannelEntry(ComboGetCurSel(IDC_CHANNEL));
}

// Refills the PLP list with the ids of the chosen C2 data slice and applies the first of them. The
// slices are read from the adapter on each change, so the index is checked against the list as it
// is now.
void CKelvraDlg::OnSelchangeDataSlice()
{
    std::vector<C2DataSlice> slices;
    adapters.GetC2PlpList(slices);
    const std::optional<int> index = DataSliceIndex(ComboGetCurSel(IDC_DATA_SLICE), int(slices.size()));
    if (!index)
        return;
    // Shows the index actually used, which need not be the one the combo had.
    ComboSetCurSel(IDC_DATA_SLICE, *index);
    const C2DataSlice& slice = slices[size_t(*index)];
    // A slice without PLPs leaves the PLP list and the current selection alone.
    if (slice.plps.empty())
        return;
    ComboResetContent(IDC_PLP);
    for (const std::int32_t id : slice.plps)
        ComboAddString(IDC_PLP, QString::number(id));
    ComboSetCurSel(IDC_PLP, 0);
    // The first PLP takes the same path as one picked by the user, including the field colour.
    OnSelchangePlp();
}

std::string CKelvraDlg::SelectedModulationText() const
{
    // Without a selection (-1) the first entry counts as the modulation.
    const int sel = ComboGetCurSel(IDC_MODULATION);
    return ComboGetLBText(IDC_MODULATION, sel < 0 ? 0 : sel).toStdString();
}

// Applies the PLP picked from the list. The modulation text decides whether the T2 or the C2 call
// is used; under any other modulation nothing is sent. The field's background shows whether the
// adapter accepted it.
void CKelvraDlg::OnSelchangePlp()
{
    const QString text = ComboGetLBText(IDC_PLP, ComboGetCurSel(IDC_PLP));
    if (text.isEmpty())
        return;
    const std::string m = SelectedModulationText();
    const int plp = IntValueOf(text.toStdString());
    if (m == "DVB-T2" || m == "DVB-T2 Lite")
        SetFieldBackground(IDC_PLP, adapters.SelectT2Plp(plp));
    else if (m == "DVB-C2")
        SetFieldBackground(IDC_PLP, adapters.SelectC2Plp(plp));
}

// Applies the typed entry, whose meaning depends on the modulation: a PID for T2-MI, a PLP number
// for DVB-T2, DVB-T2 Lite and DVB-C2. Other modulations ignore the field.
void CKelvraDlg::OnKillfocusPlp()
{
    const std::string m = SelectedModulationText();
    const std::string text = GetDlgItemText(IDC_PLP_EDIT).toStdString();
    if (m == "T2-MI") {
        const T2miPidEntry pid = ParseT2miPid(text);
        if (pid.text)
            SetDlgItemText(IDC_PLP_EDIT, QString::fromStdString(*pid.text));
        // Stored before the adapter is asked, so the PID stays in the store even if the adapter
        // refuses it; ApplyT2miOutput reads it from there later.
        store.SetT2miPid(pid.pid);
        const bool ok = adapters.SetT2miOutput(store.GetT2miOutputRate(), pid.pid);
        if (ok) {
            SetFieldBackground(IDC_PLP_EDIT, true);
            t2miPlpApplied = true;
        } else {
            SetFieldBackground(IDC_PLP, false);
        }
        return;
    }
    const bool t2 = m == "DVB-T2" || m == "DVB-T2 Lite";
    if (!t2 && m != "DVB-C2")
        return;
    const PlpEntry plp = ParsePlpNumber(text);
    // A refused entry is only marked: the text stays for the user to correct and the adapter keeps
    // its PLP.
    if (plp.refused) {
        SetFieldBackground(IDC_PLP_EDIT, false);
        return;
    }
    if (plp.text)
        SetDlgItemText(IDC_PLP_EDIT, QString::fromStdString(*plp.text));
    const bool ok = t2 ? adapters.SelectT2Plp(plp.plp) : adapters.SelectC2Plp(plp.plp);
    if (!ok) {
        SetFieldBackground(IDC_PLP, false);
        return;
    }
    plpApplied = true;
    SetFieldBackground(IDC_PLP_EDIT, true);
    if (t2)
        SetFieldBackground(IDC_PLP, true);
    int selected = 0;
    // After an automatic selection the adapter is asked which PLP it took, and that number
    // replaces the entry in the field. If it cannot tell, the text stays as it is.
    if (plp.plp == kPlpAutomatic && (t2 ? adapters.GetSelectedT2Plp(selected) : adapters.GetSelectedC2Plp(selected)))
        SetDlgItemText(IDC_PLP_EDIT, QString::number(selected));
}
// The same field holds the sample rate in IQ mode and the output rate in T2-MI mode. IQ is tested
// first and so wins if both are set; with neither, the entry has no effect.
void CKelvraDlg::OnKillfocusBitRate()
{
    if (store.GetIqMode()) {
        receptionReady = ConfigureReception();
        RefreshControls();
    } else if (store.GetT2miMode()) {
        ApplyT2miRateText();
    }
}

void CKelvraDlg::OnApskCheck()
{
    // The switch concerns port 1 of this device type only. While an earlier switch is still
    // settling, another click must not start the steps again.
    if (adapters.GetDeviceType() != kApskDevice || adapters.GetPortNumber() != 1 || apskSwitchPending)
        return;
    const AppState state = app.appState.load();
    if (state == APP_STARTING || state == APP_RECORDING || state == APP_STOPPING) {
        // The port would be taken away from under the running recording.
        CheckDlgButton(IDC_APSK, store.GetApskEnabled() ? 1 : 0);
        FlashWindow(3);
        return;
    }
    // The channel is released before the port configuration changes under it; the delayed part
    // below selects the adapter again.
    adapters.DetachReceiverChannel();
    // The steps are worked out from the stored state, not from the check box.
    for (const ApskStep& step : ApskSwitchSteps(store.GetApskEnabled())) {
        const VzResult code = adapters.SetDeviceIoConfig(step.port, step.group, step.value, step.subValue);
        if (code != VOREZ_OK) {
            const std::string text = ApskFailureText(step, VzResultName(code));
            if (step.failureIsAlarm)
                reporter.Alarm(text, true, true);
            else
                reporter.Warning(text, false);
            // Only a step that names a state for the check box moves it.
            if (step.checkOnFailure)
                CheckDlgButton(IDC_APSK, *step.checkOnFailure ? 1 : 0);
            // The first failure ends the sequence, but not the method: the channel is already
            // detached, so the delayed part must still run.
            break;
        }
        // Recorded step by step, so after a failure the store holds the mode reached by the steps
        // that did succeed.
        if (step.apskAfter)
            store.SetApskEnabled(*step.apskAfter);
    }
    // The ports settle before the port is attached again; the window goes on
    // meanwhile instead of sleeping.
    apskSwitchPending = true;
    // Passing this as the context makes Qt drop the callback if the window is destroyed during the
    // wait, so the lambda does not run on a dead object.
    QTimer::singleShot(kApskSettleMs, this, [this] {
        apskSwitchPending = false;
        // The adapter is selected again before the controls and the reception set-up, which work
        // on the selected port.
        SendToWorker(WM_SELECT_ADAPTER, static_cast<std::uint64_t>(ComboGetCurSel(IDC_ADAPTER)), 0);
        // The constellation list follows the mode now in force.
        UpdateInputControls(true);
        receptionReady = ConfigureReception();
        RefreshControls();
    });
}

void CKelvraDlg::OnKillfocusSymbolRate()
{
    receptionReady = ConfigureReception();
    RefreshControls();
}

// Fills in the rate that goes with the chosen bandwidth, then acts as if the user had left the
// field.
void CKelvraDlg::OnDefaultSampleRate()
{
    ShowSampleRate();
    OnKillfocusBitRate();
}

void CKelvraDlg::OnAutoT2miRate()
{
    const T2miRateEntry rate = AutoT2miRate();
    SetDlgItemText(IDC_BIT_RATE, QString::fromStdString(rate.text));
    // Has to be stored before ApplyT2miOutput, which takes the rate from the store and not from
    // the field.
    store.SetT2miOutputRate(rate.rate);
    ApplyT2miOutput();
}

std::int32_t CKelvraDlg::ParseFrequency(std::int32_t minMhz, std::int32_t maxMhz)
{
    // The leading :: is needed: inside the class the plain name finds this method and not the free
    // function that does the parsing.
    const ParsedFrequency parsed = ::ParseFrequency(GetDlgItemText(IDC_FREQUENCY).toStdString(), minMhz, maxMhz);
    Emit(reporter, parsed.messages);
    // The field is rewritten with the text that belongs to the returned kHz value, so the two
    // agree.
    SetDlgItemText(IDC_FREQUENCY, QString::fromStdString(parsed.text));
    return parsed.kHz;
}

// Tunes to the frequency in the field and ends tuning by channel. Returns whether the tuner
// accepted it; ApplyFrequencyEntry takes that as the new receptionReady.
bool CKelvraDlg::ApplyTunerFrequency()
{
    store.SetTuneByChannel(false);
    const std::int32_t type = adapters.GetDeviceType();
    if (IsIpDeviceType(type)) {
        if (AppliesIpOnPortEntry(type, adapters.GetPortNumber()))
            OnKillfocusIpAddress();
        // An IP device has no tuner that could refuse, so a standing set-up stays ready.
        return true;
    }
    const ParsedFrequency parsed = TunerFrequencyFor(type, GetDlgItemText(IDC_FREQUENCY).toStdString());
    Emit(reporter, parsed.messages);
    // An empty result text means the field is left as typed.
    if (!parsed.text.empty())
        SetDlgItemText(IDC_FREQUENCY, QString::fromStdString(parsed.text));
    const bool ok = adapters.SetTunerFrequency(FrequencyHz(parsed.kHz));
    SetFieldBackground(IDC_FREQUENCY, ok);
    // Stored and saved even if the tuner refused, so the entry is kept for the next set-up.
    // SelectChannel, in contrast, keeps its frequency only on success.
    store.SetFrequencyKHz(parsed.kHz);
    ProfileSection::WriteInt(ResString(IDS_FREQUENCY), parsed.kHz);
    return ok;
}

void CKelvraDlg::ApplyT2miOutput() { adapters.SetT2miOutput(store.GetT2miOutputRate(), store.GetT2miPid()); }

// Counterpart of OnAutoT2miRate for a typed rate: the parsed text goes back into the field and the
// rate passes through the store to the adapter.
void CKelvraDlg::ApplyT2miRateText()
{
    const T2miRateEntry rate = ParseT2miRate(GetDlgItemText(IDC_BIT_RATE).toStdString());
    SetDlgItemText(IDC_BIT_RATE, QString::fromStdString(rate.text));
    store.SetT2miOutputRate(rate.rate);
    ApplyT2miOutput();
}
// Changes the field only; nothing is applied until OnKillfocusBitRate runs.
void CKelvraDlg::ShowSampleRate()
{
    const QString bandwidth = ComboGetLBText(IDC_MODULATION_OPTION, ComboGetCurSel(IDC_MODULATION_OPTION));
    SetDlgItemText(IDC_BIT_RATE, QString::number(SampleRateForBandwidth(bandwidth.toStdString())));
}

// Tunes to the centre frequency of an entry in the current channel table. It does not touch
// receptionReady; ApplyChannelEntry decides what the result means for the set-up.
bool CKelvraDlg::SelectChannel(int channel)
{
    // Stored before the table is checked, so the channel mode and number stay in the store even if
    // the channel is out of range or tuning fails.
    store.SetTuneByChannel(true);
    store.SetChannel(channel);
    const std::optional<ChannelPlanEntry> entry = ChannelEntryAt(currentChannelTable, currentChannelCount, channel);
    if (!entry) {
        Emit(reporter, {ChannelOutOfRangeMessage()});
        return false;
    }
    const bool tuned = adapters.SetTunerFrequency(FrequencyHz(entry->centreKHz));
    Emit(reporter, ChannelTunedMessages(*entry, tuned));
    SetFieldBackground(IDC_FREQUENCY, tuned);
    // After a refusal the frequency text, the stored frequency and the profile keep their previous
    // values.
    if (!tuned)
        return false;
    SetDlgItemText(IDC_FREQUENCY, QString::fromStdString(FormatFrequencyKHz(entry->centreKHz)));
    store.SetFrequencyKHz(entry->centreKHz);
    ProfileSection::WriteInt(ResString(IDS_CHANNEL), channel);
    ProfileSection::WriteInt(ResString(IDS_FREQUENCY), entry->centreKHz);
    return true;
}

void CKelvraDlg::ApplyChannelEntry(int channel)
{
    const bool tuned = SelectChannel(channel);
    // If reception was ready, the tuning result is the new state. If tuning failed, the state is
    // false either way. Only a successful tune after a failed set-up needs the full set-up below.
    if (receptionReady || !tuned) {
        receptionReady = tuned;
    } else {
        // After a set-up that failed, tuning alone leaves the rest of it
        // undone: set up again on the channel's frequency, which the field
        // shows now.
        receptionReady = ConfigureReception();
    }
    RefreshControls();
}

void CKelvraDlg::UpdateSdiMode()
{
    if (IsDlgButtonChecked(IDC_SDI_CHECK) != 0) {
        store.SetSdiMode(true);
    } else if (adapters.PortHasAsi()) {
        store.SetSdiMode(false);
    } else {
        // A port without ASI can only receive SDI.
        CheckDlgButton(IDC_SDI_CHECK, 1);
        store.SetSdiMode(true);
    }
    // The mode must be in the store by now, since the controls and the set-up are built from it.
    UpdateInputControls(false);
    receptionReady = ConfigureReception();
    RefreshControls();
    // Saves the stored mode, which can differ from what the user clicked when the port forces SDI.
    ProfileSection::WriteInt(ResString(IDS_SDI_MODE), store.GetSdiMode() ? 1 : 0);
}

void CKelvraDlg::SetTitleFromFile(QWidget* window, const QString& path)
{
    if (window == nullptr)
        return;
    // Only the last path component is shown: "/rec/a.ts" becomes "a.ts".
    const std::string name = std::filesystem::path(path.toStdString()).filename().string();
    // The string resource serves as a printf format, so it must take an int and then a char
    // string, in that order; any other conversions would read the wrong arguments.
    window->setWindowTitle(QString::asprintf(ui::LoadString(27).toUtf8().constData(), 0, name.c_str()));
}
