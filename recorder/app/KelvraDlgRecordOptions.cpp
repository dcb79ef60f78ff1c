// The recording-option controls: record file, mode, option and deletion.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "core/KelvraApp.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/recording/PathParts.h"
#include "engine/settings/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "res/StringTable.h"
#include "ui/StringTable.h"

namespace {

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

void CKelvraDlg::ApplyRecordFile()
{
    SettingsStore& s = GetSettingsStore();
    CKelvraApp& app = GetKelvraApp();
    // The extension is cut from the file name only, never from a folder.
    const PathParts parts(Trimmed(s.GetRecordFile()).c_str());
    const std::string file = parts.dir + parts.fname;
    s.SetRecordFile(file);
    s.SetBaseFileName(parts.fname);
    s.SetRecordDirectory(parts.dir);
    if (file == previousRecordFile)
        return;
    if (!file.empty())
        ProfileSection::WriteString(ResString(52), file);
    previousRecordFile = file;
    SetWindowText(QString::asprintf(ui::LoadString(27).toUtf8().constData(), 0, parts.fname.c_str()));
    if (file.empty())
        app.SetFlag(APP_FLAG_FILE_ERROR);
    else
        app.ClearFlag(APP_FLAG_FILE_ERROR);
    if (AdapterManager::GetInstance().IsAttached())
        app.ClearFlag(APP_FLAG_NO_ADAPTER);
    else
        app.SetFlag(APP_FLAG_NO_ADAPTER);
    CheckDiskSpace();
    // A recording on its way keeps its state (and with it the Stop button).
    const AppState state = app.appState.load();
    if (state == APP_STARTING || state == APP_RECORDING || state == APP_STOPPING)
        SetState(state);
    else
        SetState(app.flags.load() == 0 ? APP_READY : APP_UNUSABLE);
}

void CKelvraDlg::UpdateMaxFileSize()
{
    SettingsStore& s = GetSettingsStore();
    s.SetMaxFileSizeBytes(s.GetRecordMode() == IDC_MODE_SIZE ? std::int64_t(maxSizeMb) * 1048576 : 0);
}

void CKelvraDlg::SetDeletionMethod(int method)
{
    GetSettingsStore().SetDeletionMethod(method);
    ProfileSection::WriteInt(ResString(48), method);
    UpdateMaxFileSize();
}

void CKelvraDlg::OnRecordMode(int mode)
{
    GetSettingsStore().SetRecordMode(mode);
    ProfileSection::WriteInt(ResString(55), mode);
    UpdateMaxFileSize();
    SetState(GetKelvraApp().appState.load());
    UpdateSizeDisplays();
}

void CKelvraDlg::OnRecordOption(int option)
{
    GetSettingsStore().SetRecordOption(option);
    ProfileSection::WriteInt(ResString(56), option);
    UpdateMaxFileSize();
    SetState(GetKelvraApp().appState.load());
    UpdateSizeDisplays();
}

void CKelvraDlg::OnKillfocusRecordFile()
{
    GetSettingsStore().SetRecordFile(GetDlgItemText(IDC_RECORD_FILE).toStdString());
    ApplyRecordFile();
    SetDlgItemText(IDC_RECORD_FILE, QStringLiteral(" ") + QString::fromStdString(GetSettingsStore().GetRecordFile()));
}

void CKelvraDlg::OnKillfocusFileSize() {}

void CKelvraDlg::OnKillfocusFileDuration() {}

void CKelvraDlg::OnKillfocusEraseHours() {}

void CKelvraDlg::OnKillfocusMaxFiles() {}

void CKelvraDlg::OnAutoEraseAfter() {}

void CKelvraDlg::OnAutoEraseMaxFiles() {}
