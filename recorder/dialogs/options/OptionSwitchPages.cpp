/*
 * Defines three pages that each tie one check box to one boolean. The SNMP and schedule pages keep
 * it in a public member, which the options sheet sets beforehand and reads after OK, so Cancel
 * simply drops a change. The recording page keeps no copy: it writes the settings store on a click
 * and reads it back whenever it shows its value.
 */
#include "dialogs/options/OptionSwitchPages.h"

#include "engine/settings/SettingsStore.h"

namespace {

using ui::ControlDef;
using ui::ControlKind;

const ControlDef kSnmpControls[] = {
    {-1, ControlKind::GroupBox, "SNMP Traps", QRect(10, 10, 580, 64)},
    {COptionSnmpPropertyPage::IDC_TRAP_SENDING, ControlKind::CheckBox, "Activate sending of SNMP Traps",
     QRect(24, 36, 556, 24)},
};

const ControlDef kScheduleControls[] = {
    {-1, ControlKind::GroupBox, "Resume Schedule", QRect(10, 10, 580, 64)},
    {COptionSchedulePropertyPage::IDC_AUTO_RESUME, ControlKind::CheckBox, "Auto resume of current schedule",
     QRect(24, 36, 556, 24)},
};

const ControlDef kRecordingControls[] = {
    {-1, ControlKind::GroupBox, "TS Recording Mode", QRect(10, 10, 580, 64)},
    {COptionRecordingPropertyPage::IDC_RAW_MODE, ControlKind::CheckBox, "Raw Mode", QRect(24, 36, 556, 24)},
};

} // namespace

COptionSnmpPropertyPage::COptionSnmpPropertyPage() : OptionPage("SNMP", kSnmpControls)
{
    // Changes only the member; the sheet compares it with the old setting on OK and saves it then.
    OnCommand(IDC_TRAP_SENDING, [this] { trapSending = Checked(IDC_TRAP_SENDING); });
}

void COptionSnmpPropertyPage::ShowValues() { Check(IDC_TRAP_SENDING, trapSending); }

COptionSchedulePropertyPage::COptionSchedulePropertyPage() : OptionPage("Schedule", kScheduleControls)
{
    OnCommand(IDC_AUTO_RESUME, [this] { autoResume = Checked(IDC_AUTO_RESUME); });
}

void COptionSchedulePropertyPage::ShowValues() { Check(IDC_AUTO_RESUME, autoResume); }

COptionRecordingPropertyPage::COptionRecordingPropertyPage(SettingsStore& settingsStore)
    : OptionPage("Recording", kRecordingControls),
      store(settingsStore)
{
    OnCommand(IDC_RAW_MODE, [this] { store.SetRawMode(Checked(IDC_RAW_MODE)); });
}

// Reads the store each time, so the box also shows a change made elsewhere since the page was
// built.
void COptionRecordingPropertyPage::ShowValues() { Check(IDC_RAW_MODE, store.GetRawMode()); }
