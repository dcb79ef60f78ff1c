/*
 * Shows two switches and a Reset button and keeps no values of its own: a click on a switch goes
 * straight to the settings store, and ShowValues fills the page from that store again. The Reset
 * button is usable only while the reset at each restart is switched off, a rule kept both by the
 * click handler and by ShowValues.
 */
#include "dialogs/options/OptionFilePage.h"

#include "engine/settings/SettingsStore.h"

namespace {

using ui::ControlDef;
using ui::ControlKind;
using C = COptionFileNamePropertyPage;

// Rows with id -1 are texts and frames that no code here looks up; the others need the ids that
// the handlers below use.
const ControlDef kControls[] = {
    {-1, ControlKind::GroupBox, "File name timestamp placeholders", QRect(10, 10, 580, 112)},
    {-1, ControlKind::Static, "%Y: Year", QRect(24, 34, 120, 20)},
    {-1, ControlKind::Static, "%M: Month", QRect(164, 34, 120, 20)},
    {-1, ControlKind::Static, "%D: Day", QRect(304, 34, 120, 20)},
    {-1, ControlKind::Static, "%H: Hour", QRect(24, 58, 120, 20)},
    {-1, ControlKind::Static, "%m: Minute", QRect(164, 58, 120, 20)},
    {-1, ControlKind::Static, "%S: Second", QRect(304, 58, 120, 20)},
    {-1, ControlKind::Static, "Note: only compatible with Manual Recording mode", QRect(24, 88, 556, 20)},
    {C::IDC_ERASE_ONLY_OWN, ControlKind::CheckBox, " Only delete files created after the actual recording started",
     QRect(16, 134, 570, 24)},
    {-1, ControlKind::GroupBox, "File Index", QRect(10, 170, 580, 104)},
    {C::IDC_RESET_AT_RESTART, ControlKind::CheckBox, " Reset the File Index each time the application is restarted",
     QRect(24, 196, 556, 24)},
    {-1, ControlKind::Static, "Click to reset manualy the File Index", QRect(24, 234, 300, 24)},
    {C::IDC_RESET, ControlKind::Button, "Reset", QRect(340, 232, 90, 28)},
};

} // namespace

COptionFileNamePropertyPage::COptionFileNamePropertyPage(SettingsStore& settingsStore, std::function<void()> resetIndex)
    : OptionPage("File", kControls),
      store(settingsStore),
      resetFileIndex(std::move(resetIndex))
{
    OnCommand(IDC_ERASE_ONLY_OWN, [this] { store.SetEraseOnlyOwnFiles(Checked(IDC_ERASE_ONLY_OWN)); });
    // The index itself is reset when the sheet closes with OK, not here:
    // a switch clicked back or cancelled must not cost the operator the index.
    OnCommand(IDC_RESET_AT_RESTART, [this] {
        store.SetResetIndexAtRestart(Checked(IDC_RESET_AT_RESTART));
        EnableWindow(IDC_RESET, !Checked(IDC_RESET_AT_RESTART));
    });
    // Runs the reset at once, without waiting for OK; with an empty function the click does
    // nothing.
    OnCommand(IDC_RESET, [this] {
        if (resetFileIndex)
            resetFileIndex();
    });
}

void COptionFileNamePropertyPage::ShowValues()
{
    Check(IDC_ERASE_ONLY_OWN, store.GetEraseOnlyOwnFiles());
    Check(IDC_RESET_AT_RESTART, store.GetResetIndexAtRestart());
    // Set here as well, since a value read from the store reaches the button without a click on
    // the box.
    EnableWindow(IDC_RESET, !store.GetResetIndexAtRestart());
}
