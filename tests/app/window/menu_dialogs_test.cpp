// The window's menu commands open their dialogs, and what the dialogs leave
// behind reaches the settings store and the worker.
#include "support/ModalDialogs.h"
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/AdapterInfoDlg.h"
#include "dialogs/MergeFileDlg.h"
#include "dialogs/PIDFilteringDlg.h"
#include "dialogs/schedule/EditScheduleDlg.h"
#include "engine/settings/SettingsStore.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

class MenuDialogsTest : public WindowFixture {
protected:
    // Runs the command; while its modal dialog is up, act sees it, then it
    // is closed with result. True when the modal dialog was a Dlg.
    template <class Dlg>
    bool RunCommand(int id, int result, const std::function<void(Dlg&)>& act = {})
    {
        return HandleNextModalOf<Dlg>(
            dlg.get(), [&] { EXPECT_TRUE(dlg->RouteCommand(id)); }, result, act);
    }
};

TEST_F(MenuDialogsTest, EachToolsAndHelpCommandRunsItsDialogModally)
{
    EXPECT_TRUE(RunCommand<CAboutDlg>(ID_HELP_ABOUT, ui::IDOK));
    EXPECT_TRUE(RunCommand<CMergeFileDlg>(ID_TOOLS_MERGE, ui::IDCANCEL));
    EXPECT_TRUE(RunCommand<CEditScheduleDlg>(ID_TOOLS_SCHEDULE, ui::IDCANCEL));
    EXPECT_EQ(Reported(LOG_INFO, "About window opened"), 1);
}

TEST_F(MenuDialogsTest, PidFilteringReachesTheStoreOnlyWhenClosedWithOk)
{
    SettingsStore& s = GetSettingsStore();
    s.SetPidFilterString("100");
    const std::function<void(CPIDFilteringDlg&)> typeExpression = [](CPIDFilteringDlg& pid) {
        pid.SetDlgItemText(CPIDFilteringDlg::IDC_EXPRESSION, QStringLiteral("101-120 3560"));
    };
    EXPECT_TRUE(RunCommand(ID_TOOLS_PID_FILTERING, ui::IDCANCEL, typeExpression));
    EXPECT_EQ(s.GetPidFilterString(), "100");
    // "Close" checks the expression and hands the values on.
    EXPECT_TRUE(RunCommand<CPIDFilteringDlg>(ID_TOOLS_PID_FILTERING, ui::IDOK, [&](CPIDFilteringDlg& pid) {
        typeExpression(pid);
        pid.OnCloseButton();
    }));
    EXPECT_EQ(s.GetPidFilterString(), "101-120 3560");
}

TEST_F(MenuDialogsTest, AdapterInfoShowsTheModelessInformationWindow)
{
    ASSERT_TRUE(dlg->RouteCommand(ID_ADAPTER_INFO));
    EXPECT_TRUE(Until([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (dynamic_cast<CAdapterInfoDlg*>(w) != nullptr && w->isVisible())
                return true;
        return false;
    }));
}

TEST_F(MenuDialogsTest, TheInformationWindowShowsThePortFollowsTimerSixAndAnAdapterChangeHidesIt)
{
    CAdapterInfoDlg* info = dlg->adapterInfoDlg;
    ASSERT_NE(info, nullptr);
    ASSERT_FALSE(info->isVisible());
    // Hidden, the timer's refresh builds nothing.
    const std::uint64_t hidden = info->Model().Revision();
    dlg->OnTimer(6);
    EXPECT_EQ(info->Model().Revision(), hidden);

    auto* button = dynamic_cast<QPushButton*>(dlg->GetDlgItem(IDC_ADAPTER_INFO));
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_TRUE(Until([&] { return info->isVisible(); }));
    const auto mentions = [&](const std::string& text) {
        for (const std::string& line : info->Model().Lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(mentions("Type: VZA-2145")) << testing::PrintToString(info->Model().Lines());
    EXPECT_FALSE(mentions("Input: DVB-ASI/SDI"));
    const std::size_t lines = info->Model().Lines().size();
    dlg->OnTimer(6);
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->Model().Lines().size(), lines);

    // Another port: the window goes until asked for again, then shows that port.
    ASSERT_GT(dlg->ComboGetCount(IDC_ADAPTER), 1);
    dlg->ComboSetCurSel(IDC_ADAPTER, 1);
    dlg->OnSelchangeAdapter();
    EXPECT_TRUE(Until([&] { return !info->isVisible(); }));
    dlg->RouteCommand(ID_ADAPTER_INFO);
    ASSERT_TRUE(Until([&] { return info->isVisible(); }));
    EXPECT_TRUE(mentions("Input: DVB-ASI/SDI")) << testing::PrintToString(info->Model().Lines());
}

} // namespace
