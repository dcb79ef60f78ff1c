#pragma once
// CKelvraDlg: the program's one window. Its member functions are defined in
// one file per concern (KelvraDlg*.cpp); the controls are found by their ids
// (KelvraDlgIds.h) and built group by group in KelvraDlgTemplate.cpp.
#include "ui/Dialog.h"

#include "dialogs/AdapterInfoDlg.h"
#include "controls/ButtonST.h"
#include "window_logic/ChannelPlan.h"
#include "controls/DigiStatic.h"
#include "controls/FmkStatusBar.h"
#include "controls/LedButton.h"
#include "controls/ProgressCtrlX.h"
#include "controls/TimerEdit.h"
#include "controls/VzCombo.h"
#include "controls/VzEdit.h"
#include "controls/VzIpAddr.h"
#include "window_logic/DiskMonitor.h"
#include "window_logic/MainSettings.h"
#include "window_logic/MibTable.h"
#include "window_logic/ScheduleEngine.h"
#include "engine/receivers/DabServiceEntry.h"
#include "engine/threads/Reporter.h"

#include <QIcon>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AdapterManager;
class CFileWritingThread;
class CKelvraApp;
class CLoggingThread;
class CSnmpProcessingThread;
class CWorkerThread;
class SettingsStore;
class QGridLayout;
class QKeyEvent;
struct VzHwFuncDesc;
class MainWindowBridge;
struct ControlLayout;
struct InputStatusView;
struct RecordTimes;
struct SplitSettings;
struct StartCheckResult;
namespace testsupport {
class WindowInside;
}
namespace ui {
class LoopWatch;
}

// Each section below holds what one KelvraDlg<File>.cpp defines, its data
// private beside its functions; public is what the operator's controls, the
// recording threads and the tests drive. The window's own settings and the
// disk monitor's memory are private bases; the tests' fixture reaches them.
class CKelvraDlg : public ui::Dialog, private MainSettings, private DiskMonitorState {
    friend class testsupport::WindowInside;

public:
    static constexpr int IDD = 13;

    // The engine the window drives; an empty member means the program's own.
    struct Collaborators {
        Reporter reporter;                           // ReportMessage
        const os::Clock* clock = nullptr;            // the system clock
        CKelvraApp* app = nullptr;                   // GetKelvraApp()
        SettingsStore* store = nullptr;              // GetSettingsStore()
        AdapterManager* adapters = nullptr;          // AdapterManager::GetInstance()
        CWorkerThread* worker = nullptr;             // CWorkerThread::GetInstance()
        CFileWritingThread* writer = nullptr;        // CFileWritingThread::GetInstance()
        CLoggingThread* logger = nullptr;            // CLoggingThread::GetInstance()
        CSnmpProcessingThread* snmpThread = nullptr; // CSnmpProcessingThread::GetInstance()
    };

    explicit CKelvraDlg(QWidget* parent = nullptr);
    explicit CKelvraDlg(Collaborators collaborators, QWidget* parent = nullptr);
    ~CKelvraDlg() override;

