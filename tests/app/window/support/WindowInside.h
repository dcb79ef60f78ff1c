/*
 * Gives tests direct, writable access to the state of one main window. The constructor binds a
 * reference to each listed member of the dialog and copies nothing, so a read sees the window's
 * present value and a write changes the window itself without running any of its handlers. An
 * object is therefore usable only as long as its dialog lives; the fixture's Inside() makes a
 * fresh one at each call, which keeps it right after the window was rebuilt.
 */
#pragma once
// What the window keeps behind its controls, for the checks that set or read
// it directly: references into one CKelvraDlg, named as the window names
// them (WindowInside(dlg).receptionReady).
#include "KelvraDlg.h"

namespace testsupport {

class WindowInside {
public:
    // A member added here needs both a declaration below and an initializer in this list, in the
    // same order, since members are initialized in the order of declaration. The types must match
    // the window's exactly, or the reference does not bind.
    explicit WindowInside(CKelvraDlg& w)
        : controls(w.controls),
          statusBar(w.statusBar),
          adapterInfoDlg(w.adapterInfoDlg),
          fileDurationSec(w.fileDurationSec),
          maxSizeMb(w.maxSizeMb),
          scheduleMode(w.scheduleMode),
          scheduleResume(w.scheduleResume),
          remoteControl(w.remoteControl),
          trapSending(w.trapSending),
          loggingEnabled(w.loggingEnabled),
          diskMonitorEnabled(w.diskMonitorEnabled),
          cancelStartIfShort(w.cancelStartIfShort),
          diskInfoMb(w.diskInfoMb),
          diskWarnMb(w.diskWarnMb),
          diskErrorMb(w.diskErrorMb),
          modulationEx(w.modulationEx),
          diskInfoShown(w.diskInfoShown),
          freeDiskMb(w.freeDiskMb),
          currentChannelTable(w.currentChannelTable),
          currentChannelCount(w.currentChannelCount),
          maxFileSizeBytes(w.maxFileSizeBytes),
          fileStartTime(w.fileStartTime),
          taskStartTime(w.taskStartTime),
          fileRunTimeText(w.fileRunTimeText),
          taskRunTimeText(w.taskRunTimeText),
          periodElapsed(w.periodElapsed),
          splitPending(w.splitPending),
          recordRequested(w.recordRequested),
          currentRun(w.currentRun),
          overflowShown(w.overflowShown),
          reorderFile(w.reorderFile),
          reorderInProgress(w.reorderInProgress),
          fileSizeMb(w.fileSizeMb),
          usedSpaceMb(w.usedSpaceMb),
          scheduledStartActive(w.scheduledStartActive),
          savedRecordFile(w.savedRecordFile),
          resumeEntryIndex(w.resumeEntryIndex),
          sdiSignalValid(w.sdiSignalValid),
          t2miPlpApplied(w.t2miPlpApplied),
          statusHeld(w.statusHeld),
          dabServices(w.dabServices),
          receptionReady(w.receptionReady),
          apskSwitchPending(w.apskSwitchPending)
    {
    }

    // The frame and the controls.
    CKelvraDlg::Controls& controls;
    // A reference to the pointer, not to the control: if the window puts another control in its
    // place, this follows. The pointer must be set before it is used.
    CFmkStatusBar*& statusBar;
    CAdapterInfoDlg*& adapterInfoDlg;
    // The window's own settings.
    std::uint32_t& fileDurationSec;
    std::int32_t& maxSizeMb;
    bool& scheduleMode;
    bool& scheduleResume;
    bool& remoteControl;
    bool& trapSending;
    bool& loggingEnabled;
    bool& diskMonitorEnabled;
    bool& cancelStartIfShort;
    std::int32_t& diskInfoMb;
    std::int32_t& diskWarnMb;
    std::int32_t& diskErrorMb;
    std::int32_t& modulationEx;
    // The disk monitor's memory.
    bool& diskInfoShown;
    // Holds the same figure that CheckDiskSpace returns, in MB.
    std::int32_t& freeDiskMb;
    // Adapter, channel lists and sizes.
    const ChannelPlanEntry*& currentChannelTable;
    std::int32_t& currentChannelCount;
    std::uint64_t& maxFileSizeBytes;
    // Run times.
    std::int64_t& fileStartTime;
    std::int64_t& taskStartTime;
    QString& fileRunTimeText;
    QString& taskRunTimeText;
    bool& periodElapsed;
    bool& splitPending;
    // Record and Stop, and what the threads report.
    bool& recordRequested;
    // A WM_RECORDING_STOPPED notice carries a run number in its RunEnd; tests take it from here so
    // that the notice belongs to the present run.
    std::uint32_t& currentRun;
    bool& overflowShown;
    std::string& reorderFile;
    bool& reorderInProgress;
    // Displays.
    std::int32_t& fileSizeMb;
    // The current file and the other files together: 9000 MB and 90000 MB give 99000.
    std::int32_t& usedSpaceMb;
    // Schedules.
    bool& scheduledStartActive;
    std::string& savedRecordFile;
    std::int32_t& resumeEntryIndex;
    // Input status, reception and tuning.
    bool& sdiSignalValid;
    bool& t2miPlpApplied;
    bool& statusHeld;
    std::vector<DabServiceEntry>& dabServices;
    bool& receptionReady;
    bool& apskSwitchPending;
};

} // namespace testsupport
