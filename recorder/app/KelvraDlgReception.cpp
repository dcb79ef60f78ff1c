// Input selection and reception set-up, the status and alarm texts, and the
// keys the window handles before its controls.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "window_logic/InputChangeRules.h"
#include "window_logic/InputIpEntry.h"
#include "window_logic/InputLayout.h"
#include "window_logic/TuningDemod.h"
#include "window_logic/TuningValues.h"
#include "core/DeviceTypes.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/receivers/Receiver.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/EscapedText.h"
#include "engine/threads/ReportMessage.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "ui/WindowPlacement.h"

#include <vorez/VzConstants.h>
#include <vorez/VzResult.h>

#include <QKeyEvent>

namespace {

// Requested by ConfigureAsiSdi once the capture is prepared; 0 is passed otherwise.
constexpr int kSdiReceptionMode = 0x5100;
// What that mode receives: named so when no capture choice names it.
constexpr const char* kSdiReceptionModeName = "10-bit full frame";

// A negative index, such as -1 for no selection, reads entry 0.
std::string ComboText(const CKelvraDlg& dlg, int id, int index)
{
    if (index < 0)
        index = 0;
    return dlg.ComboGetLBText(id, index).toStdString();
}

} // namespace

// Marks a field as accepted or rejected by its background colour. A missing widget or one of
// another type is ignored.
void CKelvraDlg::SetFieldBackground(int id, bool ok)
{
    QWidget* w = GetDlgItem(id);
    const std::uint32_t colour = ok ? kInputNormalBk : kInputRejectedBk;
    if (auto* edit = dynamic_cast<VzEdit*>(w))
        edit->SetBkColor(colour);
    else if (auto* combo = dynamic_cast<VzCombo*>(w))
        combo->SetBkColor(colour);
    else if (auto* ip = dynamic_cast<VzIpAddr*>(w))
        ip->SetBkColor(colour);
}

// True means that nothing failed, which includes an option that names no LNB setting. On failure
// the alarm carries the result name and the option field is marked, so callers need not report it
// again.
bool CKelvraDlg::ApplyLnb(int option)
{
    const std::optional<LnbSetting> lnb = LnbForOption(option);
    if (!lnb)
        return true;
    const VzResult code = adapters.ConfigureLnb(lnb->enable, lnb->voltage, lnb->tone);
    if (code == VOREZ_OK)
        return true;
    ShowAlarm(QString::asprintf("Error: failed to configure LNB (%s)", VzResultName(code)));
    SetFieldBackground(IDC_MODULATION_OPTION, false);
    return false;
}