    // ---- KelvraDlg.cpp: construction, the message map, the initialisation ----
private:
    void WireMessageMap();
    void OnInitDialog() override;
    // The steps of OnInitDialog, in the order it takes them.
    void SetUpFrame();
    void SetUpButtonsAndLeds();
    void ResetTimeDisplays();
    void ResetRunState();
    void SetUpAlarmLed();
    void SetUpBars();
    void FillFixedLists();
    void ResetReceptionFlags();
    bool ListAdapters();
    void ApplySnmpSwitches();
    void LoadSettingsForInput(bool attached, const VzHwFuncDesc* port, const std::string& section);
    void CreateAdapterInfoWindow();
    void StartTimers();
    void ApplyRecordModeControls();
    void PrepareSchedules();
    void RestoreWindowPosition();
    // The autostart switch presses Record; on an SDI input once a status
    // refresh (timer 2, then AutostartAfterRefresh) knows the signal's
    // standard, waiting at most kAutostartSdiWaitMs.
    void Autostart();
    void AutostartAfterRefresh();
    static constexpr std::uint64_t kAutostartSdiWaitMs = 5000;
    std::optional<std::uint64_t> autostartDeadlineMs; // a press waits for an SDI standard until this tick
    void paintEvent(QPaintEvent* e) override;
    void SetButtonPressed(int id, bool pressed);
    void EnableMenuCommand(int id, bool enable);
    QString RecordFileName() const;
    // A send to the worker from the window's thread. Its wait is bounded: a
    // worker that waits for the writer to drain the buffer (a stop into a
    // slow disk) never freezes the window. -1 when no answer came in time;
    // the worker still handles the message in its turn.
    int SendToWorker(int id, std::uint64_t wParam, std::uint64_t lParam);
    CKelvraApp& app;
    SettingsStore& store;
    AdapterManager& adapters;
    CWorkerThread& worker;
    CFileWritingThread& writer;
    CLoggingThread& logger;
    CSnmpProcessingThread& snmpThread;
    // Run times and schedules read this clock.
    const os::Clock& clock;
    Reporter reporter;
    QIcon bigIcon;
    QIcon smallIcon;
    CFmkStatusBar* statusBar = nullptr;
    CAdapterInfoDlg* adapterInfoDlg = nullptr;

    // ---- KelvraDlgTemplate.cpp: the controls, made group by group and bound ----
    void BuildControls();
    // One per group of controls; each returns its group's widget or layout.
    struct ControlMaker;
    QWidget* BuildInputGroup(const ControlMaker& make, QWidget* client);
    QLayout* BuildAdapterRow(const ControlMaker& make, QWidget* input, int labelColumn);
    void BuildTuningRows(const ControlMaker& make, QWidget* input, QGridLayout* grid);
    void BuildSignalRow(const ControlMaker& make, QWidget* input, QGridLayout* grid);
    QWidget* BuildRecordingGroup(const ControlMaker& make, QWidget* client);
    QLayout* BuildRecordFileRow(const ControlMaker& make, QWidget* rec);
    QLayout* BuildRecordModeColumn(const ControlMaker& make, QWidget* rec);
    QLayout* BuildRecordOptionColumn(const ControlMaker& make, QWidget* rec);
    QLayout* BuildEstimateColumn(const ControlMaker& make, QWidget* rec);
    QLayout* BuildRunDisplays(const ControlMaker& make, QWidget* rec);
    QLayout* BuildBufferRow(const ControlMaker& make, QWidget* rec);
    QLayout* BuildButtonRow(const ControlMaker& make, QWidget* client);
    void DoDataExchange();
    // The controls by their ids, made by BuildControls and bound by
    // DoDataExchange.
    struct Controls {
        VzCombo* adapterCombo = nullptr;           // 1013
        CButtonST* adapterInfoButton = nullptr;    // 1001
        VzIpAddr* ipAddress = nullptr;             // 1128
        VzEdit* unusedIpEdit = nullptr;            // 1390
        VzCombo* modulationCombo = nullptr;        // 1102
        VzCombo* modulationOptionCombo = nullptr;  // 1103
        VzCombo* channelCombo = nullptr;           // 1118
        VzEdit* frequencyEdit = nullptr;           // 1109
        VzEdit* packetSizeEdit = nullptr;          // 1022
        VzEdit* symbolRateEdit = nullptr;          // 1403
        VzCombo* plpCombo = nullptr;               // 1396
        VzCombo* dataSliceCombo = nullptr;         // 1398
        VzEdit* plpEdit = nullptr;                 // 1400
        VzEdit* bitRateEdit = nullptr;             // 1014
        VzEdit* hiddenEdit = nullptr;              // 1430
        VzCombo* bandwidthCombo = nullptr;         // 1431
        VzCombo* constellationCombo = nullptr;     // 1432
        CProgressCtrlX* rfLevelBar = nullptr;      // 1091
        CButtonST* recordButton = nullptr;         // 1007
        CButtonST* stopButton = nullptr;           // 1008
        CButtonST* scheduleButton = nullptr;       // 1009
        CButtonST* remoteControlButton = nullptr;  // 1163
        CButtonST* pidFilterButton = nullptr;      // 1367
        VzEdit* recordFileEdit = nullptr;          // 1020
        CButtonST* saveAsButton = nullptr;         // 1003
        CTimerEdit* fileDurationEdit = nullptr;    // 1023
        VzEdit* fileSizeEdit = nullptr;            // 1025
        VzEdit* maxFilesEdit = nullptr;            // 1027
        VzEdit* eraseHoursEdit = nullptr;          // 1026
        CTimerEdit* durationDisplay = nullptr;     // 1019
        VzEdit* sizeDisplay = nullptr;             // 1015
        CTimerEdit* requiredSizeDisplay = nullptr; // 1016
        CLedButton* signalLed = nullptr;           // 1034
        CLedButton* tsSyncLed = nullptr;           // 1143
        CProgressCtrlX* bufferBar = nullptr;       // 1032
        CLedButton* overflowLed = nullptr;         // 1037
        CButtonST* clearAlarmButton = nullptr;     // 1002
        CDigiStatic* taskRunTimeDisplay = nullptr; // 1052
        CDigiStatic* fileRunTimeDisplay = nullptr; // 1050
        CDigiStatic* fileSizeDisplay = nullptr;    // 1047
        CDigiStatic* usedSpaceDisplay = nullptr;   // 1051
        CDigiStatic* freeSpaceDisplay = nullptr;   // 1144
    };
    Controls controls;

