// Menu and window commands of the main window.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "app/logic/SettingsProfile.h"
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
    ui::MessageBox(QStringLiteral("KELVRA\nBroadcast signal recorder"), QString(), ui::MB_ICONINFORMATION, this);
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
    if (adapterInfoDlg != nullptr) {
        adapterInfoDlg->show();
        adapterInfoDlg->raise();
    }
}

void CKelvraDlg::OnAdapterSettings() {}

void CKelvraDlg::OnMergeFile() {}

void CKelvraDlg::OnSchedule() {}

void CKelvraDlg::OnPidFiltering() {}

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
