// Menu and window commands of the main window.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "window_logic/RecordFilePath.h"
#include "window_logic/SettingsProfile.h"
#include "dialogs/schedule/EditScheduleDlg.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/MergeFileDlg.h"
#include "dialogs/PIDFilteringDlg.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"
#include "engine/threads/MainWindowHolder.h"
#include "engine/threads/ReportMessage.h"
#include "res/StringTable.h"
#include "ui/Services.h"
#include "ui/StringTable.h"

void CKelvraDlg::OnSysCommand(int id)
{
    // The window menu's entry opens the box without the log line of Help > About.
    if ((id & 0xFFF0) == ID_SYS_ABOUT) {
        CAboutDlg dlg(this);
        dlg.DoModal();
    }
}

void CKelvraDlg::OnPaint()
{
    // A minimised window is shown by the window system with the window's
    // icon (set at start); the window draws nothing of its own then.
}

QIcon CKelvraDlg::OnQueryDragIcon() const { return bigIcon; }

void CKelvraDlg::OnAbout()
{
    reporter.Info("About window opened", false, true);
    CAboutDlg dlg(this);
    dlg.DoModal();
}

void CKelvraDlg::OnCancelCommand()
{
    // The normal position, also when the window is minimised or maximised.
    const QPoint p = GetRestoredPosition();
    SettingsProfile::SaveWindowPosition(p.x(), p.y());
    DestroyWindow();
    EndDialog(ui::IDCANCEL);
}

void CKelvraDlg::OnDestroy()
{
    // No thread reaches this window once it is going.
    MainWindowHolder::ClearWindow();
    for (const MainTimer& t : kMainTimers)
        KillTimer(t.id);
}

void CKelvraDlg::OnAdapterInfo()
{
    if (adapterInfoDlg != nullptr)
        adapterInfoDlg->ShowInfo();
}

void CKelvraDlg::OnMergeFile()
{
    CMergeFileDlg dlg(this);
    dlg.DoModal();
}

void CKelvraDlg::OnSchedule()
{
    // The resume entry is the scheduler's own; the editor never shows it.
    scheduleEngine.DropResumeEntry();
    resumeEntryIndex = 0;
    // The editor's target path carries no extension: the writer adds it.
    const std::string target = RecordFileFromText(GetDlgItemText(IDC_RECORD_FILE).toStdString(), store.GetRecordFile());
    CEditScheduleDlg dlg(this, QString::fromStdString(target), {&clock});
    dlg.DoModal();
    ReloadScheduleTable();
    if (scheduleMode && scheduleResume)
        resumeEntryIndex = CreateResumeEntry();
    OnRecordOption(store.GetRecordOption());
    ShowScheduleStatusAfterEditor();
}

void CKelvraDlg::OnPidFiltering()
{
    CPIDFilteringDlg dlg(this);
    // A cancelled dialog leaves the store and the worker's table as they were.
    if (dlg.DoModal() != ui::IDOK)
        return;
    SettingsStore& s = store;
    dlg.StoreSettings(s);
    OnRecordOption(s.GetRecordOption());
    SendToWorker(WM_PARSE_PID_FILTER, 0, 0);
}

void CKelvraDlg::OnFileSaveAs()
{
    SettingsStore& s = store;
    const RecordFileDialog kind = RecordFileDialogFor(RecordInputKindOf(s));
    ui::FileDialogRequest request;
    request.save = true;
    request.title = QString::fromUtf8(kind.title);
    request.filter = QString::fromUtf8(kind.filter);
    request.initialPath = QString::fromStdString(s.GetRecordFile());
    request.pathMustExist = true;
    request.overwritePrompt = true;
    request.parent = this;
    const QStringList chosen = ui::FileDialog(request);
    if (chosen.isEmpty())
        return;
    // The edit shows the kind's extension; the stored record file goes
    // without it, cut once here.
    const std::string file = WithExtension(chosen.front().toStdString(), kind.extension);
    s.SetRecordFile(RecordFileFromText(file, std::string()));
    SetDlgItemText(IDC_RECORD_FILE, QStringLiteral(" ") + QString::fromStdString(file));
    ApplyRecordFile();
    ShowSizes(0, 0);
}

void CKelvraDlg::OnClearAlarm()
{
    controls.overflowLed->SetWindowText(QStringLiteral("Ok"));
    controls.overflowLed->SetCheck(0);
    overflowShown = false;
    reorderFailure.clear();
    runFailure.clear();
    EnableWindow(IDC_CLEAR_ALARM, false);
    ShowStatus(ui::LoadString(59));
    reporter.Info(ResString(59), false, true);
}
