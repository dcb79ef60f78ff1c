// The check boxes and toggle buttons of the recording group: what a click
// stores, and that a running recording keeps its rules.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "controls/ProgramResources.h"
#include "core/KelvraApp.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"

#include <QRegularExpression>

#include <vector>

using namespace testsupport;

// Works the dialog's controls through RouteCommand and direct handler calls, then compares the
// control, the settings store and the profile section. Click turns the box before the handler
// runs, so a handler that refuses the click has to turn it back. The first test carries its state
// from step to step: the values reached while idle are those the refused clicks must leave alone
// during the recording.
class RecordControlsTest : public WindowFixture {
protected:
    // A click on an automatic check box: the box turns, then its handler runs.
    void Click(int id)
    {
        dlg->CheckDlgButton(id, dlg->IsDlgButtonChecked(id) == ui::BST_CHECKED ? ui::BST_UNCHECKED : ui::BST_CHECKED);
        dlg->RouteCommand(id);
    }
    bool Checked(int id) const { return dlg->IsDlgButtonChecked(id) == ui::BST_CHECKED; }
};

TEST_F(RecordControlsTest, CheckBoxesStoreTheirValueAndAreHeldWhileRecording)
{
    SettingsStore& s = GetSettingsStore();
    Click(IDC_LOOP_FILE);
    EXPECT_TRUE(s.GetLoopFile());
    EXPECT_EQ(ProfileSection::ReadInt("Loop File activated"), 1);
    Click(IDC_LOOP_FILE);
    EXPECT_FALSE(s.GetLoopFile());

    dlg->OnRecordMode(IDC_MODE_SIZE);
    dlg->OnRecordOption(IDC_OPTION_MULTIPLE);
    // The two erase boxes exclude each other and share one stored number: max files gives 1044,
    // erase-after replaces it with 1043 and unticks the first box, and a second click on
    // erase-after leaves neither ticked, stored as 1045.
    Click(IDC_ERASE_MAX_FILES);
    EXPECT_EQ(s.GetDeletionMethod(), 1044);
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_MAX_FILES));
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_ERASE_HOURS));
    Click(IDC_ERASE_AFTER);
    EXPECT_EQ(s.GetDeletionMethod(), 1043);
    EXPECT_FALSE(Checked(IDC_ERASE_MAX_FILES));
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_ERASE_HOURS));
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_MAX_FILES));
    EXPECT_EQ(ProfileSection::ReadInt("File Deletion method"), 1043);
    Click(IDC_ERASE_AFTER);
    EXPECT_EQ(s.GetDeletionMethod(), 1045);

    // While a recording runs the clicks are undone.
    s.SetEraseAgeHours(1);
    // 100 is the value the refused edit of 7 has to fall back to further down.
    s.SetMaxFiles(100);
    CKelvraApp& app = GetKelvraApp();
    dlg->RouteCommand(IDC_RECORD);
    // The start takes time; clicks sent before this state is reached would not test the rules of a
    // running recording.
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));
    Click(IDC_ERASE_MAX_FILES);
    EXPECT_FALSE(Checked(IDC_ERASE_MAX_FILES));
    EXPECT_EQ(s.GetDeletionMethod(), 1045);
    Click(IDC_LOOP_FILE);
    EXPECT_FALSE(Checked(IDC_LOOP_FILE));
    EXPECT_FALSE(s.GetLoopFile());
    dlg->SetDlgItemText(IDC_MAX_FILES, QStringLiteral("7"));
    dlg->OnKillfocusMaxFiles();
    EXPECT_EQ(s.GetMaxFiles(), 100);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_MAX_FILES), QStringLiteral("100"));

    // The run-time displays count while the recording runs.
    ASSERT_TRUE(Until([&] { return Inside().taskRunTimeText == QStringLiteral("00:00:01"); }));
    // The file's time is read a moment after the task's has reached one second, so any
    // single-digit second is accepted.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^00:00:0[0-9]$")).match(Inside().fileRunTimeText).hasMatch());
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
}

TEST_F(RecordControlsTest, PidFilterButtonTogglesAndStores)
{
    SettingsStore& s = GetSettingsStore();
    // The starting state is not assumed: the expected text and number follow from it, and the
    // second press puts it back.
    const bool before = s.GetPidFilterActive();
    dlg->RouteCommand(IDC_PID_FILTER);
    EXPECT_EQ(s.GetPidFilterActive(), !before);
    EXPECT_EQ(StatusText(),
              before ? QStringLiteral("PID Filtering Deactivated") : QStringLiteral("PID Filtering Activated"));
    EXPECT_EQ(ProfileSection::ReadInt("PID Filter Activated"), before ? 0 : 1);
    dlg->RouteCommand(IDC_PID_FILTER);
    EXPECT_EQ(s.GetPidFilterActive(), before);
}

TEST_F(RecordControlsTest, TimerSixBlinksThePidButtonOnlyWhileFilteringIsOn)
{
    SettingsStore& s = GetSettingsStore();
    if (s.GetPidFilterActive())
        dlg->RouteCommand(IDC_PID_FILTER);
    ASSERT_FALSE(s.GetPidFilterActive());
    const int off = Inside().controls.pidFilterButton->GetIconId();
    dlg->OnTimer(6);
    dlg->OnTimer(6);
    EXPECT_EQ(Inside().controls.pidFilterButton->GetIconId(), off);

    dlg->RouteCommand(IDC_PID_FILTER);
    ASSERT_TRUE(s.GetPidFilterActive());
    std::vector<int> icons;
    // Four passes cover two full blink cycles, so that repeats can be compared: pass 0 with 2 and
    // pass 1 with 3.
    for (int i = 0; i < 4; ++i) {
        dlg->OnTimer(6);
        icons.push_back(Inside().controls.pidFilterButton->GetIconId());
    }
    // Lit and dimmed in turn, one change per pass.
    EXPECT_NE(icons[0], icons[1]);
    EXPECT_EQ(icons[0], icons[2]);
    EXPECT_EQ(icons[1], icons[3]);
    // Alternation alone would also hold for another pair of icons, such as lit and off.
    for (int icon : icons)
        EXPECT_TRUE(icon == IDI_PID_ON || icon == IDI_PID_ON_DIM) << icon;
}
