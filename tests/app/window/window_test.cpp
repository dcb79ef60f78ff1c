// The main window on the real engine and the simulated adapters: its
// controls, the enabling per application state, the thread notifications,
// the title, the size and disk-space displays and the alarms.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "window_logic/InputLayout.h"
#include "engine/adapters/AdapterManager.h"
#include "controls/ProgramResources.h"
#include "core/KelvraApp.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"
#include "ui/MenuBar.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <typeinfo>

namespace {

using namespace testsupport;

enum class Kind { Combo, Edit, TimerEdit, IpAddr, Button, Check, Radio, Label, Led, Bar, Digits, Group };

// A dynamic_cast also accepts derived classes, so a control passes if it is of the named class or
// built on it. The widget must not be null, because the group case calls a method on it; the
// caller asserts that first.
bool IsKind(QWidget* w, Kind k)
{
    switch (k) {
    case Kind::Combo:
        return dynamic_cast<VzCombo*>(w) != nullptr;
    case Kind::Edit:
        // Timer edits are ruled out here, so a CTimerEdit in a place meant for a plain edit fails
        // instead of passing as its base.
        return dynamic_cast<VzEdit*>(w) != nullptr && dynamic_cast<CTimerEdit*>(w) == nullptr;
    case Kind::TimerEdit:
        return dynamic_cast<CTimerEdit*>(w) != nullptr;
    case Kind::IpAddr:
        return dynamic_cast<VzIpAddr*>(w) != nullptr;
    case Kind::Button:
        return dynamic_cast<QPushButton*>(w) != nullptr;
    case Kind::Check:
        return dynamic_cast<QCheckBox*>(w) != nullptr;
    case Kind::Radio:
        return dynamic_cast<QRadioButton*>(w) != nullptr;
    case Kind::Label:
        return dynamic_cast<QLabel*>(w) != nullptr;
    case Kind::Led:
        return dynamic_cast<CLedButton*>(w) != nullptr;
    case Kind::Bar:
        return dynamic_cast<CProgressCtrlX*>(w) != nullptr;
    case Kind::Digits:
        return dynamic_cast<CDigiStatic*>(w) != nullptr;
    case Kind::Group:
        // Compared by class name through Qt's meta-object, which needs no QGroupBox header.
        return w->inherits("QGroupBox");
    }
    return false;
}

} // namespace

class MainWindowTest : public WindowFixture {};

