// Settings of the current profile section, loaded and saved as a whole, and
// the controls that show them.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "controls/ProgramResources.h"
#include "window_logic/InputChangeRules.h"
#include "window_logic/SettingsProfile.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/recording/WorkerThread.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"

void CKelvraDlg::LoadSettings()
{
    const PortTraits port{adapters.GetDeviceType(), adapters.GetPortNumber(), adapters.PortHasSdi()};
    // Schedules of the older stored form become entries of this section first.
    MigrateLegacySchedules();
    SettingsProfile({&store, {}}).Load(*this, port);
    // The ATSC and cable tuners keep their constellation as the option
    // choice ("MODULATION EX"), so that the next layout selects it again and
    // the set-up hands it to the demodulator.
    if (ModulationFamilyFor(port.deviceType, port.portNumber) == ModulationFamily::Atsc ||
        OptionFamilyFor(port.deviceType, port.portNumber) == OptionFamily::Cable)
        store.SetModulationOption(modulationEx);
    PostLoggingSwitch();

    const SettingsStore& s = store;
    CheckRadioButton(IDC_MODE_DURATION, IDC_MODE_MANUAL, s.GetRecordMode());
    CheckRadioButton(IDC_OPTION_SINGLE, IDC_OPTION_MULTIPLE, s.GetRecordOption());
    CheckDlgButton(IDC_LOOP_FILE, s.GetLoopFile() ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    controls.scheduleButton->SetIcon(scheduleMode ? IDI_SCHEDULE_ON : IDI_SCHEDULE_OFF);
    controls.pidFilterButton->SetIcon(s.GetPidFilterActive() ? IDI_PID_ON : IDI_PID_OFF);
    // A method stored outside the three known ones shows as erasing by count.
    const std::int32_t method = s.GetDeletionMethod();
    CheckDlgButton(IDC_ERASE_AFTER, method == DELETION_BY_AGE ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    CheckDlgButton(IDC_ERASE_MAX_FILES,
                   method != DELETION_BY_AGE && method != DELETION_NONE ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    controls.fileDurationEdit->SetSeconds(fileDurationSec);
    SetDlgItemInt(IDC_FILE_SIZE, maxSizeMb);
    SetDlgItemInt(IDC_ERASE_HOURS, s.GetEraseAgeHours());
    SetDlgItemInt(IDC_MAX_FILES, s.GetMaxFiles());
    ShowRecordFile();
    UpdateMaxFileSize();
    // Loop File, the erase controls and the size displays follow the loaded
    // mode and option, not the ones shown before; the value just read stays
    // as stored.
    ShowRecordOption(s.GetRecordOption());
    // The writer filters by the loaded expression from now on, not by the
    // table of the section loaded before.
    SendToWorker(WM_PARSE_PID_FILTER, 0, 0);
}

void CKelvraDlg::SaveSettings() { SettingsProfile({&store, {}}).Save(*this); }
