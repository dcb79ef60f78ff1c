// The main window: construction with its collaborators, the message map and
// the initialisation that runs once before the window is first shown.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "controls/LedBitmaps.h"
#include "controls/ProgramResources.h"
#include "ui/Module.h"
#include "core/KelvraApp.h"
#include "window_logic/ScheduleStore.h"
#include "window_logic/SettingsProfile.h"
#include "engine/adapters/AdapterListModel.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/recording/FileWritingThread.h"
#include "engine/recording/WorkerThread.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/LoggingThread.h"
#include "engine/threads/TempString.h"
#include "engine/threads/ThreadMessages.h"
#include "res/HouseColors.h"
#include "res/StringTable.h"
#include "snmp_link/SnmpProcessingThread.h"
#include "ui/IconTable.h"
#include "ui/MenuBar.h"
#include "ui/StringTable.h"
#include "ui/WindowPlacement.h"

#include <vorez/VzConstants.h>
#include <vorez/VzHwFuncDesc.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <chrono>

namespace {

// As long as the SNMP agent waits for an answer that may come from here.
constexpr std::chrono::milliseconds kWorkerAnswerLimit{2000};

} // namespace

// Delegates with no collaborators, so that each part falls back to the program's shared instance.
CKelvraDlg::CKelvraDlg(QWidget* parent) : CKelvraDlg(Collaborators{}, parent) {}

// A null collaborator is replaced by the program's shared instance, so a caller fills in only the
// parts it wants to exchange. Members initialise in the order the class declares them, whatever
// the order here, so clock has to be declared before scheduleEngine, which takes its address.
CKelvraDlg::CKelvraDlg(Collaborators c, QWidget* parent)
    : ui::Dialog(parent),
      app(c.app ? *c.app : GetKelvraApp()),
      store(c.store ? *c.store : GetSettingsStore()),
      adapters(c.adapters ? *c.adapters : AdapterManager::GetInstance()),
      worker(c.worker ? *c.worker : CWorkerThread::GetInstance()),
      writer(c.writer ? *c.writer : CFileWritingThread::GetInstance()),
      logger(c.logger ? *c.logger : CLoggingThread::GetInstance()),
      snmpThread(c.snmpThread ? *c.snmpThread : CSnmpProcessingThread::GetInstance()),
      clock(c.clock ? *c.clock : os::GetSystemClock()),
      reporter(std::move(c.reporter)),
      scheduleEngine(ScheduleEngine::Collaborators{&clock, {}})
{
    previousRecordFile.assign(1, kNoRecordFile);
    moduleDirectory = ui::ModuleDirectory();
    const ChannelPlan& plan = GetChannelPlan();
    // The raw pointer carries no length of its own: table and count are taken from the same index,
    // 2, and have to change together.
    currentChannelTable = plan.tables[2].data();
    currentChannelCount = plan.regions[2].channelCount;
    bigIcon = ui::LoadIcon(IDI_MAINFRAME);
    smallIcon = bigIcon;

    setWindowTitle(QStringLiteral("KELVRA"));
    // This call replaces the whole set of flags. Only the minimise and close buttons are named, so
    // no maximise button is asked for.
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    auto* menu = new ui::MenuBar(this);
    QMenu* recorder = menu->AddPopup(QStringLiteral("&Recorder"));
    menu->AddItem(recorder, ID_FILE_SAVE_AS, QStringLiteral("File &Save As"));
    menu->AddItem(recorder, ID_TOOLS_OPTIONS, QStringLiteral("&Options"));
    menu->AddSeparator(recorder);
    menu->AddItem(recorder, ID_APP_EXIT, QStringLiteral("&Exit"));
    QMenu* tools = menu->AddPopup(QStringLiteral("&Tools"));
    menu->AddItem(tools, ID_TOOLS_MERGE, QStringLiteral("&Merge File"));
    menu->AddItem(tools, ID_TOOLS_SCHEDULE, QStringLiteral("&Schedule"));
    menu->AddItem(tools, ID_TOOLS_PID_FILTERING, QStringLiteral("&PID Filtering"));
    QMenu* adapter = menu->AddPopup(QStringLiteral("&Adapter"));
    menu->AddItem(adapter, ID_ADAPTER_SETTINGS, QStringLiteral("&Settings"));
    menu->AddSeparator(adapter);
    menu->AddItem(adapter, ID_ADAPTER_INFO, QStringLiteral("&Info"));
    QMenu* help = menu->AddPopup(QStringLiteral("&Help"));
    menu->AddItem(help, ID_HELP_ABOUT, QStringLiteral("A&bout"));
    SetMenu(menu);

    // The controls are built before anything refers to them: the message map and radio groups name
    // them by id, and OnInitDialog uses them through the pointers in controls.
    BuildControls();
    DoDataExchange();
    WireMessageMap();
}