// Checks each control against a table of id, class and starting visibility. The window has already
// selected a port when the test begins, so the expected visibility is the table's value unless the
// layout computed for that port says otherwise.
TEST_F(MainWindowTest, EveryControlExistsWithItsClassAndStartsShownOrHidden)
{
    struct Control {
        int id;
        Kind kind;
        bool hidden;
    };
    // The ids are plain numbers here, so giving a control another id makes the lookup below return
    // null and the test fail, even if its constant moved along.
    const Control controls[] = {
        {1013, Kind::Combo, false},     {1001, Kind::Button, false},    {1088, Kind::Check, true},
        {1133, Kind::Label, false},     {1134, Kind::Label, false},     {1135, Kind::Label, false},
        {1132, Kind::Label, false},     {1128, Kind::IpAddr, false},    {1390, Kind::Edit, true},
        {1102, Kind::Combo, false},     {1103, Kind::Combo, false},     {1118, Kind::Combo, false},
        {1109, Kind::Edit, false},      {1061, Kind::Label, false},     {1062, Kind::Label, false},
        {1022, Kind::Edit, false},      {1404, Kind::Label, false},     {1405, Kind::Label, false},
        {1403, Kind::Edit, false},      {1394, Kind::Label, false},     {1399, Kind::Label, false},
        {1396, Kind::Combo, false},     {1398, Kind::Combo, false},     {1400, Kind::Edit, false},
        {1426, Kind::Label, false},     {1393, Kind::Label, false},     {1014, Kind::Edit, false},
        {1430, Kind::Edit, true},       {1431, Kind::Combo, true},      {1432, Kind::Combo, true},
        {1427, Kind::Button, false},    {1428, Kind::Button, false},    {1429, Kind::Check, false},
        {1091, Kind::Bar, false},       {1092, Kind::Label, true},      {1007, Kind::Button, false},
        {1008, Kind::Button, false},    {1009, Kind::Button, false},    {1163, Kind::Button, false},
        {1367, Kind::Button, false},    {1020, Kind::Edit, false},      {1003, Kind::Button, false},
        {1038, Kind::Radio, false},     {1039, Kind::Radio, false},     {1040, Kind::Radio, false},
        {1023, Kind::TimerEdit, false}, {1025, Kind::Edit, false},      {1124, Kind::Label, false},
        {1041, Kind::Radio, false},     {1042, Kind::Radio, false},     {1012, Kind::Check, false},
        {1027, Kind::Edit, false},      {1279, Kind::Label, false},     {1044, Kind::Check, false},
        {1043, Kind::Check, false},     {1026, Kind::Edit, false},      {1123, Kind::Label, false},
        {1401, Kind::Group, false},     {1402, Kind::Group, false},     {1019, Kind::TimerEdit, false},
        {1125, Kind::Label, false},     {1015, Kind::Edit, false},      {1126, Kind::Label, false},
        {1017, Kind::Label, false},     {1016, Kind::TimerEdit, false}, {1127, Kind::Label, false},
        {1018, Kind::Label, false},     {1034, Kind::Led, false},       {1143, Kind::Led, false},
        {1032, Kind::Bar, false},       {1037, Kind::Led, false},       {1002, Kind::Button, false},
        {1052, Kind::Digits, false},    {1050, Kind::Digits, false},    {1047, Kind::Digits, false},
        {1051, Kind::Digits, false},    {1144, Kind::Digits, false},    {1048, Kind::Label, false},
        {1049, Kind::Label, false},     {1138, Kind::Label, false},
    };
    // The input controls are then laid out for the selected port.
    AdapterManager& manager = AdapterManager::GetInstance();
    // Describes the port the manager has selected; GetSelectedFunction() is dereferenced, so a
    // port must be selected. The layout is computed with default settings, which fits because the
    // profile sets none for the inputs.
    const InputPortInfo port{manager.GetDeviceType(), manager.GetPortNumber(), manager.GetSelectedFunction()->caps, {}};
    const InputLayout layout = LayOutInputControls(port, InputLayoutSettings{}, 0, true);
    for (const Control& c : controls) {
        QWidget* w = dlg->GetDlgItem(c.id);
        // Stops the test on a missing control, since both the class check and typeid below
        // dereference the pointer.
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_TRUE(IsKind(w, c.kind)) << c.id << " is a " << typeid(*w).name();
        const auto laidOut = layout.controls.find(c.id);
        // The layout's visibility is optional. A control counts as laid out only if the layout
        // lists it and also sets a visibility: 1088 is hidden in the table, but a layout that sets
        // it visible makes the expected value false. A listed control without a visibility keeps
        // the table's value.
        const bool hidden =
            laidOut != layout.controls.end() && laidOut->second.visible ? !*laidOut->second.visible : c.hidden;
        // isHidden() tells whether the widget itself was hidden, not whether it can be seen on the
        // screen, so the state of its parents does not disturb the check.
        EXPECT_EQ(w->isHidden(), hidden) << c.id;
    }
    EXPECT_EQ(dlg->ComboGetCount(IDC_BANDWIDTH), 6);
    EXPECT_EQ(dlg->ComboGetLBText(IDC_CONSTELLATION, 8), QStringLiteral("DVB-S2X  64APSK_L"));
    EXPECT_EQ(dlg->ComboGetCount(IDC_CONSTELLATION), 12);
}

