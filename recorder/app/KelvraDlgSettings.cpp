// Settings of the current profile section: the values the window and the
// recording use, loaded as a whole and saved as a whole.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "engine/settings/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "res/StringTable.h"

namespace {

int ReadOr(unsigned nameId, int whenZero)
{
    const int v = ProfileSection::ReadInt(ResString(nameId));
    return v == 0 ? whenZero : v;
}

// Switches stored as 2 (on) or 1 (off); absent is on.
bool ReadSwitch(unsigned nameId) { return ProfileSection::ReadInt(ResString(nameId)) != 1; }

} // namespace

void CKelvraDlg::LoadSettings()
{
    SettingsStore& s = GetSettingsStore();
    std::string recordFile = ProfileSection::ReadString(ResString(52));
    if (recordFile.empty())
        recordFile = moduleDirectory + "/Kelvra";
    s.SetRecordFile(recordFile);
    diskMonitorEnabled = ReadSwitch(1313);
    diskInfoMb = ReadOr(1315, 2000);
    diskWarnMb = ReadOr(1316, 200);
    diskErrorMb = ReadOr(1314, 100);
    cancelStartIfShort = ReadSwitch(1371);
    loggingEnabled = ReadSwitch(1309);
    scheduleResume = ProfileSection::ReadInt(ResString(1389)) == 1;
    scheduleMode = ProfileSection::ReadInt(ResString(57)) == 1;

    s.SetRecordMode(ReadOr(55, IDC_MODE_MANUAL));
    s.SetRecordOption(ReadOr(56, IDC_OPTION_SINGLE));
    s.SetLoopFile(ProfileSection::ReadInt(ResString(49)) == 1);
    s.SetDeletionMethod(ReadOr(48, 1045));
    fileDurationSec = static_cast<std::uint32_t>(ReadOr(54, 30));
    maxSizeMb = ReadOr(53, 10);
    s.SetEraseAgeHours(ReadOr(47, 24));
    s.SetMaxFiles(ProfileSection::ReadInt(ResString(50)));

    CheckRadioButton(IDC_MODE_DURATION, IDC_MODE_MANUAL, s.GetRecordMode());
    CheckRadioButton(IDC_OPTION_SINGLE, IDC_OPTION_MULTIPLE, s.GetRecordOption());
    CheckDlgButton(IDC_LOOP_FILE, s.GetLoopFile() ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    CheckDlgButton(IDC_ERASE_AFTER, s.GetDeletionMethod() == IDC_ERASE_AFTER ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    CheckDlgButton(IDC_ERASE_MAX_FILES,
                   s.GetDeletionMethod() == IDC_ERASE_MAX_FILES ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    fileDurationEdit->SetSeconds(fileDurationSec);
    SetDlgItemInt(IDC_FILE_SIZE, maxSizeMb);
    SetDlgItemInt(IDC_ERASE_HOURS, s.GetEraseAgeHours());
    SetDlgItemInt(IDC_MAX_FILES, s.GetMaxFiles());
    SetDlgItemText(IDC_RECORD_FILE, QStringLiteral(" ") + QString::fromStdString(s.GetRecordFile()));
    UpdateMaxFileSize();
}

void CKelvraDlg::SaveSettings()
{
    const SettingsStore& s = GetSettingsStore();
    ProfileSection::WriteString(ResString(52), s.GetRecordFile());
    ProfileSection::WriteInt(ResString(55), s.GetRecordMode());
    ProfileSection::WriteInt(ResString(56), s.GetRecordOption());
    ProfileSection::WriteInt(ResString(49), s.GetLoopFile() ? 1 : 0);
    ProfileSection::WriteInt(ResString(48), s.GetDeletionMethod());
    ProfileSection::WriteInt(ResString(54), static_cast<int>(fileDurationSec));
    ProfileSection::WriteInt(ResString(47), s.GetEraseAgeHours());
    ProfileSection::WriteInt(ResString(50), s.GetMaxFiles());
}