CKelvraDlg::~CKelvraDlg()
{
    // The handlers use this object's members: the window ends first.
    DestroyWindow();
}

// Runs once, from the constructor, and ties each command, selection change, lost focus, timer tick
// and thread message to a member function. The lambdas hold a bare this, so none of them may run
// after the object has gone.
void CKelvraDlg::WireMessageMap()
{
    OnCommand(ID_SYS_ABOUT, [this] { OnSysCommand(ID_SYS_ABOUT); });
    // The base's name is spelled out because this class has an OnTimer of its own, taking the
    // timer's id, which hides the base function that registers the handler.
    ui::Dialog::OnTimer([this](int id) { OnTimer(id); });
    OnCommand(ID_HELP_ABOUT, [this] { OnAbout(); });
    OnCommand(ui::IDCANCEL, [this] { OnCancelCommand(); });
    // The menu's Exit and the dialog's cancel command share one handler, so anything done on
    // leaving belongs there and not in either caller.
    OnCommand(ID_APP_EXIT, [this] { OnCancelCommand(); });
    OnCommand(ID_ADAPTER_INFO, [this] { OnAdapterInfo(); });
    OnCommand(IDC_ADAPTER_INFO, [this] { OnAdapterInfo(); });
    OnSelChange(IDC_ADAPTER, [this] { OnSelchangeAdapter(); });
    OnCommand(ID_ADAPTER_SETTINGS, [this] { OnAdapterSettings(); });
    OnSelChange(IDC_MODULATION, [this] { OnSelchangeModulation(); });
    OnCommand(IDC_SDI_CHECK, [this] { OnSdiCheck(); });
    OnKillFocus(IDC_FREQUENCY, [this] { OnKillfocusFrequency(); });
    OnSelChange(IDC_CHANNEL, [this] { OnSelchangeChannel(); });
    OnKillFocus(IDC_IP_ADDRESS, [this] { OnKillfocusIpAddress(); });
    OnCommand(ID_TOOLS_MERGE, [this] { OnMergeFile(); });
    OnCommand(ID_TOOLS_SCHEDULE, [this] { OnSchedule(); });
    OnCommand(ID_TOOLS_PID_FILTERING, [this] { OnPidFiltering(); });
    OnCommand(ID_TOOLS_OPTIONS, [this] { OnOptions(); });
    OnSelChange(IDC_DATA_SLICE, [this] { OnSelchangeDataSlice(); });
    OnSelChange(IDC_PLP, [this] { OnSelchangePlp(); });
    OnKillFocus(IDC_PLP_EDIT, [this] { OnKillfocusPlp(); });
    OnKillFocus(IDC_BIT_RATE, [this] { OnKillfocusBitRate(); });
    OnCommand(IDC_APSK, [this] { OnApskCheck(); });
    OnCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    OnCommand(IDC_SAVE_AS, [this] { OnFileSaveAs(); });
    OnKillFocus(IDC_RECORD_FILE, [this] { OnKillfocusRecordFile(); });
    OnCommand(IDC_CLEAR_ALARM, [this] { OnClearAlarm(); });
    OnCommand(IDC_RECORD, [this] { OnRecordButton(); });
    OnCommand(IDC_STOP, [this] { OnStop(); });
    OnKillFocus(IDC_FILE_SIZE, [this] { OnKillfocusFileSize(); });
    OnKillFocus(IDC_FILE_DURATION, [this] { OnKillfocusFileDuration(); });
    // One handler serves the whole id range and learns from its argument which button was pressed.
    // The ids of the group must therefore stay consecutive, with these two as first and last; the
    // same holds for the record options and for the radio groups set below.
    OnCommandRange(IDC_MODE_DURATION, IDC_MODE_MANUAL, [this](int id) { OnRecordMode(id); });
    OnKillFocus(IDC_ERASE_HOURS, [this] { OnKillfocusEraseHours(); });
    OnKillFocus(IDC_MAX_FILES, [this] { OnKillfocusMaxFiles(); });
    OnCommandRange(IDC_OPTION_SINGLE, IDC_OPTION_MULTIPLE, [this](int id) { OnRecordOption(id); });
    OnCommand(IDC_ERASE_AFTER, [this] { OnAutoEraseAfter(); });
    OnCommand(IDC_ERASE_MAX_FILES, [this] { OnAutoEraseMaxFiles(); });
    OnCommand(IDC_LOOP_FILE, [this] { OnLoopFileCheck(); });
    OnCommand(IDC_SCHEDULE, [this] { OnScheduleButton(); });
    OnCommand(IDC_REMOTE_CONTROL, [this] { OnRemoteControlButton(); });
    OnCommand(IDC_PID_FILTER, [this] { OnPidFilterButton(); });

    // Thread messages share one signature, so a table of number and member pointer replaces a
    // registration per message. A new message needs a row here and a handler of exactly this type.
    struct Handler {
        int msg;
        ui::LRESULT (CKelvraDlg::*fn)(ui::WPARAM, ui::LPARAM);
    };
    static constexpr Handler kThreadMessages[] = {
        {WM_RECORDING_STARTED, &CKelvraDlg::OnRecordingStarted},
        {WM_RECORDING_STOPPED, &CKelvraDlg::OnRecordingStopped},
        {WM_NEW_FILE_CREATED, &CKelvraDlg::OnNewFileCreated},
        {WM_REORDER_BEGIN, &CKelvraDlg::OnReorderBegin},
        {WM_REORDER_PROGRESS, &CKelvraDlg::OnReorderProgress},
        {WM_GENERATING_RESULT, &CKelvraDlg::OnGeneratingResult},
        {WM_ERASING_TEMP_DATA, &CKelvraDlg::OnErasingTempData},
        {WM_REORDER_DONE, &CKelvraDlg::OnReorderDone},
        {WM_FILE_PROGRESS, &CKelvraDlg::OnFileProgress},
        {WM_HW_OVERFLOW, &CKelvraDlg::OnHwOverflow},
        {WM_FILE_TIME_RESET, &CKelvraDlg::OnFileTimeReset},
        {WM_RESET_FILE_INDEX, &CKelvraDlg::OnResetFileIndex},
        {WM_STATUS_TEXT, &CKelvraDlg::OnStatusText},
        {WM_SNMP_FORWARD_ON, &CKelvraDlg::OnSnmpForwardOn},
        {WM_SNMP_INSTANCE_TITLE, &CKelvraDlg::OnSnmpInstanceTitle},
        {WM_SNMP_REQUEST, &CKelvraDlg::OnSnmpRequest},
        {WM_SHOW_MESSAGE_BOX, &CKelvraDlg::OnShowMessageBox},
    };
    // The member pointer is copied into the lambda, and the handler's result is passed back as the
    // answer to the message.
    for (const Handler& h : kThreadMessages)
        OnMessage(h.msg, [this, fn = h.fn](ui::WPARAM w, ui::LPARAM l) { return (this->*fn)(w, l); });

    OnSelChange(IDC_MODULATION_OPTION, [this] { OnSelchangeModulationOption(); });
    OnKillFocus(IDC_SYMBOL_RATE, [this] { OnKillfocusSymbolRate(); });
    OnCommand(IDC_DEFAULT, [this] { OnDefaultSampleRate(); });
    OnCommand(IDC_AUTO, [this] { OnAutoT2miRate(); });
    OnKillFocus(IDC_HIDDEN_EDIT, [this] { OnKillfocusHiddenEdit(); });
    OnSelChange(IDC_CONSTELLATION, [this] { OnSelchangeConstellation(); });

    SetRadioGroup(IDC_MODE_DURATION, IDC_MODE_MANUAL);
    SetRadioGroup(IDC_OPTION_SINGLE, IDC_OPTION_MULTIPLE);
    SetPreTranslateKey([this](QKeyEvent* key) { return PreTranslateMessage(key); });
}