TEST_F(MainWindowTest, OpensReadyOnTheStoredPortWithItsTimersAndTitle)
{
    CKelvraApp& app = GetKelvraApp();
    EXPECT_EQ(app.appState.load(), APP_READY);
    EXPECT_FALSE(app.HasFlag(APP_FLAG_NO_ADAPTER));
    EXPECT_TRUE(Inside().receptionReady);
    EXPECT_EQ(dlg->ComboGetCurSel(IDC_ADAPTER), 0);
    // The title is made of the instance number, 0 until an SNMP notice brings another, and the
    // record file's name without its folder.
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("0. KELVRA - rec"));
    // The record file is kept without its extension.
    EXPECT_EQ(GetSettingsStore().GetRecordFile(), RecordFile());
    for (const MainTimer& t : kMainTimers)
        EXPECT_TRUE(dlg->IsTimerRunning(t.id)) << t.id;
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_STOP));
    // The two buttons also show the state: Stop is checked while nothing runs, although it is
    // disabled at the same time.
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_STOP), 1);
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_RECORD), 0);
    EXPECT_EQ(Inside().controls.overflowLed->GetWindowText(), QStringLiteral("Ok"));
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_CLEAR_ALARM));
    EXPECT_EQ(Inside().controls.fileRunTimeDisplay->GetText(), QStringLiteral("00:00:00"));
    EXPECT_EQ(Inside().controls.taskRunTimeDisplay->GetText(), QStringLiteral("00:00:00"));
    EXPECT_TRUE(boxes.texts.empty());
}

// Puts the window into each pair of record mode and state and looks at the controls that matter
// there. While starting, the chosen mode's own button stays enabled and the other two are
// disabled: 1040 for manual, 1038 for duration, 1039 for size.
TEST_F(MainWindowTest, ControlsFollowTheStateInEveryRecordMode)
{
    struct Case {
        int mode;
        int state;
        // The two lists need not be complete; an id in neither is simply not checked for that
        // case.
        std::vector<int> enabled;
        std::vector<int> disabled;
    };
    const Case cases[] = {
        {IDC_MODE_MANUAL,
         APP_READY,
         {1007, 1013, 1020, 1003, 1038, 1039, 1040, 1109, 1102},
         {1008, 1041, 1042, 1023, 1025}},
        {IDC_MODE_DURATION, APP_READY, {1023, 1041, 1042, 1012}, {1025, 1043, 1044, 1026, 1027}},
        {IDC_MODE_SIZE, APP_READY, {1025, 1041, 1042}, {1023}},
        {IDC_MODE_MANUAL, APP_STARTING, {1008, 1040}, {1007, 1013, 1020, 1003, 1038, 1039, 1041, 1042, 1109, 1128}},
        {IDC_MODE_DURATION, APP_STARTING, {1008, 1038, 1041}, {1007, 1039, 1040, 1012, 1042, 1013}},
        {IDC_MODE_SIZE, APP_STARTING, {1008, 1039}, {1007, 1038, 1040, 1012}},
        {IDC_MODE_MANUAL, APP_STOPPING, {1038, 1039, 1040, 1041, 1042, 1012}, {1013, 1020}},
    };
    for (const Case& c : cases) {
        // Back to Ready first, so that the mode is changed while no run is on and nothing is left
        // over from the case before.
        dlg->SetState(APP_READY);
        // Selecting the button and telling the window about the mode are two separate steps; the
        // enabling checked below needs both to agree.
        dlg->CheckRadioButton(IDC_MODE_DURATION, IDC_MODE_MANUAL, c.mode);
        dlg->OnRecordMode(c.mode);
        // Stopping is entered through Starting, as the end of a run that had begun, and not
        // straight from Ready.
        if (c.state == APP_STOPPING)
            dlg->SetState(APP_STARTING);
        dlg->SetState(c.state);
        EXPECT_EQ(GetKelvraApp().appState.load(), c.state);
        for (int id : c.enabled)
            EXPECT_TRUE(dlg->IsWindowEnabled(id)) << "mode " << c.mode << " state " << c.state << " id " << id;
        for (int id : c.disabled)
            EXPECT_FALSE(dlg->IsWindowEnabled(id)) << "mode " << c.mode << " state " << c.state << " id " << id;
    }
    dlg->SetState(APP_STARTING);
    EXPECT_FALSE(dlg->GetMenu()->IsMenuItemEnabled(ID_ADAPTER_SETTINGS));
    EXPECT_FALSE(dlg->GetMenu()->IsMenuItemEnabled(ID_FILE_SAVE_AS));
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_RECORD), 1);
    EXPECT_EQ(StatusText(), QStringLiteral("Recording"));
    dlg->SetState(APP_STOPPING);
    EXPECT_EQ(StatusText(), QStringLiteral("Stopping recording"));
    dlg->SetState(APP_READY);
    EXPECT_EQ(StatusText(), QStringLiteral("Ready"));
    EXPECT_TRUE(dlg->GetMenu()->IsMenuItemEnabled(ID_FILE_SAVE_AS));
    // A coloured control disabled through the state shows its disabled look.
    dlg->SetState(APP_STARTING);
    EXPECT_EQ(Inside().controls.ipAddress->GetBrushColor(), ui::SysColorButtonFace());
    dlg->SetState(APP_READY);
    // The disabled colour must not stick: once Ready enables the field again, its brush has to
    // differ from the button face.
    EXPECT_NE(Inside().controls.ipAddress->GetBrushColor(), ui::SysColorButtonFace());
}