// Sets up reception from the controls and the store. The port's capabilities pick the branch: ASI,
// SPI, encoder and SDI ports go to ConfigureAsiSdi, IP ports to ApplyIpSettings, and demodulator
// ports through PlanDemodulation, whose plan then drives receiver, tuner, LNB and demodulator in
// that order, except that the L3 path sets the LNB last. Handlers keep the result in
// receptionReady and then call RefreshControls.
bool CKelvraDlg::ConfigureReception()
{
    const VzHwFuncDesc* selected = adapters.GetSelectedFunction();
    if (!adapters.IsAttached() || selected == nullptr)
        return false;
    // The SDI mode belongs to the SDI check box and is kept.
    store.SetIqMode(false);
    // The modes are cleared before any branch is taken, so that one left by an earlier input
    // cannot outlive a failed set-up. The demodulator branch switches on again what its plan asks
    // for.
    store.SetDabMode(false);
    store.SetL3Mode(false);
    store.SetT2miMode(false);
    store.SetResetInputOnStart(true);
    ShowWindow(IDC_CONSTELLATION, false);

    const VzCaps& caps = selected->caps;
    // Tested first, so a port that also has IP or a demodulator is still handled as ASI or SDI.
    if (caps.Has(VZ_CAP_ASI) || caps.Has(VZ_CAP_SPI) || caps.Has(VZ_CAP_AVENC) || caps.Has(VZ_CAP_SDI))
        return ConfigureAsiSdi();
    if (caps.Has(VZ_CAP_IP)) {
        const bool created = adapters.CreateReceiver(RX_TYPE_IP);
        // A receiver without the source it was refused receives nothing.
        const bool applied = ApplyIpSettings();
        // The address is applied even after a failed creation, so the entries are still checked,
        // coloured and saved.
        return created && applied;
    }
    if (!caps.Has(VZ_CAP_DEMOD))
        return false;

    // Takes back the marks of an earlier attempt before this one is judged.
    SetFieldBackground(IDC_MODULATION, true);
    SetFieldBackground(IDC_MODULATION_OPTION, true);
    DemodRequest request;
    request.modulation = ComboText(*this, IDC_MODULATION, ComboGetCurSel(IDC_MODULATION));
    request.deviceType = adapters.GetDeviceType();
    // True for plain QAM only: "IQ / QAM" contains QAM but begins with IQ, so it gives false. For
    // plain QAM the option comes from the list's present selection, for everything else from the
    // store.
    const bool qam = request.modulation.find("QAM") != std::string::npos && request.modulation.rfind("IQ", 0) != 0;
    const int optionIndex = qam ? ComboGetCurSel(IDC_MODULATION_OPTION) : store.GetModulationOption();
    request.option = ComboText(*this, IDC_MODULATION_OPTION, optionIndex);
    request.symbolRateText = GetDlgItemText(IDC_SYMBOL_RATE).toStdString();
    request.rateText = GetDlgItemText(IDC_BIT_RATE).toStdString();
    request.constellationIndex = ComboGetCurSel(IDC_CONSTELLATION);
    DemodPlan plan = PlanDemodulation(request);
    // On the satellite paths the option list is the LNB choice, which the
    // stored bandwidth option must not replace.
    if (!qam && plan.path != DemodPath::Satellite && plan.path != DemodPath::L3)
        modulationEx = optionIndex;
    if (plan.path == DemodPath::Invalid) {
        ShowAlarm(QString::fromStdString(plan.error.empty() ? "Error: invalid demodulation type" : plan.error));
        return false;
    }
    if (plan.path == DemodPath::L3) {
        store.SetL3Mode(true);
        ShowWindow(IDC_CONSTELLATION, true);
    }
    store.SetResetInputOnStart(plan.resetInputOnStart);
    const bool created = adapters.CreateReceiver(plan.receiver);
    // A failed creation ends the set-up only if the plan needs the receiver; other plans go on
    // without it.
    if (!created && plan.needsReceiver) {
        if (plan.iqModeEvenUntuned)
            store.SetIqMode(true);
        return false;
    }
    // Tuning here is no choice of the operator's: the tuning mode stays, and
    // a channel then chosen from the list is tuned.
    const bool byChannel = store.GetTuneByChannel();
    const bool tuned = ApplyTunerFrequency();
    store.SetTuneByChannel(byChannel);
    // One kind of plan sets IQ mode whatever the tuner did, the other only after successful
    // tuning.
    if (plan.iqModeEvenUntuned || (plan.iqMode && tuned))
        store.SetIqMode(true);
    if (plan.rateText)
        SetDlgItemText(IDC_BIT_RATE, QString::fromStdString(*plan.rateText));
    store.SetT2miMode(plan.t2miMode);
    store.SetDabMode(plan.dabMode);
    // Checked only here, so the plan's rate text and its T2-MI and DAB modes are in place even
    // when tuning failed.
    if (!tuned)
        return false;
    // A plan can have a valid path and still carry an error. The tuner is then already set, but
    // the demodulator is not configured.
    if (!plan.error.empty()) {
        if (plan.errorLogOnly)
            reporter.Alarm(plan.error, false, true);
        else
            ShowAlarm(QString::fromStdString(plan.error));
        SetFieldBackground(IDC_MODULATION, false);
        SetFieldBackground(IDC_MODULATION_OPTION, false);
        return false;
    }
    // On the satellite path the LNB is set before the demodulator, and a failure ends the set-up.
    // ApplyLnb runs only when the three conditions before it hold.
    if (plan.lnb && plan.path == DemodPath::Satellite && caps.Has(VZ_CAP_LNB) && !ApplyLnb(modulationEx))
        return false;
    const bool ok = adapters.ConfigureDemod(plan.pars, request.modulation, plan.receiveMode);
    SetFieldBackground(IDC_MODULATION, ok);
    // Other paths end here. L3 still has its LNB to set, which on this path comes after the
    // demodulator.
    if (plan.path != DemodPath::L3) {
        SetFieldBackground(IDC_MODULATION_OPTION, ok);
        return ok;
    }
    if (!adapters.DevicePortHasCapability(1, VZ_CAP_LNB)) {
        SetFieldBackground(IDC_MODULATION, false);
        return ok;
    }
    if (!ApplyLnb(modulationEx))
        return false;
    // On this path the option field answers for the LNB alone; a demodulator failure shows in the
    // modulation field and in the returned value.
    SetFieldBackground(IDC_MODULATION_OPTION, true);
    return ok;
}