// The order matters. The frame, controls and defaults come first, then the adapter, then the
// settings that depend on it, then the timers and schedules. Autostart is last because it may
// press Record, which needs the settings, the reception and the record file in place.
void CKelvraDlg::OnInitDialog()
{

    SetUpFrame();
    SetUpButtonsAndLeds();
    ResetTimeDisplays();
    ResetRunState();
    SetUpAlarmLed();
    SetUpBars();
    FillFixedLists();
    ResetReceptionFlags();
    const bool attached = ListAdapters();
    // Stays null without an adapter; LoadSettingsForInput tests for that before it looks at the
    // capabilities.
    const VzHwFuncDesc* port = attached ? adapters.GetSelectedFunction() : nullptr;
    ShowSelectedDevice(port);
    // Read before LoadSettingsForInput, which may switch the profile to another section and needs
    // the earlier name to build the new one.
    const std::string section = ProfileSection::Get();
    ApplySnmpSwitches();
    LoadSettingsForInput(attached, port, section);
    ApplyRecordFile();
    ShowSizes(0, 0);
    // The information window exists before the first timer can reach it.
    CreateAdapterInfoWindow();
    StartTimers();
    ApplyRecordModeControls();
    PrepareSchedules();
    RestoreWindowPosition();
    if (app.autostart)
        Autostart();
}