// Each message is posted through the holder as an engine thread would do it, and the status text
// is read after the window handled it. Numbers are padded: progress 7 shows as 07%, file index 42
// as 00042.
TEST_F(MainWindowTest, ThreadNotificationsReachTheStatusBar)
{
    struct Case {
        int msg;
        // For WM_STATUS_TEXT the text comes from the payload in lParam; when lParam is 0, wParam
        // selects a program text instead, as 59 does for "Alarm cleared".
        std::uint64_t wParam;
        std::uint64_t lParam;
        const char* text;
    };
    const Case cases[] = {
        {WM_REORDER_BEGIN, 0, 0, "Loop File Reordering Begin"},
        {WM_REORDER_PROGRESS, 0, 7, "Loop File Reordering progress : 07%"},
        {WM_REORDER_DONE, 0, 0, "Loop File Reordering Completed !"},
        {WM_GENERATING_RESULT, 0, 0, "Generating Result File..."},
        {WM_ERASING_TEMP_DATA, 0, 0, "Erasing Temporaly Data..."},
        {WM_NEW_FILE_CREATED, 0, NewPayload<std::int32_t>(42), "New File Created / File Index : 00042"},
        {WM_STATUS_TEXT, 0, NewPayload<std::string>("from a thread"), "from a thread"},
        {WM_STATUS_TEXT, 59, 0, "Alarm cleared"},
    };
    // The payloads were allocated when the table was built and pass to the window with the post,
    // so each case may be posted just once.
    for (const Case& c : cases) {
        PostAndHandle(c.msg, c.wParam, c.lParam);
        EXPECT_EQ(StatusText(), QString::fromUtf8(c.text)) << MessageName(c.msg);
    }
    // Re-ordering blocks Record and Stop until it is done.
    PostAndHandle(WM_REORDER_BEGIN);
    EXPECT_TRUE(Inside().reorderInProgress);
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_RECORD));
    PostAndHandle(WM_REORDER_DONE);
    EXPECT_FALSE(Inside().reorderInProgress);
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    // Stop stays disabled after the re-ordering because the window is still Ready; the end of the
    // block gives back only what the state allows.
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_STOP));
}

TEST_F(MainWindowTest, TheSnmpInstanceNamesTheTitle)
{
    // The first payload is the connection state, which picks the icon, and the second is the
    // instance number. The number reaches the title in both states: the notice below says not
    // connected and still changes it to 12.
    PostAndHandle(WM_SNMP_INSTANCE_TITLE, NewPayload<std::uint8_t>(1), NewPayload<std::int32_t>(3));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("3. KELVRA - rec"));
    EXPECT_EQ(Inside().controls.remoteControlButton->GetIconId(), IDI_SNMP_CONNECTED);
    PostAndHandle(WM_SNMP_INSTANCE_TITLE, NewPayload<std::uint8_t>(0), NewPayload<std::int32_t>(12));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("12. KELVRA - rec"));
    EXPECT_EQ(Inside().controls.remoteControlButton->GetIconId(), IDI_SNMP_WAITING);
}

