// Which input controls a port shows, filled and labelled by its kind.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "window_logic/InputLayout.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/settings/SettingsStore.h"

#include <vorez/VzConstants.h>

#include <QRegularExpressionValidator>

namespace {

// Tries the three Vorez control types in turn. A failed dynamic_cast yields null, so a null
// pointer or a widget of another type is left as it is.
void SetBackground(QWidget* w, std::uint32_t colour)
{
    if (auto* edit = dynamic_cast<VzEdit*>(w))
        edit->SetBkColor(colour);
    else if (auto* combo = dynamic_cast<VzCombo*>(w))
        combo->SetBkColor(colour);
    else if (auto* ip = dynamic_cast<VzIpAddr*>(w))
        ip->SetBkColor(colour);
}

} // namespace

// Applies one control's share of a layout. Each field is optional: an absent one leaves the
// widget's present state alone, while a present false or 0 is applied. UpdateInputControls calls
// this once per laid-out control.
void CKelvraDlg::ApplyControlLayout(int id, const ControlLayout& c)
{
    QWidget* w = GetDlgItem(id);
    if (w == nullptr)
        return;
    // A present but empty list still clears the combo; an absent list keeps the entries already
    // there.
    if (c.items) {
        ComboResetContent(id);
        for (const std::string& item : *c.items)
            ComboAddString(id, QString::fromStdString(item));
    }
    // The selection follows the refill because its index refers to the new entries.
    if (c.selected)
        ComboSetCurSel(id, *c.selected);
    if (c.text)
        SetDlgItemText(id, QString::fromStdString(*c.text));
    if (c.checked)
        CheckDlgButton(id, *c.checked ? 1 : 0);
    if (c.readOnly) {
        if (auto* edit = dynamic_cast<VzEdit*>(w))
            edit->SetReadOnly(*c.readOnly);
    }
    // The pattern must match the whole text, so "12a" is refused while an empty field passes. A
    // present false removes the validator again.
    if (c.digitsOnly) {
        if (auto* edit = dynamic_cast<QLineEdit*>(w)) {
            static const QRegularExpression digits(QStringLiteral("[0-9]*"));
            edit->setValidator(*c.digitsOnly ? new QRegularExpressionValidator(digits, edit) : nullptr);
        }
    }
    if (c.background)
        SetBackground(w, *c.background);
    if (c.range) {
        if (auto* bar = dynamic_cast<CProgressCtrlX*>(w))
            bar->SetRange(c.range->lower, c.range->upper);
    }
    if (c.enabled)
        EnableWindow(id, *c.enabled);
    if (c.visible)
        ShowWindow(id, *c.visible);
}

// Collects the port's properties and the stored settings, lets LayOutInputControls decide, then
// applies the result control by control and stores the settings it returns. With no attached
// adapter or no selected function nothing is touched.
void CKelvraDlg::UpdateInputControls(bool keepOptions)
{
    const VzHwFuncDesc* selected = adapters.GetSelectedFunction();
    if (!adapters.IsAttached() || selected == nullptr)
        return;

    InputPortInfo port;
    port.deviceType = adapters.GetDeviceType();
    port.port = adapters.GetPortNumber();
    port.caps = selected->caps;
    // The I/O configuration is read for this one port only; if the read fails, apskIoValue keeps
    // its initial state.
    if (port.deviceType == 2137 && port.port == 1 && port.caps.Has(VZ_CAP_APSK)) {
        int value = 0, sub = 0;
        if (adapters.GetDeviceIoConfig(1, 17, value, sub) == VOREZ_OK)
            port.apskIoValue = value;
    }

    InputLayoutSettings in;
    in.modulation = store.GetModulation();
    in.modulationOption = store.GetModulationOption();
    in.modulationEx = modulationEx;
    in.frequencyKHz = store.GetFrequencyKHz();
    in.sdiMode = store.GetSdiMode();
    in.dabMode = store.GetDabMode();
    const VzTsIpPars* ip = store.GetIpParameters();
    in.ipPort = ip->port;
    std::copy(ip->ip, ip->ip + 4, in.ipAddress.begin());
    // Counted before the layout is applied, which may refill this very list.
    in.optionCount = ComboGetCount(IDC_MODULATION_OPTION);

    // RefreshStatusDisplay passes both flags on as the previous state, so its next pass starts
    // with the PLP list neither filled nor applied.
    plpListFilled = false;
    plpApplied = false;
    const InputLayout layout = LayOutInputControls(port, in, keepOptions ? 1 : 0, receptionReady);
    for (const auto& [id, control] : layout.controls)
        ApplyControlLayout(id, control);
    adapterSettingsAvailable = layout.adapterSettingsEnabled;
    EnableMenuCommand(ID_ADAPTER_SETTINGS, adapterSettingsAvailable);

    // The layout may return other settings than it was given; storing them keeps the store in step
    // with the controls now shown.
    store.SetModulation(layout.settings.modulation);
    store.SetModulationOption(layout.settings.modulationOption);
    modulationEx = layout.settings.modulationEx;
    store.SetFrequencyKHz(layout.settings.frequencyKHz);
    store.SetSdiMode(layout.settings.sdiMode);
    store.SetDabMode(layout.settings.dabMode);
    store.SetApskEnabled(layout.apskEnabled);
    // Service index and format go back to 0 only on this flag; otherwise the chosen DAB service
    // survives a new layout.
    if (layout.dabSelectionReset) {
        store.SetDabServiceIndex(0);
        store.SetDabFormat(0);
    }
    if (layout.t2miOutputRate)
        store.SetT2miOutputRate(*layout.t2miOutputRate);
    if (layout.t2miPid)
        store.SetT2miPid(*layout.t2miPid);
    if (layout.sdiCaptureMethod)
        store.SetSdiCaptureMethod(*layout.sdiCaptureMethod);
    if (layout.showSampleRate)
        ShowSampleRate();
}

void CKelvraDlg::ResetInputControls(bool keepOptions) { UpdateInputControls(keepOptions); }