// Starts recording through the Record button's own handler. In SDI mode it only sets a deadline,
// and AutostartAfterRefresh makes the press later.
void CKelvraDlg::Autostart()
{
    // An SDI recording needs the signal's standard, which only a status
    // refresh learns; the press waits for it.
    if (store.GetSdiMode()) {
        autostartDeadlineMs = clock.TickMs() + kAutostartSdiWaitMs;
        return;
    }
    OnRecordButton();
}

// Finishes a start that Autostart left waiting. With no deadline set it returns at once, so
// calling it after every refresh does no harm.
void CKelvraDlg::AutostartAfterRefresh()
{
    if (!autostartDeadlineMs)
        return;
    // The wait ends on whichever comes first: a valid signal, SDI mode switched off, or the
    // deadline. With a deadline of 9000, tick 8999 still waits and tick 9000 goes on.
    if (!sdiSignalValid && store.GetSdiMode() && clock.TickMs() < *autostartDeadlineMs)
        return;
    // Cleared before the press, so a refused start is not tried again at the next refresh. The
    // press is left out if a recording was requested during the wait.
    autostartDeadlineMs.reset();
    // Without a standard by now the press is refused with its reason.
    if (!recordRequested)
        OnRecordButton();
}

// Adds the window menu's About entry, the icon and the status bar. If string 17 is empty the entry
// is left out, while the command wired for it in WireMessageMap stays harmlessly registered.
void CKelvraDlg::SetUpFrame()
{
    // The window menu's About entry.
    if (const QString about = ui::LoadString(17); !about.isEmpty())
        ui::AddSystemMenuItem(*this, ID_SYS_ABOUT, about);
    setWindowIcon(bigIcon);
    statusBar = new CFmkStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    ui::SetDlgCtrlID(statusBar, ID_STATUS_BAR);
    RootLayout()->addWidget(statusBar);
    statusBar->SetMessageText(ui::LoadString(72));
}