TEST_F(MainWindowTest, AnOverflowRaisesTheAlarmOnceAndClearAlarmPutsItBack)
{
    // Outside a run an overflow means nothing.
    PostAndHandle(WM_HW_OVERFLOW);
    EXPECT_FALSE(Inside().overflowShown);
    // The same message that was ignored in Ready must now raise the alarm, so the difference lies
    // in the state alone.
    dlg->SetState(APP_STARTING);
    dlg->SetState(APP_RECORDING);
    PostAndHandle(WM_HW_OVERFLOW);
    EXPECT_TRUE(Inside().overflowShown);
    EXPECT_EQ(Inside().controls.overflowLed->GetWindowText(), QStringLiteral("Overflow"));
    EXPECT_EQ(Inside().controls.overflowLed->GetCheck(), 1);
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_CLEAR_ALARM));
    EXPECT_EQ(StatusText(), QStringLiteral("File contents corrupted due to overflow"));
    // The state stays; Stop stays usable.
    EXPECT_EQ(GetKelvraApp().appState.load(), APP_RECORDING);
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_STOP));
    // Goes through the window's command routing, so the link between the button's id and its
    // handler is tested too.
    dlg->RouteCommand(IDC_CLEAR_ALARM);
    EXPECT_FALSE(Inside().overflowShown);
    EXPECT_EQ(Inside().controls.overflowLed->GetWindowText(), QStringLiteral("Ok"));
    EXPECT_EQ(Inside().controls.overflowLed->GetCheck(), 0);
    EXPECT_EQ(StatusText(), QStringLiteral("Alarm cleared"));
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_CLEAR_ALARM));
}

TEST_F(MainWindowTest, TheRecordFileIsAppliedWithoutDroppingARunningRecordingToReady)
{
    // Applying a file name works out afresh whether the program can record. For each state of a
    // run, the result must leave that state alone.
    for (AppState running : {APP_STARTING, APP_RECORDING, APP_STOPPING}) {
        dlg->SetState(APP_READY);
        dlg->SetState(APP_STARTING);
        dlg->SetState(running);
        // The state's value becomes one character of the name, so each pass applies a different
        // file and not one that is already set. This gives a digit for values from 0 to 9.
        GetSettingsStore().SetRecordFile(dir.file(std::string("other") + char('0' + running) + ".ts"));
        dlg->ApplyRecordFile();
        EXPECT_EQ(GetKelvraApp().appState.load(), running);
        // Stop is checked only for the states in which a run can still be stopped; in Stopping
        // that has already been asked.
        if (running != APP_STOPPING) {
            EXPECT_TRUE(dlg->IsWindowEnabled(IDC_STOP)) << running;
        }
    }
    dlg->SetState(APP_READY);
    // An empty name is the failing input: the program becomes unusable with the file error flag
    // set, and the edit turns red. A valid name below must undo this and return to Ready.
    GetSettingsStore().SetRecordFile("");
    dlg->ApplyRecordFile();
    EXPECT_EQ(GetKelvraApp().appState.load(), APP_UNUSABLE);
    EXPECT_TRUE(GetKelvraApp().HasFlag(APP_FLAG_FILE_ERROR));
    EXPECT_EQ(StatusText(), QStringLiteral("No file selected"));
    EXPECT_EQ(Inside().controls.recordFileEdit->GetBkColor(), 0x0000FFu);
    GetSettingsStore().SetRecordFile(dir.file("back"));
    dlg->ApplyRecordFile();
    EXPECT_EQ(GetKelvraApp().appState.load(), APP_READY);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("0. KELVRA - back"));
}