// Chooses between a transport stream receiver and SDI capture by the stored SDI mode. The selected
// function is used without a null check because ConfigureReception has made that check before
// calling.
bool CKelvraDlg::ConfigureAsiSdi()
{
    if (!store.GetSdiMode()) {
        // The first capability found wins: ASI, then SPI, then the encoder.
        if (adapters.PortHasAsi())
            return adapters.CreateReceiver(RX_TYPE_ASI);
        // A parallel port and an encoder's output carry a transport stream
        // too, each through its own receiver.
        const VzCaps& caps = adapters.GetSelectedFunction()->caps;
        if (caps.Has(VZ_CAP_SPI))
            return adapters.CreateReceiver(RX_TYPE_SPI);
        if (caps.Has(VZ_CAP_AVENC))
            return adapters.CreateReceiver(RX_TYPE_ENC);
        // No receiver fits this port, so the adapter is given up as well.
        ShowAlarm(QStringLiteral("Failed to initialize device."));
        adapters.Detach();
        return false;
    }
    const QString capture = GetDlgItemText(IDC_CHANNEL);
    // Only the wording of the capture choice tells the scaling: a text with "1/4 scaled" stores 1,
    // one with "1/16 scaled" stores 2, and any other, even an empty one, stores 0. The search
    // texts must match the list's entries.
    store.SetSdiScaling(capture.contains(QStringLiteral("1/4 scaled"))    ? 1
                        : capture.contains(QStringLiteral("1/16 scaled")) ? 2
                                                                          : 0);
    adapters.CreateReceiver(RX_TYPE_SDI);
    // A signal seen through the previous receiver says nothing about this one; the next status
    // pass decides anew.
    sdiSignalValid = false;
    const int mode = PrepareSdiCapture() ? kSdiReceptionMode : 0;
    const bool ok =
        adapters.SetSdiReceptionMode(mode, capture.isEmpty() ? kSdiReceptionModeName : capture.toStdString());
    SetFieldBackground(IDC_CHANNEL, ok);
    return ok;
}

bool CKelvraDlg::PrepareSdiCapture()
{
    store.ClearSdiCompression();
    store.SetSdiCaptureMethod(ComboGetCurSel(IDC_CHANNEL));
    store.SetSdiSample10Bit();
    return true;
}

// Handles the option list, whose meaning depends on the device: bandwidth, cable option, LNB
// setting or DAB service. ShowStatusRest also calls it after refilling the list, so it can run
// without the operator touching anything.
void CKelvraDlg::OnSelchangeModulationOption()
{
    const std::int32_t b = StoredSelection(ComboGetCurSel(IDC_MODULATION));
    const std::int32_t c = StoredSelection(ComboGetCurSel(IDC_MODULATION_OPTION));
    // Read from the stored modulation before the code below replaces it with b.
    const std::string m = ComboText(*this, IDC_MODULATION, store.GetModulation());
    if (OptionIsBandwidth(m)) {
        store.SetModulation(b);
        store.SetModulationOption(c);
        ProfileSection::WriteInt(ResString(IDS_MODULATION), b);
        ProfileSection::WriteInt(ResString(IDS_MODULATION_EX), modulationEx);
    }
    const OptionFamily family = OptionFamilyFor(adapters.GetDeviceType(), adapters.GetPortNumber());
    switch (family) {
    case OptionFamily::Cable:
        store.SetModulation(b);
        modulationEx = c;
        ProfileSection::WriteInt(ResString(IDS_MODULATION), b);
        ProfileSection::WriteInt(ResString(IDS_MODULATION_EX), c);
        receptionReady = ConfigureReception();
        break;
    case OptionFamily::Lnb:
        // The LNB is switched directly, without a new set-up. modulationEx is assigned first
        // because ConfigureReception takes the LNB choice from there later.
        if (adapters.GetSelectedFunction() != nullptr && adapters.GetSelectedFunction()->caps.Has(VZ_CAP_LNB)) {
            modulationEx = c;
            if (!ApplyLnb(c))
                SetFieldBackground(IDC_MODULATION, false);
        }
        break;
    case OptionFamily::MultiStandard:
        store.SetModulation(b);
        store.SetModulationOption(c);
        // The same list holds the DAB services, so its index is stored in both meanings.
        store.SetDabServiceIndex(c);
        ProfileSection::WriteInt(ResString(IDS_MODULATION), b);
        // The option's historical profile name.
        ProfileSection::WriteInt(ResString(IDS_MODULATION_OPTION), c);
        // Outside DAB mode the option changes the demodulation: the controls are laid out again
        // and reception is set up anew, in this order because the set-up reads the controls. In
        // DAB mode the option only picks a service or the whole ensemble within the running
        // reception. If the index matches no service, format and selection stay as they are.
        if (!store.GetDabMode()) {
            UpdateInputControls(true);
            receptionReady = ConfigureReception();
        } else if (const std::optional<DabChoice> choice = DabChoiceFor(c, dabServices)) {
            store.SetDabFormat(choice->format);
            if (choice->ensemble)
                adapters.SelectDabEtiStream();
            else
                adapters.SelectDabService(choice->selection);
        }
        break;
    case OptionFamily::None:
        // The ATSC tuner's annex-B constellation is chosen here; the
        // demodulator takes it only through a new set-up.
        if (ModulationFamilyFor(adapters.GetDeviceType(), adapters.GetPortNumber()) == ModulationFamily::Atsc) {
            store.SetModulationOption(c);
            receptionReady = ConfigureReception();
        }
        break;
    }
    // Repeated after the switch because ConfigureReception may have put the store's option index
    // into modulationEx; the list's choice has the last word. The multi-standard family is left
    // out, since its index is kept as the modulation option.
    if (family != OptionFamily::MultiStandard) {
        modulationEx = c;
        ProfileSection::WriteInt(ResString(IDS_MODULATION_EX), c);
    }
    if (m == "IQ / OFDM" || m == "IQ / QAM")
        ShowSampleRate();
    RefreshControls();
}