// Gives the buttons, LEDs and display fields their starting look. The casts to VzEdit* in the
// second loop give the braced list one element type; without them it would not compile.
void CKelvraDlg::SetUpButtonsAndLeds()
{
    controls.saveAsButton->SetIcon(IDI_SET_FILE);
    controls.saveAsButton->SetTooltipText(QStringLiteral("Set File"));
    controls.adapterInfoButton->SetIcon(IDI_ADAPTER_INFO);
    controls.adapterInfoButton->SetTooltipText(QStringLiteral("Adapter Information"));
    for (CLedButton* led : {controls.signalLed, controls.tsSyncLed}) {
        led->LoadLedBitmap(IDB_LED_GREEN_RED);
        led->SetCheck(1);
    }
    // Read-only look.
    for (VzEdit* e :
         {controls.packetSizeEdit, controls.bitRateEdit, controls.unusedIpEdit, controls.sizeDisplay,
          static_cast<VzEdit*>(controls.durationDisplay), static_cast<VzEdit*>(controls.requiredSizeDisplay)}) {
        e->SetBkColor(house::kReadOnlyBk);
        e->ResetTextColor();
    }
    // The button row.
    controls.recordButton->SetIcon(IDI_RECORD);
    controls.recordButton->SetTooltipText(QStringLiteral("Record"));
    controls.stopButton->SetIcon(IDI_STOP);
    controls.stopButton->SetTooltipText(QStringLiteral("Stop"));
    controls.scheduleButton->SetIcon(IDI_SCHEDULE_OFF);
    controls.scheduleButton->SetTooltipText(QStringLiteral("Schedule"));
    controls.remoteControlButton->SetIcon(IDI_SNMP_OFF);
    controls.remoteControlButton->SetTooltipText(QStringLiteral("SNMP Control"));
    controls.pidFilterButton->SetIcon(IDI_PID_OFF);
    controls.pidFilterButton->SetTooltipText(QStringLiteral("Pid Filtering Control"));
}

void CKelvraDlg::ResetTimeDisplays()
{
    // String 46 serves as a printf format for three int values, so an edited text must not ask for
    // other types or for more values. The temporary UTF-8 copy lives until the end of this
    // statement, which is long enough for the call.
    const QString zero = QString::asprintf(ui::LoadString(46).toUtf8().constData(), 0, 0, 0);
    for (CDigiStatic* d : {controls.fileRunTimeDisplay, controls.taskRunTimeDisplay}) {
        d->SetBkColor(kTimeDisplayBk);
        d->SetColor(kTimeDisplayUnlit, kTimeDisplayLit);
        d->SetText(zero);
    }
    fileRunTimeText = zero;
    taskRunTimeText = zero;
    ShowSizes(0, 0);
}

// Sets defaults before LoadSettingsForInput runs, so nothing taken from the profile is overwritten
// here. The three disk limits descend from info through warning to error: 2000, 200, 100.
void CKelvraDlg::ResetRunState()
{
    signalDetected = sdiSignalValid = plpListFilled = plpApplied = t2miPlpApplied = false;
    diskMonitorEnabled = cancelStartIfShort = true;
    diskInfoMb = 2000;
    diskWarnMb = 200;
    diskErrorMb = 100;
    recordRequested = false;
}

// Starts in the state without an alarm, with the clear button disabled because there is nothing to
// clear yet.
void CKelvraDlg::SetUpAlarmLed()
{
    controls.overflowLed->LoadLedBitmap(IDB_LED_GREEN_ORANGE);
    controls.overflowLed->SetWindowText(QStringLiteral("Ok"));
    controls.overflowLed->SetCheck(0);
    EnableWindow(IDC_CLEAR_ALARM, false);
}

void CKelvraDlg::SetUpBars()
{
    controls.bufferBar->SetRange(0, 100);
    // In a printf-style format a doubled percent sign prints one, so a value of 45 reads as 45%.
    controls.bufferBar->SetTextFormat(QStringLiteral("%d%%"));
    controls.bufferBar->SetGradientColors(0x00FF00, 0x0000FF);
    controls.bufferBar->SetBkColor(house::kReadOnlyBk);
    controls.rfLevelBar->SetRange(-600, -300);
    controls.rfLevelBar->SetTextFormat(QStringLiteral("%d dBmV"));
    controls.rfLevelBar->SetGradientColors(0x0096E6, 0x00FF00);
    controls.rfLevelBar->SetBkColor(house::kReadOnlyBk);
}

