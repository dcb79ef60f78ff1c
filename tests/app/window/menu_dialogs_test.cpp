// The window's menu commands open their dialogs, and what the dialogs leave
// behind reaches the settings store and the worker.
#include "support/ModalDialogs.h"
#include "support/WindowFixture.h"

#include "res/HouseColors.h"
#include "KelvraDlgIds.h"
#include "controls/VzMultiLineEdit.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/AdapterInfoDlg.h"
#include "dialogs/MergeFileDlg.h"
#include "dialogs/PIDFilteringDlg.h"
#include "dialogs/PidExpressionCheck.h"
#include "dialogs/schedule/EditScheduleDlg.h"
#include "common/Files.h"
#include "engine/recording/FileWritingThread.h"
#include "engine/recording/WorkerThread.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

using namespace testsupport;

class MenuDialogsTest : public WindowFixture {
protected:
    // Runs the command; while its modal dialog is up, act sees it, then it
    // is closed with result. True when the modal dialog was a Dlg.
    template <class Dlg>
    bool RunCommand(int id, int result, const std::function<void(Dlg&)>& act = {})
    {
        // The command runs inside the lambda because a modal dialog keeps RouteCommand from
        // returning until it is closed; the helper has to be prepared before that.
        return HandleNextModalOf<Dlg>(
            dlg.get(), [&] { EXPECT_TRUE(dlg->RouteCommand(id)); }, result, act);
    }
    // The profile file as it stands.
    static std::string Profile() { return testsupport::ReadFile(std::getenv("KELVRA_PROFILE")); }
    static std::vector<PidRange> WorkerPidTable()
    {
        // Returns the ranges as they are at the call, so a test calls it again after each command
        // instead of keeping an earlier result.
        return CWorkerThread::GetInstance().Writer()->GetPidFilter().GetRanges();
    }
};

TEST_F(MenuDialogsTest, EachToolsAndHelpCommandRunsItsDialogModally)
{
    // About ends with OK while merge and schedule end with Cancel; nothing is chosen or edited in
    // either, only the opening counts.
    EXPECT_TRUE(RunCommand<CAboutDlg>(ID_HELP_ABOUT, ui::IDOK));
    EXPECT_TRUE(RunCommand<CMergeFileDlg>(ID_TOOLS_MERGE, ui::IDCANCEL));
    EXPECT_TRUE(RunCommand<CEditScheduleDlg>(ID_TOOLS_SCHEDULE, ui::IDCANCEL));
    EXPECT_EQ(Reported(LOG_INFO, "About window opened"), 1);
}

TEST_F(MenuDialogsTest, PidFilteringReachesTheStoreOnlyWhenClosedWithOk)
{
    SettingsStore& s = GetSettingsStore();
    // A value that differs from the typed one, so that an unchanged store can be told from one
    // that was overwritten or emptied.
    s.SetPidFilterString("100");
    // Declared as std::function so that RunCommand can deduce the dialog type from it; a plain
    // lambda does not allow that, which is why the calls passing one name the type.
    const std::function<void(CPIDFilteringDlg&)> typeExpression = [](CPIDFilteringDlg& pid) {
        pid.SetDlgItemText(CPIDFilteringDlg::IDC_EXPRESSION, QStringLiteral("101-120 3560"));
    };
    EXPECT_TRUE(RunCommand(ID_TOOLS_PID_FILTERING, ui::IDCANCEL, typeExpression));
    // Cancel drops the typed expression: the store still holds the value set at the start.
    EXPECT_EQ(s.GetPidFilterString(), "100");
    // "Close" checks the expression and hands the values on.
    EXPECT_TRUE(RunCommand<CPIDFilteringDlg>(ID_TOOLS_PID_FILTERING, ui::IDOK, [&](CPIDFilteringDlg& pid) {
        typeExpression(pid);
        // The handler is called directly here; the next test takes the same way through the routed
        // IDC_CLOSE command.
        pid.OnCloseButton();
    }));
    EXPECT_EQ(s.GetPidFilterString(), "101-120 3560");
}

