// The recording's displays: the file and used sizes, the free disk space
// with the disk monitor, the buffer load and the blinking PID LED.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "controls/ProgramResources.h"
#include "core/KelvraApp.h"
#include "engine/recording/WorkerThread.h"
#include "engine/settings/SettingsStore.h"
#include "window_logic/SizeLadders.h"

void CKelvraDlg::ShowSizes(std::uint64_t currentFileBytes, std::uint64_t otherBytes)
{
    const ShownSizes sizes = ShowSizesFor(currentFileBytes, otherBytes);
    fileSizeMb = sizes.fileSizeMb;
    usedSpaceMb = sizes.usedSpaceMb;
    controls.fileSizeDisplay->SetText(QString::fromStdString(sizes.file.value));
    SetDlgItemText(IDC_FILE_SIZE_UNIT, QString::fromStdString(sizes.file.unit));
    controls.usedSpaceDisplay->SetText(QString::fromStdString(sizes.used.value));
    SetDlgItemText(IDC_USED_SPACE_UNIT, QString::fromStdString(sizes.used.unit));
    CheckDiskSpace();
}

int CKelvraDlg::CheckDiskSpace()
{
    const DiskCheck check = DiskMonitor().CheckProfileRecordFile(app.appState.load(), *this, *this);
    if (check.stopRecording)
        OnStop();
    if (check.colours)
        controls.freeSpaceDisplay->SetColor(check.colours->off, check.colours->on);
    for (const DiskNotice& n : check.notices) {
        ShowStatus(QString::fromStdString(n.text));
        reporter(n.level, n.text, false, true);
    }
    controls.freeSpaceDisplay->SetText(QString::fromStdString(check.display.value));
    SetDlgItemText(IDC_FREE_SPACE_UNIT, QString::fromStdString(check.display.unit));
    return check.freeMb;
}

void CKelvraDlg::ShowBufferLoad()
{
    // Read without a send: during a stop the worker waits for the writer.
    const std::int32_t percent = worker.BufferLoadPercent();
    controls.bufferBar->SetPos(percent);
    controls.bufferBar->repaint();
    if (percent >= 100)
        OnBufferOverflow();
}

void CKelvraDlg::BlinkPidLed()
{
    if (!store.GetPidFilterActive())
        return;
    pidLedPhase = !pidLedPhase;
    controls.pidFilterButton->SetIcon(pidLedPhase ? IDI_PID_ON_DIM : IDI_PID_ON);
}

void CKelvraDlg::OnCtlColor()
{
    // The coloured controls paint themselves.
}