void CKelvraDlg::FillFixedLists()
{
    for (const char* b : {"5M Hz", "10M Hz", "20M Hz", "40M Hz", "80M Hz", "160M Hz"})
        ComboAddString(IDC_BANDWIDTH, QString::fromLatin1(b));
    ComboSetCurSel(IDC_BANDWIDTH, 0);
    for (const char* c : {"DVB-S2 QPSK", "DVB-S2 8PSK", "DVB-S2X 8APSK_L", "DVB-S2 16APSK", "DVB-S2X 16APSK_L",
                          "DVB-S2 32APSK", "DVB-S2X 32APSK_L", "DVB-S2X 64APSK", "DVB-S2X  64APSK_L", "DVB-S2X 128APSK",
                          "DVB-S2X 256APSK", "DVB-S2X  256APSK_L"})
        ComboAddString(IDC_CONSTELLATION, QString::fromLatin1(c));
    ComboSetCurSel(IDC_CONSTELLATION, 0);
}

// receptionReady stays false unless ConfigureReception succeeds later, so without an adapter the
// per-source part of LoadSettingsForInput is skipped.
void CKelvraDlg::ResetReceptionFlags()
{
    maxFileSizeBytes = 0;
    receptionReady = false;
    loggingEnabled = true;
}

// Refills the adapter box from the list model, records in the application object whether an
// adapter is attached, and returns that answer. Without one, only the flag is set; appState keeps
// its value.
bool CKelvraDlg::ListAdapters()
{
    AdapterListModel list;
    adapters.FillAdapterCombo(list);
    // Emptied first, so that filling the box again cannot double the lines. The selection follows
    // the lines because it is an index into them.
    ComboResetContent(IDC_ADAPTER);
    for (const std::string& line : list.Lines())
        ComboAddString(IDC_ADAPTER, QString::fromStdString(line));
    ComboSetCurSel(IDC_ADAPTER, list.Selected());
    const bool attached = adapters.IsAttached();
    if (attached) {
        app.ClearFlag(APP_FLAG_NO_ADAPTER);
        app.appState = APP_READY;
    } else {
        app.SetFlag(APP_FLAG_NO_ADAPTER);
    }
    return attached;
}

void CKelvraDlg::ApplySnmpSwitches()
{
    MainSettings snmp;
    SettingsProfile::LoadSnmpSwitches(snmp);
    // PostTrapSending takes no argument, so the member has to hold the stored value before the
    // call.
    trapSending = snmp.trapSending;
    // The stored switch holds from the start, not the thread's own start value.
    PostTrapSending();
    // Switching on goes through the button's handler, the same path as a click. A stored off needs
    // no call.
    if (snmp.remoteControl)
        OnRemoteControlButton();
}

// An IP input keeps its settings in a section of its own, named after the
// section in use before and the source address.
void CKelvraDlg::LoadSettingsForInput(bool attached, const VzHwFuncDesc* port, const std::string& section)
{
    // This first load is needed for an IP input too: the address and port that name its own
    // section are read from the store further down.
    LoadSettings();
    if (attached) {
        UpdateInputControls(false);
        // Enabled first and taken back if ConfigureReception fails, so Record stays available only
        // with a working reception.
        EnableWindow(IDC_RECORD, true);
        receptionReady = ConfigureReception();
        if (!receptionReady)
            EnableWindow(IDC_RECORD, false);
        MigrateLegacySchedules();
    }
    if (receptionReady && port != nullptr && port->caps.Has(VZ_CAP_IP)) {
        const VzTsIpPars* ip = store.GetIpParameters();
        const TempString perSource("%s_%d.%d.%d.%d:%d", section.c_str(), int(ip->ip[0]), int(ip->ip[1]), int(ip->ip[2]),
                                   int(ip->ip[3]), int(ip->port));
        // The section is switched before the second load, which then reads the values kept for
        // this source.
        ProfileSection::Set(perSource.str());
        MigrateLegacySchedules();
        LoadSettings();
    }
}