TEST_F(MenuDialogsTest, PidFilteringClosedWithAValidExpressionReachesTheProfileAndTheWorkersTable)
{
    SettingsStore& s = GetSettingsStore();
    ASSERT_TRUE(RunCommand<CPIDFilteringDlg>(ID_TOOLS_PID_FILTERING, ui::IDOK, [&](CPIDFilteringDlg& pid) {
        // The surplus blanks are deliberate: store and profile must keep the text exactly as
        // typed, while the worker's table shows only the two ranges parsed from it.
        pid.SetDlgItemText(CPIDFilteringDlg::IDC_EXPRESSION, QStringLiteral("  101-120  3560 "));
        // Setting the mark and routing the button's command together stand for one click by the
        // operator; the same pair follows for the positive filter.
        pid.CheckDlgButton(CPIDFilteringDlg::IDC_DROP_NULL, ui::BST_CHECKED);
        pid.RouteCommand(CPIDFilteringDlg::IDC_DROP_NULL);
        pid.CheckDlgButton(CPIDFilteringDlg::IDC_POSITIVE, ui::BST_CHECKED);
        pid.RouteCommand(CPIDFilteringDlg::IDC_POSITIVE);
        pid.RouteCommand(CPIDFilteringDlg::IDC_CLOSE);
        // The dialog has to end itself on an accepted expression, before the helper closes it with
        // the result.
        EXPECT_FALSE(pid.isVisible());
    }));
    EXPECT_EQ(s.GetPidFilterString(), "  101-120  3560 ");
    EXPECT_TRUE(s.GetPidFilterDropNull());
    EXPECT_TRUE(s.GetPidFilterPositive());
    // Read back from the profile section, not from the store, so a value that was kept only in
    // memory would fail here.
    EXPECT_EQ(ProfileSection::ReadStringIn(kPortSection, "PID Filter String"), "  101-120  3560 ");
    EXPECT_EQ(ProfileSection::ReadIntIn(kPortSection, "PID Filter Dropping Activated"), 1);
    EXPECT_EQ(ProfileSection::ReadIntIn(kPortSection, "PID Filter Positive"), 1);
    // The command waited for the worker, which parsed the expression into the writer's table.
    EXPECT_EQ(WorkerPidTable(), (std::vector<PidRange>{{101, 120}, {3560, 3560}}));
}

TEST_F(MenuDialogsTest, PidFilteringCancelledAfterARefusedExpressionLeavesStoreProfileAndWorker)
{
    SettingsStore& s = GetSettingsStore();
    ASSERT_TRUE(RunCommand<CPIDFilteringDlg>(ID_TOOLS_PID_FILTERING, ui::IDOK, [](CPIDFilteringDlg& pid) {
        pid.SetDlgItemText(CPIDFilteringDlg::IDC_EXPRESSION, QStringLiteral("200"));
        pid.RouteCommand(CPIDFilteringDlg::IDC_CLOSE);
    }));
    // A single PID becomes a range with equal ends: "200" gives {200, 200}. This table is the
    // baseline for the check after Cancel.
    ASSERT_EQ(WorkerPidTable(), (std::vector<PidRange>{{200, 200}}));
    // Taken after the accepted change, so the file already contains "200" and any later write
    // shows as a difference.
    const std::string profile = Profile();

    // Drops boxes recorded so far; the comparison below expects exactly one text, that of the
    // refusal.
    boxes.texts.clear();
    ASSERT_TRUE(RunCommand<CPIDFilteringDlg>(ID_TOOLS_PID_FILTERING, ui::IDCANCEL, [](CPIDFilteringDlg& pid) {
        pid.SetDlgItemText(CPIDFilteringDlg::IDC_EXPRESSION, QStringLiteral("5--6"));
        pid.RouteCommand(CPIDFilteringDlg::IDC_CLOSE); // refused: the dialog stays
        EXPECT_TRUE(pid.isVisible());
        // Changed after the refusal, so that Cancel is shown to discard a check box as well as the
        // expression.
        pid.CheckDlgButton(CPIDFilteringDlg::IDC_POSITIVE, ui::BST_CHECKED);
        pid.RouteCommand(CPIDFilteringDlg::IDC_POSITIVE);
    }));
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("Not a correct expression!")});
    EXPECT_EQ(s.GetPidFilterString(), "200");
    EXPECT_FALSE(s.GetPidFilterPositive());
    // The whole file is compared, so a write to any key would be noticed, not only one to the PID
    // filter's keys.
    EXPECT_EQ(Profile(), profile);
    EXPECT_EQ(WorkerPidTable(), (std::vector<PidRange>{{200, 200}}));
}