// The used space is the current file plus the others, and the digits shrink as the value grows.
// 5.5 MB beside 10 MB gives 15.5 MB; 1000 MB is shown without decimals; 9000 MB is 9000 / 1024 =
// 8.79 GB, and 99000 MB in total is 96.7 GB.
TEST_F(MainWindowTest, SizesFollowTheirLadders)
{
    struct Case {
        std::uint64_t current;
        std::uint64_t other;
        const char* file;
        const char* fileUnit;
        const char* used;
        const char* usedUnit;
    };
    constexpr std::uint64_t MB = 1048576;
    const Case cases[] = {
        {0, 0, "  0.0", "MB", "  0.0", "MB"},
        {5 * MB + MB / 2, 10 * MB, "  5.5", "MB", " 15.5", "MB"},
        {1000 * MB, 0, "1000", "MB", "1000", "MB"},
        {9000 * MB, 90000 * MB, " 8.79", "GB", " 96.7", "GB"},
    };
    for (const Case& c : cases) {
        dlg->ShowSizes(c.current, c.other);
        EXPECT_EQ(Inside().controls.fileSizeDisplay->GetText(), QString::fromLatin1(c.file)) << c.current;
        EXPECT_EQ(dlg->GetDlgItemText(IDC_FILE_SIZE_UNIT), QString::fromLatin1(c.fileUnit));
        EXPECT_EQ(Inside().controls.usedSpaceDisplay->GetText(), QString::fromLatin1(c.used)) << c.current;
        EXPECT_EQ(dlg->GetDlgItemText(IDC_USED_SPACE_UNIT), QString::fromLatin1(c.usedUnit));
    }
    // The values kept inside stay in MB whatever unit is displayed, here those of the table's last
    // row.
    EXPECT_EQ(Inside().fileSizeMb, 9000);
    EXPECT_EQ(Inside().usedSpaceMb, 99000);
    // A progress notice outside a recording only frees its payloads.
    PostAndHandle(WM_FILE_PROGRESS, NewPayload<std::uint64_t>(0), NewPayload<std::uint64_t>(3 * MB));
    // Still the 9000 from the table, because the state is Ready; had the notice been applied, this
    // would be 3.
    EXPECT_EQ(Inside().fileSizeMb, 9000);
    dlg->SetState(APP_STARTING);
    dlg->SetState(APP_RECORDING);
    // wParam carries the size of the other files and lParam that of the current one: 3 MB for the
    // file, 1 + 3 = 4 MB used.
    PostAndHandle(WM_FILE_PROGRESS, NewPayload<std::uint64_t>(MB), NewPayload<std::uint64_t>(3 * MB));
    EXPECT_EQ(Inside().fileSizeMb, 3);
    EXPECT_EQ(Inside().usedSpaceMb, 4);
    // The end of a run without sizes (a failed start) shows zero and returns to Ready.
    PostAndHandle(WM_RECORDING_STOPPED, NewPayload<RunEnd>(RunEnd{Inside().currentRun}));
    EXPECT_EQ(Inside().fileSizeMb, 0);
    EXPECT_EQ(GetKelvraApp().appState.load(), APP_READY);
}

// Moves the thresholds around the measured free space instead of filling the disk. Since the real
// free space can change during the test, the levels lie 500 and 1000 MB above it or at 1 MB, far
// enough that small changes do not cross them.
TEST_F(MainWindowTest, TheDiskMonitorWarnsOncePerFallAndShowsTheFreeSpace)
{
    const int free = dlg->CheckDiskSpace();
    EXPECT_GT(free, 0);
    EXPECT_EQ(Inside().freeDiskMb, free);
    EXPECT_FALSE(Inside().controls.freeSpaceDisplay->GetText().isEmpty());

    // Information level above the free space: orange, the text once.
    Inside().diskInfoMb = free + 1000;
    // Keeps the warning level below the free space, so that only the information level is reached.
    Inside().diskWarnMb = 1;
    dlg->CheckDiskSpace();
    // Colours have red in the lowest byte: 0x0096FF is full red with some green, hence orange.
    EXPECT_EQ(Inside().controls.freeSpaceDisplay->GetLitColor(), 0x0096FFu);
    EXPECT_EQ(StatusText(), QString::asprintf("Information: Less than %d MB remaining on local Disk", free + 1000));
    // Overwrites the message on purpose: if the next check reported again, "other" would be gone.
    dlg->ShowStatus(QStringLiteral("other"));
    dlg->CheckDiskSpace();
    EXPECT_EQ(StatusText(), QStringLiteral("other"));

    // Warning level above it too: red, the warning once.
    Inside().diskWarnMb = free + 500;
    dlg->CheckDiskSpace();
    EXPECT_EQ(Inside().controls.freeSpaceDisplay->GetLitColor(), 0x0000FFu);
    EXPECT_EQ(StatusText(), QString::asprintf("WARNING! less than %d MB remaining on local Disk", free + 500));
    dlg->ShowStatus(QStringLiteral("other"));
    dlg->CheckDiskSpace();
    EXPECT_EQ(StatusText(), QStringLiteral("other"));

    // Back above the information level: green, and the texts come anew.
    Inside().diskInfoMb = 1;
    // With both levels below the free space the monitor forgets that it has reported, which is
    // what lets the next fall be reported again.
    Inside().diskWarnMb = 1;
    dlg->CheckDiskSpace();
    EXPECT_EQ(Inside().controls.freeSpaceDisplay->GetLitColor(), 0x00FF00u);
    EXPECT_FALSE(Inside().diskInfoShown);
    Inside().diskInfoMb = free + 1000;
    dlg->CheckDiskSpace();
    EXPECT_TRUE(Inside().diskInfoShown);

    // Switched off: no colour changes, the figures still follow.
    Inside().diskMonitorEnabled = false;
    // With this level a working monitor would turn the display green, as it did above. It keeps
    // the orange of the last check, which shows that the colour was left alone.
    Inside().diskInfoMb = 1;
    dlg->CheckDiskSpace();
    EXPECT_EQ(Inside().controls.freeSpaceDisplay->GetLitColor(), 0x0096FFu);
}