void CKelvraDlg::OnKillfocusIpAddress() { UpdateIpSettings(); }

void CKelvraDlg::OnKillfocusHiddenEdit()
{
    // No replacement means that the text may stay as typed.
    const std::optional<std::string> replacement = HiddenEditReplacement(GetDlgItemText(IDC_HIDDEN_EDIT).toStdString());
    if (replacement)
        SetDlgItemText(IDC_HIDDEN_EDIT, QString::fromStdString(*replacement));
}

void CKelvraDlg::OnSelchangeConstellation()
{
    // ConfigureReception hides this list and shows it again for an L3 plan, so a change while it
    // is hidden is no choice to act on.
    if (!IsWindowVisible(IDC_CONSTELLATION))
        return;
    receptionReady = ConfigureReception();
    RefreshControls();
}

// Checks the address fields and the port, which an IP input takes from the frequency field. Each
// field is marked on its own, but the record is all or nothing: if either is refused, the stored
// parameters stay unchanged.
bool CKelvraDlg::ReadIpControls()
{
    std::uint8_t f[4] = {};
    controls.ipAddress->GetAddress(f[0], f[1], f[2], f[3]);
    std::array<std::string, 4> fields;
    for (int i = 0; i < 4; ++i)
        fields[size_t(i)] = controls.ipAddress->Field(i)->text().toStdString();
    // Points at the store's own record, so the assignment at the end updates the store directly.
    VzTsIpPars* stored = store.GetIpParameters();
    const IpEntry entry =
        ReadIpEntry(*stored, adapters.GetDeviceType(), fields, GetDlgItemText(IDC_FREQUENCY).toStdString());
    SetFieldBackground(IDC_IP_ADDRESS, !entry.addressRefused);
    SetFieldBackground(IDC_FREQUENCY, !entry.portRefused);
    if (!entry.Accepted()) {
        ShowStatus(QStringLiteral("Error: invalid TS over IP address or port"));
        return false;
    }
    *stored = entry.record;
    return true;
}

void CKelvraDlg::UpdateIpSettings()
{
    // Record follows whether the source in the controls is set, as after
    // every set-up.
    receptionReady = ApplyIpSettings();
    const bool addressRefused = controls.ipAddress->GetBkColor() == kInputRejectedBk;
    RefreshControls();
    // Enabling the address field gives it the normal colour back.
    if (addressRefused)
        SetFieldBackground(IDC_IP_ADDRESS, false);
}