// A list the worker would refuse is refused by the dialog itself: red, the
// dialog stays, and store, profile and the worker's table keep the old list.
TEST_F(MenuDialogsTest, PidFilteringRefusesPidsAbove8191BeforeTheWorkerSeesThem)
{
    SettingsStore& s = GetSettingsStore();
    ASSERT_TRUE(RunCommand<CPIDFilteringDlg>(ID_TOOLS_PID_FILTERING, ui::IDOK, [](CPIDFilteringDlg& pid) {
        pid.SetDlgItemText(CPIDFilteringDlg::IDC_EXPRESSION, QStringLiteral("200"));
        pid.RouteCommand(CPIDFilteringDlg::IDC_CLOSE);
    }));
    ASSERT_EQ(WorkerPidTable(), (std::vector<PidRange>{{200, 200}}));
    const std::string profile = Profile();
    // The first list pairs a valid PID with one far above the limit; the second is a range whose
    // upper end, 8192, is just one past 8191.
    for (const char* refused : {"100 9000", "8000-8192"}) {
        SCOPED_TRACE(refused);
        // Cleared on each pass, because each refusal is expected to leave exactly one message.
        boxes.texts.clear();
        ASSERT_TRUE(RunCommand<CPIDFilteringDlg>(ID_TOOLS_PID_FILTERING, ui::IDCANCEL, [&](CPIDFilteringDlg& pid) {
            pid.SetDlgItemText(CPIDFilteringDlg::IDC_EXPRESSION, QString::fromLatin1(refused));
            pid.RouteCommand(CPIDFilteringDlg::IDC_CLOSE);
            EXPECT_TRUE(pid.isVisible());
            EXPECT_EQ(pid.Item<VzMultiLineEdit>(CPIDFilteringDlg::IDC_EXPRESSION)->GetBkColor(), house::kRejectedBk);
        }));
        EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromLatin1(kPidTooLargeText)});
        EXPECT_EQ(s.GetPidFilterString(), "200");
        EXPECT_EQ(Profile(), profile);
        // Nothing is taken over in part: the valid 100 of the first list must not reach the table
        // either.
        EXPECT_EQ(WorkerPidTable(), (std::vector<PidRange>{{200, 200}}));
    }
}

TEST_F(MenuDialogsTest, MergeFromTheMenuJoinsTheChosenFilesAndChangesNoSetting)
{
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the merge reads it.
    std::ofstream(dir.file("b.ts"), std::ios::binary) << "BB";
    std::ofstream(dir.file("A.ts"), std::ios::binary) << "aa";
    // One answer with both files, queued before the select command asks for them. b.ts is named
    // first on purpose, as the result is expected in the other order.
    boxes.fileAnswers.push_back({QString::fromStdString(dir.file("b.ts")), QString::fromStdString(dir.file("A.ts"))});
    const std::string profile = Profile();
    std::string merged;
    ASSERT_TRUE(RunCommand<CMergeFileDlg>(ID_TOOLS_MERGE, ui::IDCANCEL, [&](CMergeFileDlg& m) {
        m.RouteCommand(CMergeFileDlg::IDC_SELECT);
        EXPECT_EQ(m.ListGetCount(CMergeFileDlg::IDC_FILE_LIST), 2);
        m.RouteCommand(CMergeFileDlg::IDC_MERGE);
        // Copied out of the dialog while it is still open, because the file itself is checked
        // after the command has returned.
        merged = m.LastMergedFile();
        m.RouteCommand(CMergeFileDlg::IDC_CLOSE);
        EXPECT_FALSE(m.isVisible());
    }));
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("Merge file is created in the same folder.")});
    ASSERT_FALSE(merged.empty());
    // rfind starting at position 0 can only match at the very beginning, so a result of 0 means
    // that the path has this prefix.
    EXPECT_EQ(merged.rfind(dir.slash() + "mergedFile_", 0), 0u) << merged;
    // The contents of A.ts come before those of b.ts, although b.ts was chosen first.
    EXPECT_EQ(testsupport::ReadFile(merged), "aaBB");
    EXPECT_EQ(Profile(), profile);
    EXPECT_TRUE(dlg->IsTimerRunning(1));
    ui::SetServices(&boxes);
}