TEST_F(MainWindowTest, AThreadsMessageBoxIsShownByTheWindow)
{
    // The recorded box answers at once, so the handler returns and the wait for the message ends
    // without an operator.
    PostAndHandle(WM_SHOW_MESSAGE_BOX, NewPayload<MessageBoxRequest>(MessageBoxRequest{"Disk write failed", "", 0x10}));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("Disk write failed"));
}

TEST_F(MainWindowTest, AStateAlarmReachesTheLogWhenItsConditionStartsNotOnEveryRefresh)
{
    GetSettingsStore().SetRecordFile("");
    dlg->ApplyRecordFile();
    // Sets the state it already has, three times: the status text is refreshed, but the count of
    // logged alarms must stay at 1.
    for (int i = 0; i < 3; ++i)
        dlg->SetState(GetKelvraApp().appState.load());
    EXPECT_EQ(StatusText(), QStringLiteral("No file selected"));
    EXPECT_EQ(Reported(LOG_ALARM, "No file selected"), 1);

    GetSettingsStore().SetRecordFile(dir.file("again.ts"));
    dlg->ApplyRecordFile();
    EXPECT_EQ(StatusText(), QStringLiteral("Ready"));
    // The condition had ended with the valid name, so this is a new start and is logged a second
    // time.
    GetSettingsStore().SetRecordFile("");
    dlg->ApplyRecordFile();
    EXPECT_EQ(Reported(LOG_ALARM, "No file selected"), 2);

    // Every overflow of a run is logged; its state text once.
    GetSettingsStore().SetRecordFile(dir.file("again.ts"));
    dlg->ApplyRecordFile();
    dlg->SetState(APP_STARTING);
    dlg->SetState(APP_RECORDING);
    PostAndHandle(WM_HW_OVERFLOW);
    PostAndHandle(WM_HW_OVERFLOW);
    // One more refresh with the overflow still standing; together with the two notices it must
    // leave the state text logged once, while "Hardware Overflow" is counted per notice.
    dlg->SetState(APP_RECORDING);
    EXPECT_EQ(Reported(LOG_ALARM, "Hardware Overflow"), 2);
    EXPECT_EQ(Reported(LOG_ALARM, "File contents corrupted due to overflow"), 1);
}

class StoredPositionTest : public WindowFixture {
protected:
    std::string PortSectionLines() const override
    {
        // ProfileText puts these lines right after the port's record file, so they belong to the
        // selected port's section. The position lies far to the right of the screens and 40 pixels
        // above the top.
        return "Application X Position=i:50000\nApplication Y Position=i:-40\n";
    }
};

TEST_F(StoredPositionTest, APositionOutsideEveryScreenIsBroughtBackOntoOne)
{
    const QRect screen = dlg->screen()->availableGeometry();
    const QPoint p = dlg->GetRestoredPosition();
    EXPECT_TRUE(screen.contains(p)) << p.x() << "," << p.y();
    // The height is raised to the top of the usable area and never above 0: from -40 it becomes 0
    // on a screen starting at 0, or 30 where a panel takes the first 30 pixels.
    EXPECT_EQ(p.y(), std::max(screen.top(), 0));
}