    // ---- KelvraDlgSettings.cpp: the window's own settings (MainSettings) in the profile ----
    void LoadSettings();
    void SaveSettings();

    // ---- KelvraDlgCommands.cpp: menu and window commands ----
public:
    void OnSysCommand(int id);
    QIcon OnQueryDragIcon() const;

private:
    void OnPaint();
    void OnAbout();
    void OnCancelCommand();
    void OnAdapterInfo();
    void OnMergeFile();
    void OnSchedule();
    void OnPidFiltering();
    void OnFileSaveAs();
    void OnClearAlarm();
    void OnDestroy() override;
    void OnCancel() override { OnCancelCommand(); }
    void OnOK() override {}

    // ---- KelvraDlgOptions.cpp: the options sheet ----
    void OnOptions();
    // The message log switch to the logging thread.
    void PostLoggingSwitch();

    // ---- KelvraDlgAdapterSettings.cpp: the adapter's settings dialogs ----
    void OnAdapterSettings();

    // ---- KelvraDlgAdapter.cpp: adapter selection, channel lists, size displays ----
public:
    void OnSelchangeAdapter();
    bool ChangeAdapter(int index);
    void FillChannelCombo(int band);
    void FillAtscChannelCombo(int band);

private:
    void UpdateSizeDisplays();
    void WriteWindowPosition();
    void ShowSelectedDevice(const VzHwFuncDesc* port);
    const ChannelPlanEntry* currentChannelTable = nullptr;
    std::int32_t currentChannelCount = 0;
    std::uint64_t maxFileSizeBytes = 0;
    double tsRateMbps = 0.0;

    // ---- KelvraDlgRecordOptions.cpp: recording-option controls ----
public:
    void ApplyRecordFile();
    void SetDeletionMethod(int method);
    void OnRecordMode(int mode);
    void OnRecordOption(int option);
    void OnKillfocusRecordFile();
    void OnKillfocusFileSize();
    void OnKillfocusFileDuration();
    void OnKillfocusMaxFiles();
    void OnAutoEraseAfter();

private:
    // The record-file field shows the store's record file.
    void ShowRecordFile();
    // The record file that a scheduled start replaced comes back, in the
    // store and in the field.
    void PutBackRecordFile();
    void UpdateMaxFileSize();
    void OnKillfocusEraseHours();
    void OnAutoEraseMaxFiles();
    void ShowEraseControls(int method);
    // The controls and size displays that follow the record option in force.
    void ShowRecordOption(int option);
    // The record file last applied; kNoRecordFile, which no path begins
    // with, before the first and after a port change, so that the next one
    // is applied in full.
    static constexpr char kNoRecordFile = '\x01';
    std::string previousRecordFile;
    std::int32_t packetSizeCode = 0;
    bool truncateToPacketSize = true;