void CKelvraDlg::CreateAdapterInfoWindow()
{
    // The main window is the parent, so Qt deletes this window with it and no delete is needed
    // here.
    adapterInfoDlg = new CAdapterInfoDlg(this);
    adapterInfoDlg->InitDialog();
}

void CKelvraDlg::StartTimers()
{
    // Ticks reach OnTimer with the id from this table, so each id here needs its case there.
    for (const MainTimer& t : kMainTimers)
        SetTimer(t.id, t.periodMs);
    diskWarnShown = diskInfoShown = false;
}

// Enables the one limit field that fits the record mode: IDC_MODE_SIZE opens the size and closes
// the duration, and the manual mode closes both.
void CKelvraDlg::ApplyRecordModeControls()
{
    const SettingsStore& s = store;
    EnableWindow(IDC_FILE_DURATION, s.GetRecordMode() == IDC_MODE_DURATION);
    EnableWindow(IDC_FILE_SIZE, s.GetRecordMode() == IDC_MODE_SIZE);
    // Automatic deletion applies only to a limited recording into multiple files. Then exactly one
    // pair of controls is enabled, hours or file count; otherwise this method leaves them as they
    // are.
    if (s.GetRecordMode() != IDC_MODE_MANUAL && s.GetRecordOption() == IDC_OPTION_MULTIPLE) {
        const bool byAge = s.GetDeletionMethod() == IDC_ERASE_AFTER;
        EnableWindow(IDC_ERASE_HOURS, byAge);
        EnableWindow(IDC_HOUR_LABEL, byAge);
        EnableWindow(IDC_MAX_FILES, !byAge);
        EnableWindow(IDC_FILE_LABEL, !byAge);
    }
}

void CKelvraDlg::PrepareSchedules()
{
    scheduledStartActive = false;
    savedRecordFile = store.GetRecordFile();
    // Nothing runs yet: a flag left by an earlier run of the program would
    // keep its schedule from ever starting again.
    ClearScheduleRunFlags();
    resumeEntryIndex = 0;
    ReloadScheduleTable();
    // The index stays 0 unless schedules are on and resuming is wanted. The entry is created after
    // the table has been reloaded, so the reload cannot discard it.
    if (scheduleMode && scheduleResume)
        resumeEntryIndex = CreateResumeEntry();
}

// Brought back onto a screen of this display.
void CKelvraDlg::RestoreWindowPosition()
{
    // Without a stored position the window is not moved.
    if (const auto stored = SettingsProfile::LoadWindowPosition()) {
        const QPoint p = ui::PlaceOnScreen(QPoint(stored->x, stored->y), frameGeometry().size());
        SetWindowPos(p.x(), p.y());
    }
}

void CKelvraDlg::paintEvent(QPaintEvent* e)
{
    // The base class paints first, so whatever OnPaint draws ends up on top.
    ui::Dialog::paintEvent(e);
    OnPaint();
}

void CKelvraDlg::SetButtonPressed(int id, bool pressed) { CheckDlgButton(id, pressed ? ui::BST_CHECKED : 0); }

void CKelvraDlg::EnableMenuCommand(int id, bool enable)
{
    if (ui::MenuBar* menu = GetMenu())
        menu->EnableMenuItem(id, enable);
}

// Returns the part after the last slash: /data/a.ts gives a.ts. A name without a slash comes back
// whole, and one that ends in a slash gives an empty string.
QString CKelvraDlg::RecordFileName() const
{
    const std::string file = store.GetRecordFile();
    const auto slash = file.find_last_of('/');
    return QString::fromStdString(slash == std::string::npos ? file : file.substr(slash + 1));
}

// Blocks the calling thread for at most kWorkerAnswerLimit, two seconds, so a busy worker cannot
// hold up the window for good. Callers must allow for a message that was not answered in time.
int CKelvraDlg::SendToWorker(int id, std::uint64_t wParam, std::uint64_t lParam)
{
    return worker.SendToThreadFor(id, wParam, lParam, kWorkerAnswerLimit);
}