// Takes the source from the controls to the adapter and then to the profile. A refused entry
// returns before either is touched. Afterwards the source's own section is the current profile
// section.
bool CKelvraDlg::ApplyIpSettings()
{
    if (!ReadIpControls())
        return false;
    // Two sections are saved whole: the file is replaced once, not once per value.
    const ProfileBatch batch;
    // On the network device, reception is halted while the parameters change and started again
    // below.
    const bool network = adapters.GetDeviceType() == DEVICE_TYPE_NETWORK;
    if (network && !adapters.StopReception(false))
        ShowAlarm(QStringLiteral("Error: failed to halt Ethernet port reception"));
    const VzTsIpPars record = *store.GetIpParameters();
    VzResult code = VOREZ_OK;
    const bool ok = adapters.SetIpParameters(record, code);
    const IpApplyOutcome outcome = IpApplyOutcomeFor(ok, code);
    // A rejection by the adapter marks the field it concerns, replacing the colours that
    // ReadIpControls gave for the mere form of the entry.
    SetFieldBackground(IDC_FREQUENCY, !outcome.portRed);
    SetFieldBackground(IDC_IP_ADDRESS, !outcome.addressRed);
    if (outcome.alarm)
        ShowAlarm(QString::fromStdString(outcome.status));
    else
        ShowStatus(QString::fromStdString(outcome.status));
    // Started again even if the parameters were refused, so that a bad entry does not leave the
    // port halted.
    if (network && !adapters.StartReception(true))
        ShowAlarm(QStringLiteral("Error: failed to start Ethernet port reception"));

    const VzHwFuncDesc* selected = adapters.GetSelectedFunction();
    // Without a selected function there is no port section to save under; the adapter's answer
    // still counts.
    if (selected == nullptr)
        return ok;
    const std::string portSection = AdapterManager::PortKey(*selected);
    const std::string source = IpSourceSection(portSection, record);
    // A change of another field of the same source (FEC, filter, second
    // source) is kept, not undone by loading what the source had before.
    const bool sameSource = ProfileSection::Get() == source;
    // From here on the current section changes, which is why sameSource is worked out beforehand.
    // The settings are saved under the port first and then, further down, under the source.
    ProfileSection::Set(portSection);
    SaveSettings();
    ProfileSection::Set(source);
    // A source seen before brings back its own settings.
    if (!sameSource && !ProfileSection::ReadString(ResString(IDS_RECORD_FILE)).empty()) {
        // Returns without saving, since the values just loaded came from this same section. A
        // non-empty record file entry is the sign that the section was filled before.
        LoadSettings();
        return ok;
    }
    SaveSettings();
    // SaveSettings leaves "Max Size" to the size field; a fresh section
    // would fall back to the default at its next load.
    ProfileSection::WriteInt(ResString(53), maxSizeMb);
    return ok;
}

// Returns true when the key is used up here and false when the focused control should get it. Both
// Enter keys are treated alike.
bool CKelvraDlg::PreTranslateMessage(QKeyEvent* key)
{
    // Escape never closes the main window.
    if (key->key() == Qt::Key_Escape)
        return true;
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Enter commits the focused field as leaving it would, and nothing else:
    // it must not press a default button such as Clear Alarm.
    switch (ui::FocusedControlId(this)) {
    // Each field is paired with its own focus-loss handler, so an entry confirmed with Enter
    // passes the same checks as one that is left. A new field that needs this must be added here.
    case IDC_IP_ADDRESS:
        OnKillfocusIpAddress();
        break;
    case IDC_FREQUENCY:
        OnKillfocusFrequency();
        break;
    case IDC_SYMBOL_RATE:
        OnKillfocusSymbolRate();
        break;
    case IDC_PLP_EDIT:
        OnKillfocusPlp();
        break;
    case IDC_BIT_RATE:
        OnKillfocusBitRate();
        break;
    case IDC_HIDDEN_EDIT:
        OnKillfocusHiddenEdit();
        break;
    case IDC_RECORD_FILE:
        OnKillfocusRecordFile();
        break;
    case IDC_FILE_DURATION:
        OnKillfocusFileDuration();
        break;
    case IDC_FILE_SIZE:
        OnKillfocusFileSize();
        break;
    case IDC_ERASE_HOURS:
        OnKillfocusEraseHours();
        break;
    case IDC_MAX_FILES:
        OnKillfocusMaxFiles();
        break;
    // With the focus elsewhere nothing is committed, yet the key is still used up below.
    default:
        break;
    }
    return true;
}

void CKelvraDlg::ShowStatus(const QString& text)
{
    // Shown as the message log writes it: a line break in a name would
    // break the one-line pane.
    if (statusBar != nullptr)
        statusBar->SetMessageText(QString::fromStdString(ReportedText(text.toStdString())));
}

// The reporter gets the text as it is; ShowStatus escapes it for the one-line pane.
void CKelvraDlg::ShowAlarm(const QString& text)
{
    reporter.Alarm(text.toStdString(), false, true);
    ShowStatus(text);
}