    // ---- KelvraDlgTimers.cpp: the main timers and the run times ----
public:
    void OnTimer(int timerId);

private:
    // The file display's last value when a recording ends between two passes.
    void ShowFinalFileRunTime();
    RecordTimes CurrentRecordTimes() const;
    SplitSettings CurrentSplitSettings() const;
    void RunTimes();
    // Whole seconds of the monotonic clock, the measure of a running
    // recording's periods, stop and run times; names keep the wall time.
    std::int64_t RunSeconds() const;
    std::int64_t fileStartTime = 0;
    std::int64_t fileEndTime = 0;
    std::int64_t taskStartTime = 0;
    QString fileRunTimeText;
    QString taskRunTimeText;
    bool periodElapsed = false;
    bool splitPending = false;

    // ---- KelvraDlgRecord.cpp: Record and Stop ----
public:
    void OnRecordButton();
    bool StartRecording();

private:
    bool ApplyStartCheck(const StartCheckResult& r);
    ui::LRESULT OnRecordingStarted(ui::WPARAM wParam, ui::LPARAM lParam);
    void OnStop();
    void OnLoopFileCheck();
    void OnPidFilterButton();
    std::int32_t maxSizeMbAtStart = 0;
    bool recordRequested = false;
    // Runs are numbered as they are asked for; the worker's notices name
    // their run, so that a late one of an earlier run is passed over.
    std::uint32_t lastRun = 0;
    std::uint32_t currentRun = 0; // 0 while no run is asked for or running

    // ---- KelvraDlgState.cpp: the application state and the controls it enables ----
public:
    void SetState(int state);

private:
    void UpdateControlsForState(int state);
    // The enabling of the current state applied again after a setting
    // changed; the status text (a set-up's failure, say) stays.
    void RefreshControls();
    // Record's rule in the Ready state.
    bool RecordOffered() const;
    void ApplyStateControls(int state);
    void ShowStateText(int state);
    QString lastStateAlarm;