TEST_F(MenuDialogsTest, TheAboutBoxEndsWithOkOrEscapeAndStoresNothing)
{
    const std::string profile = Profile();
    EXPECT_TRUE(RunCommand<CAboutDlg>(ID_HELP_ABOUT, ui::IDOK, [](CAboutDlg& about) {
        // The text is compared whole, so a new version or build number has to be entered here too.
        EXPECT_EQ(about.GetDlgItemText(CAboutDlg::IDC_VERSION), QStringLiteral("Version 2.38.24 Build 385"));
        about.RouteCommand(ui::IDOK);
        EXPECT_FALSE(about.isVisible());
    }));
    EXPECT_TRUE(RunCommand<CAboutDlg>(ID_HELP_ABOUT, ui::IDOK, [](CAboutDlg& about) {
        // Stands for Escape. The box must be gone right after the command, as with OK above,
        // without the helper's help.
        about.RouteCommand(ui::IDCANCEL);
        EXPECT_FALSE(about.isVisible());
    }));
    EXPECT_EQ(Profile(), profile);
}

TEST_F(MenuDialogsTest, AdapterInfoShowsTheModelessInformationWindow)
{
    // Called directly and not through RunCommand: the window is modeless, so the command returns
    // while it is open and there is no modal dialog to handle.
    ASSERT_TRUE(dlg->RouteCommand(ID_ADAPTER_INFO));
    EXPECT_TRUE(Until([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (dynamic_cast<CAdapterInfoDlg*>(w) != nullptr && w->isVisible())
                return true;
        return false;
    }));
    // "Close" hides it; the window stays for the next Adapter > Info.
    CAdapterInfoDlg* info = Inside().adapterInfoDlg;
    ASSERT_NE(info, nullptr);
    // Until the end of the test the same pointer is used, so showing it again proves that the
    // window was hidden and reused, not built anew.
    info->Item<QPushButton>(ui::IDOK)->click();
    EXPECT_TRUE(Until([&] { return !info->isVisible(); }));
    ASSERT_TRUE(dlg->RouteCommand(ID_ADAPTER_INFO));
    EXPECT_TRUE(Until([&] { return info->isVisible(); }));
    EXPECT_FALSE(info->Model().Lines().empty());
}

TEST_F(MenuDialogsTest, TheInformationWindowShowsThePortFollowsTimerSixAndAnAdapterChangeHidesIt)
{
    CAdapterInfoDlg* info = Inside().adapterInfoDlg;
    // The window object exists before it is first shown; the test needs it hidden at this point to
    // check the timer's effect on a hidden window.
    ASSERT_NE(info, nullptr);
    ASSERT_FALSE(info->isVisible());
    // Hidden, the timer's refresh builds nothing.
    const std::uint64_t hidden = info->Model().Revision();
    // The timer handler is called directly, so the test does not wait for the interval to pass.
    dlg->OnTimer(6);
    // An unchanged revision is the sign that the lines were not rebuilt.
    EXPECT_EQ(info->Model().Revision(), hidden);

    auto* button = dynamic_cast<QPushButton*>(dlg->GetDlgItem(IDC_ADAPTER_INFO));
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_TRUE(Until([&] { return info->isVisible(); }));
    // Reads the model's lines afresh on each call, so the same helper serves for the first port
    // and, further down, for the second.
    const auto mentions = [&](const std::string& text) {
        for (const std::string& line : info->Model().Lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(mentions("Type: VZA-2145")) << testing::PrintToString(info->Model().Lines());
    // This line belongs to the port selected later; its absence now gives the last check of the
    // test its meaning.
    EXPECT_FALSE(mentions("Input: DVB-ASI/SDI"));
    const std::size_t lines = info->Model().Lines().size();
    dlg->OnTimer(6);
    EXPECT_TRUE(info->isVisible());
    // A refresh of the visible window replaces the lines; if it appended them, the count would
    // grow with each timer call.
    EXPECT_EQ(info->Model().Lines().size(), lines);

    // Another port: the window goes until asked for again, then shows that port.
    ASSERT_GT(dlg->ComboGetCount(IDC_ADAPTER), 1);
    // Index 1 is the second entry, which the assertion above guarantees. The selection is set
    // first because the handler called next acts on the change.
    dlg->ComboSetCurSel(IDC_ADAPTER, 1);
    dlg->OnSelchangeAdapter();
    EXPECT_TRUE(Until([&] { return !info->isVisible(); }));
    dlg->RouteCommand(ID_ADAPTER_INFO);
    // The window is the same object as before, so its lines must have been rebuilt for the new
    // port by the time it shows again.
    ASSERT_TRUE(Until([&] { return info->isVisible(); }));
    EXPECT_TRUE(mentions("Input: DVB-ASI/SDI")) << testing::PrintToString(info->Model().Lines());
}

} // namespace
