// Schedule execution and the next-schedule display: the window's side of
// the scheduler, which keeps the table, the due test and the texts.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "controls/ProgramResources.h"
#include "window_logic/ScheduleStore.h"
#include "window_logic/StartCheck.h"
#include "core/KelvraApp.h"
#include "engine/recording/FileWritingThread.h"
#include "engine/recording/RecordFileNames.h"
#include "engine/recording/WorkerThread.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"
#include "res/StringTable.h"

namespace {

constexpr int kScheduleFlashes = 2;
constexpr unsigned kLoopFileText = 49;
constexpr unsigned kMaxTimeText = 54;

} // namespace

void CKelvraDlg::OnScheduleButton()
{
    const ScheduleButtonResult r = scheduleEngine.OnScheduleButton(scheduleMode, scheduleResume);
    scheduleMode = r.scheduleMode;
    resumeEntryIndex = scheduleEngine.ResumeEntryIndex();
    controls.scheduleButton->SetIcon(r.icon);
    if (!scheduleMode)
        SetButtonPressed(IDC_SCHEDULE, false);
    ShowStatus(QString::fromStdString(r.status));
    if (r.flash)
        FlashWindow(kScheduleFlashes);
}

void CKelvraDlg::ReloadScheduleTable() { scheduleEngine.ReloadTable(); }

int CKelvraDlg::CreateResumeEntry()
{
    resumeEntryIndex = scheduleEngine.CreateResumeEntry();
    return resumeEntryIndex;
}

void CKelvraDlg::MigrateLegacySchedules() { ::MigrateLegacySchedules(); }

void CKelvraDlg::ComputeNextStartTimes() { scheduleEngine.ComputeNextStartTimes(); }

int CKelvraDlg::FindClosestSchedule() { return scheduleEngine.FindClosestSchedule(); }

void CKelvraDlg::ShowNextSchedule(int index)
{
    const NextScheduleNotice notice = scheduleEngine.ShowNextSchedule(index, store.GetRecordFile());
    if (!notice.shown)
        return;
    ShowStatus(QString::fromStdString(notice.text));
    if (notice.failed) {
        FlashWindow(kScheduleFlashes);
        reporter.Alarm(notice.text, false, true);
    }
}

void CKelvraDlg::RunSchedulePass()
{
    const auto start = scheduleEngine.Pass(app.appState.load() == APP_READY);
    resumeEntryIndex = scheduleEngine.ResumeEntryIndex();
    currentScheduleIndex = scheduleEngine.CurrentScheduleIndex();
    if (!start)
        return;
    const auto now = LocalNow(clock);
    if (!now) {
        scheduleEngine.RunEnded();
        return;
    }
    SettingsStore& s = store;
    const ScheduledStartPlan plan = PlanScheduledStart(*start, s.GetRecordFile(), *now);
    s.SetBaseFileName(plan.baseFileName);
    s.SetRecordDirectory(plan.recordDirectory);
    scheduledStartActive = true;
    savedRecordFile = s.GetRecordFile();
    s.SetRecordFile(plan.recordFile);
    // The edit shows the file the writer makes; the store keeps it without extension.
    SetDlgItemText(IDC_RECORD_FILE,
                   QStringLiteral(" ") +
                       QString::fromStdString(plan.recordFile + RecordFileExtension(RecordInputKindOf(s))));

    controls.fileDurationEdit->SetSeconds(static_cast<unsigned>(plan.fileDurationSec));
    fileDurationSec = controls.fileDurationEdit->GetSeconds();
    ProfileSection::WriteInt(ResString(kMaxTimeText), static_cast<int>(fileDurationSec));
    UpdateSizeDisplays();

    if (plan.oneFile) {
        CheckDlgButton(IDC_LOOP_FILE, ui::BST_UNCHECKED);
        ProfileSection::WriteInt(ResString(kLoopFileText), 0);
        s.SetLoopFile(false);
        CheckRadioButton(IDC_OPTION_SINGLE, IDC_OPTION_MULTIPLE, IDC_OPTION_SINGLE);
        OnRecordOption(IDC_OPTION_SINGLE);
    } else {
        CheckDlgButton(IDC_ERASE_MAX_FILES, ui::BST_UNCHECKED);
        CheckDlgButton(IDC_ERASE_AFTER, ui::BST_UNCHECKED);
        s.SetDeletionMethod(DELETION_NONE);
        CheckRadioButton(IDC_OPTION_SINGLE, IDC_OPTION_MULTIPLE, IDC_OPTION_MULTIPLE);
        OnRecordOption(IDC_OPTION_MULTIPLE);
        s.SetMaxFiles(plan.maxFiles);
        // Through the writer, so that an index of an earlier run that it
        // still holds back cannot take the place of this one.
        writer.StoreNextFileIndex(plan.fileIndex);
        SetDlgItemInt(IDC_MAX_FILES, plan.maxFiles);
    }
    CheckRadioButton(IDC_MODE_DURATION, IDC_MODE_MANUAL, IDC_MODE_DURATION);
    OnRecordMode(IDC_MODE_DURATION);

    ApplyRecordFile();
    // The time-stamped name is the program's own: its file is made anew.
    s.SetProgramNamedRecordFile(plan.oneFile ? s.GetRecordFile() : std::string());
    ShowSizes(0, 0);
    if (StartRecording())
        return;
    // A refused start ends the run here: the flag goes back so that the
    // next occurrence can start, and the record file is put back.
    scheduleEngine.RunEnded();
    if (scheduledStartActive)
        PutBackRecordFile();
}

void CKelvraDlg::ShowScheduleStatusAfterEditor()
{
    const ScheduleStatus status = scheduleEngine.StatusAfterEditor(scheduleMode);
    ShowStatus(QString::fromStdString(status.text));
    if (status.flash)
        FlashWindow(kScheduleFlashes);
}

void CKelvraDlg::RestartWriterForSchedule()
{
    // Not used by the scheduler: a schedule that falls due while a recording
    // runs waits for the next Ready state. Kept for a start into a running
    // recording: the writer goes on with the next file under the new name.
    SettingsStore& s = store;
    const std::int64_t now = RunSeconds();
    fileStartTime = now;
    fileEndTime = now + fileDurationSec;
    app.recordStartTime = clock.NowSeconds();
    worker.PostToThread(WM_SET_RECORD_START_TIME, 0, 0);
    splitPending = false;
    periodElapsed = false;
    ApplyRecordFile();
    ShowSizes(0, 0);
    UpdateMaxFileSize();
    worker.PostToThread(WM_RESTART_FILE_WRITING, 0, 0);
    if (s.GetDetailedReport())
        reporter.Info(DetailedReportText(s), false, true);
    SetState(APP_STARTING);
    taskStartTime = now;
    recordRequested = true;
}