    // ---- KelvraDlgThreadReports.cpp: what the recording threads report ----
    ui::LRESULT OnRecordingStopped(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnHwOverflow(ui::WPARAM wParam, ui::LPARAM lParam);
    void OnBufferOverflow();
    ui::LRESULT OnFileProgress(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnNewFileCreated(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnReorderBegin(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnReorderProgress(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnReorderDone(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnGeneratingResult(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnErasingTempData(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnFileTimeReset(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnResetFileIndex(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnStatusText(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnShowMessageBox(ui::WPARAM wParam, ui::LPARAM lParam);
    bool overflowShown = false;
    // The last loop-file re-ordering's failure: an alarm until it is cleared.
    QString reorderFailure;
    // Why the last run ended by itself (a file it could not open): an alarm
    // until it is cleared or the next run starts.
    QString runFailure;
    std::string reorderFile;
    bool reorderInProgress = false;

    // ---- KelvraDlgDisplays.cpp: recording displays: sizes, free space, buffer load, PID LED ----
public:
    void ShowSizes(std::uint64_t currentFileBytes, std::uint64_t otherBytes);
    int CheckDiskSpace();

private:
    void ShowBufferLoad();
    void BlinkPidLed();
    void OnCtlColor();
    std::int32_t fileSizeMb = 0;
    std::int32_t usedSpaceMb = 0;
    bool pidLedPhase = false;

    // ---- KelvraDlgSchedule.cpp: schedule execution ----
public:
    int FindClosestSchedule();
    void RestartWriterForSchedule();

private:
    void OnScheduleButton();
    void ReloadScheduleTable();
    int CreateResumeEntry();
    void MigrateLegacySchedules();
    void ComputeNextStartTimes();
    void ShowNextSchedule(int index);
    // Timer 3: starts the schedule that is due, when the window is Ready.
    void RunSchedulePass();
    // The status text once the schedule editor has closed.
    void ShowScheduleStatusAfterEditor();
    // The schedule table with its next starts, and the due test.
    ScheduleEngine scheduleEngine;
    bool scheduledStartActive = false;
    std::string savedRecordFile;
    std::int32_t currentScheduleIndex = 0;
    std::int32_t resumeEntryIndex = 0;

    // ---- KelvraDlgInputStatus.cpp: the input status display ----
    void RefreshStatusDisplay();
    void ShowRfLevel(int deviceType);
    void ShowStatusRest(const InputStatusView& view, bool sdiMode);
    bool signalDetected = false;
    bool sdiSignalValid = false;
    bool rfSynced = false;
    bool plpListFilled = false;
    bool plpApplied = false;
    bool t2miPlpApplied = false;
    bool statusHeld = false; // the status refresh waits for a device to settle
    std::vector<DabServiceEntry> dabServices;

    // ---- KelvraDlgReception.cpp: input selection and reception set-up ----
public:
    void OnSelchangeModulationOption();
    void OnKillfocusIpAddress();
    void OnKillfocusHiddenEdit();
    void OnSelchangeConstellation();
    void UpdateIpSettings();
    void ShowStatus(const QString& text);
    bool PreTranslateMessage(QKeyEvent* key);

private:
    bool ConfigureReception();
    bool ConfigureAsiSdi();
    bool PrepareSdiCapture();
    bool ReadIpControls();
    // Applies the IP controls and switches to the source's section; whether
    // the device took the record.
    bool ApplyIpSettings();
    void ShowAlarm(const QString& text);
    void SetFieldBackground(int id, bool ok); // normal or refused colour
    bool ApplyLnb(int option);
    bool receptionReady = false;

    // ---- KelvraDlgTuning.cpp: tuning controls ----
public:
    void OnSelchangeModulation();
    void OnSdiCheck();
    void OnKillfocusFrequency();
    void OnSelchangeChannel();
    void OnSelchangePlp();
    void OnKillfocusPlp();
    void OnKillfocusBitRate();
    void OnApskCheck();
    void OnKillfocusSymbolRate();
    // True when the channel was tuned.
    bool SelectChannel(int channel);
    static void SetTitleFromFile(QWidget* window, const QString& path);
    std::string SelectedModulationText() const;

private:
    // The modulation and the constellation beside it chosen by their texts
    // (the ATSC tuner's settings dialog); false when the port offers either not.
    bool SelectTunerModulation(const std::string& modulation, const std::string& constellation);
    void OnSelchangeDataSlice();
    void OnDefaultSampleRate();
    void OnAutoT2miRate();
    std::int32_t ParseFrequency(std::int32_t minMhz, std::int32_t maxMhz);
    bool ApplyTunerFrequency();
    // A frequency entered by the operator; Record follows the set-up it made.
    bool ApplyFrequencyEntry();
    // A channel chosen by the operator; Record follows the set-up it made.
    void ApplyChannelEntry(int channel);
    void ApplyT2miOutput();
    void ApplyT2miRateText();
    void ShowSampleRate();
    void UpdateSdiMode();
    bool apskSwitchPending = false; // the APSK ports settle before the port is attached again

    // ---- KelvraDlgInputLayout.cpp: the input control layout ----
    void UpdateInputControls(bool keepOptions);
    void ResetInputControls(bool keepOptions);
    void ApplyControlLayout(int id, const ControlLayout& layout);
    bool adapterSettingsAvailable = false; // the input layout's Adapter > Settings, given back after a run

    // ---- KelvraDlgSnmp.cpp: SNMP requests and the SNMP link ----
public:
    void OnRemoteControlButton();

private:
    ui::LRESULT OnSnmpRequest(ui::WPARAM wParam, ui::LPARAM lParam);
    // To the program's SNMP processing thread (which owns the payloads).
    bool PostToSnmpThread(int id, std::uint64_t wParam, std::uint64_t lParam);
    // The trap switch (trapSending) to the SNMP processing thread.
    void PostTrapSending();
    ui::LRESULT OnSnmpForwardOn(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnSnmpInstanceTitle(ui::WPARAM wParam, ui::LPARAM lParam);
    // The window's side of its SNMP variables; nested, so that it reads and
    // sets the state the operator's controls keep.
    class DlgMibState;
    // Keeps the loop awake for a manager's next request (owned by the window).
    ui::LoopWatch* nextRequestWatch = nullptr;
    // What the checks of the SETs in progress accepted.
    MibSetChecks setChecks;
};
