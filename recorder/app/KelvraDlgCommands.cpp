// Menu and window commands of the main window.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "app/logic/ScheduleStore.h"
#include "app/logic/SettingsProfile.h"
#include "dialogs/schedule/EditScheduleDlg.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/MergeFileDlg.h"
#include "dialogs/PIDFilteringDlg.h"
#include "engine/recording/WorkerThread.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"
#include "engine/threads/MainWindowHolder.h"
#include "engine/threads/ReportMessage.h"
#include "res/StringTable.h"
#include "ui/Services.h"
#include "ui/StringTable.h"

void CKelvraDlg::OnSysCommand(int id)
{
    if ((id & 0xFFF0) == ID_SYS_ABOUT)
        OnAbout();
}

void CKelvraDlg::OnPaint()
{
    // Qt draws the minimised window's icon itself.
}

QIcon CKelvraDlg::OnQueryDragIcon() const { return bigIcon; }

void CKelvraDlg::OnAbout()
{
    report_.Info("About window opened", false, true);
    CAboutDlg dlg(this);
    dlg.DoModal();
}

void CKelvraDlg::OnCancelCommand()
{
    // The restored position, also when the window is minimised.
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
    if (resumeEntryIndex > 0) {
        DeleteScheduleById(resumeEntryIndex);
        resumeEntryIndex = 0;
    }
    CEditScheduleDlg dlg(this, GetDlgItemText(IDC_RECORD_FILE), {});
    dlg.DoModal();
    ReloadScheduleTable();
    if (scheduleMode && scheduleResume)
        resumeEntryIndex = CreateResumeEntry();
    OnRecordOption(GetSettingsStore().GetRecordOption());
}

void CKelvraDlg::OnPidFiltering()
{
    CPIDFilteringDlg dlg(this);
    // A cancelled dialog leaves the store and the worker's table as they were.
    if (dlg.DoModal() != ui::IDOK)
        return;
    SettingsStore& s = GetSettingsStore();
    dlg.StoreSettings(s);
    OnRecordOption(s.GetRecordOption());
    CWorkerThread::GetInstance().SendToThread(WM_PARSE_PID_FILTER, 0, 0);
}

void CKelvraDlg::OnFileSaveAs() {}

void CKelvraDlg::OnClearAlarm()
{
    overflowLed->SetWindowText(QStringLiteral("Ok"));
    overflowLed->SetCheck(0);
    overflowShown = false;
    EnableWindow(IDC_CLEAR_ALARM, false);
    ShowStatus(ui::LoadString(59));
    report_.Info(ResString(59), false, true);
}
