// The main window's menu bar, its window-menu entry, Clear Alarm and the
// icon shown for the minimised window.
#include "support/ModalDialogs.h"
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "core/KelvraApp.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/schedule/EditScheduleDlg.h"
#include "engine/threads/ThreadMessages.h"
#include "ui/MenuBar.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace testsupport;

// Window flashes are counted instead of shown.
class CountedFlashes : public RecordedBoxes {
public:
    // Each call leaves one entry holding the count asked for: an empty list means no flash was
    // requested, {2} means one request for two.
    void FlashWindow(QWidget*, int count) override { flashes.push_back(count); }
    std::vector<int> flashes;
};

class MenuCommandsTest : public WindowFixture {
protected:
    // Runs action, closes the modal box it opens; true when that was the About box.
    bool AboutBoxOpenedBy(const std::function<void()>& action)
    {
        return HandleNextModalOf<CAboutDlg>(dlg.get(), action, ui::IDOK);
    }
    // Counts nothing until a test installs it with ui::SetServices, as the schedule editor test at
    // the end does.
    CountedFlashes services;
};

TEST_F(MenuCommandsTest, TheMenuBarHoldsItsFourMenusWithTheirCommandsInOrder)
{
    struct Menu {
        const char* title;
        std::vector<std::pair<const char*, int>> items; // text, id; {nullptr, 0} a separator
    };
    // The ids stand here as plain numbers, so the expectation does not move along when a constant
    // in KelvraDlgIds.h is changed.
    const Menu menus[] = {
        {"&Recorder", {{"File &Save As", 32772}, {"&Options", 32791}, {nullptr, 0}, {"&Exit", 57665}}},
        {"&Tools", {{"&Merge File", 32780}, {"&Schedule", 32787}, {"&PID Filtering", 32785}}},
        {"&Adapter", {{"&Settings", 32782}, {nullptr, 0}, {"&Info", 32779}}},
        {"&Help", {{"A&bout", 32773}}},
    };
    ui::MenuBar* bar = dlg->GetMenu();
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> popups = bar->actions();
    // Must stop the test when it fails, because the loop below indexes popups 0 to 3 without a
    // further check.
    ASSERT_EQ(popups.size(), 4);
    for (int m = 0; m < 4; ++m) {
        const Menu& want = menus[m];
        EXPECT_EQ(popups[m]->text().toStdString(), want.title);
        QMenu* menu = popups[m]->menu();
        ASSERT_NE(menu, nullptr) << want.title;
        const QList<QAction*> actions = menu->actions();
        // Separators are actions too, so Recorder needs 4 here: three commands and one separator.
        // The inner loop relies on equal sizes when it indexes actions.
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(want.items.size())) << want.title;
        for (std::size_t i = 0; i < want.items.size(); ++i) {
            const auto& [text, id] = want.items[i];
            QAction* a = actions[static_cast<qsizetype>(i)];
            // A separator has neither text nor id, and its null text must not reach the string
            // comparison below.
            if (text == nullptr) {
                EXPECT_TRUE(a->isSeparator()) << want.title << " " << i;
                continue;
            }
            EXPECT_EQ(a->text().toStdString(), text);
            // The lookup by id has to yield the very action that sits in the menu; other tests
            // trigger commands through Item(id) and count on that.
            EXPECT_EQ(bar->Item(id), a) << text;
        }
    }
}

TEST_F(MenuCommandsTest, TheWindowMenuEntryOpensTheAboutBoxWithoutTheLogLineOfHelpAbout)
{
    // The entry sits below a separator in the window's own menu.
    const QList<QAction*> actions = dlg->actions();
    QAction* entry = nullptr;
    // Walks by index because the entry's predecessor is needed too; the check for i > 0 keeps
    // actions[i - 1] in range.
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (actions[i]->data().toInt() == ID_SYS_ABOUT) {
            entry = actions[i];
            ASSERT_GT(i, 0);
            EXPECT_TRUE(actions[i - 1]->isSeparator());
        }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("&About KELVRA..."));
    // With this policy Qt builds the context menu from the widget's own actions; under the default
    // policy the entry would be in the list but not offered on a right click.
    EXPECT_EQ(dlg->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_TRUE(AboutBoxOpenedBy([&] { entry->trigger(); }));
    EXPECT_EQ(Reported(LOG_INFO, "About window opened"), 0);
    // The low four bits of a window-menu command carry no meaning.
    EXPECT_TRUE(AboutBoxOpenedBy([&] { dlg->OnSysCommand(ID_SYS_ABOUT | 0x7); }));
    // Help > About logs its line.
    EXPECT_TRUE(AboutBoxOpenedBy([&] { dlg->GetMenu()->Item(ID_HELP_ABOUT)->trigger(); }));
    // Three boxes have been opened by now and the count is 1, so neither of the two window-menu
    // openings logged the line.
    EXPECT_EQ(Reported(LOG_INFO, "About window opened"), 1);
}

TEST_F(MenuCommandsTest, ClearAlarmPutsTheLedBackAndLogsIt)
{
    dlg->SetState(APP_STARTING);
    dlg->SetState(APP_RECORDING);
    PostAndHandle(WM_HW_OVERFLOW);
    // Checked before the click, since click() on a disabled button does nothing and the later
    // checks would then fail for a misleading reason.
    ASSERT_TRUE(dlg->IsWindowEnabled(IDC_CLEAR_ALARM));
    auto* button = dynamic_cast<QPushButton*>(dlg->GetDlgItem(IDC_CLEAR_ALARM));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(Inside().controls.overflowLed->GetWindowText(), QStringLiteral("Ok"));
    EXPECT_EQ(Inside().controls.overflowLed->GetCheck(), 0);
    EXPECT_FALSE(Inside().overflowShown);
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_CLEAR_ALARM));
    EXPECT_EQ(StatusText(), QStringLiteral("Alarm cleared"));
    EXPECT_EQ(Reported(LOG_INFO, "Alarm cleared"), 1);
    // The recording goes on; a new overflow raises the alarm again.
    EXPECT_EQ(GetKelvraApp().appState.load(), APP_RECORDING);
    // The second overflow shows that clearing resets the alarm and does not switch it off for the
    // rest of the recording.
    PostAndHandle(WM_HW_OVERFLOW);
    EXPECT_TRUE(Inside().overflowShown);
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_CLEAR_ALARM));
    dlg->SetState(APP_READY);
}

TEST_F(MenuCommandsTest, TheMinimisedWindowShowsTheProgramsBigIcon)
{
    const QIcon drag = dlg->OnQueryDragIcon();
    ASSERT_FALSE(drag.isNull());
    // QIcon has no equality operator; equal cache keys show that both are copies of the same icon.
    EXPECT_EQ(drag.cacheKey(), dlg->windowIcon().cacheKey());
    EXPECT_FALSE(drag.pixmap(32, 32).isNull());
    // Minimised, the window draws nothing of its own and stays whole.
    dlg->showMinimized();
    // Lets the state change be handled first, so that the repaint below falls into the minimised
    // state.
    QCoreApplication::processEvents();
    dlg->repaint();
    dlg->showNormal();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->IsTimerRunning(1));
}

TEST_F(MenuCommandsTest, TheScheduleEditorsCloseTellsWhetherScheduleControlHasASchedule)
{
    // Has to be in place before the editor first closes, or the empty list checked below would
    // prove nothing.
    ui::SetServices(&services);
    const auto runEditor = [&] {
        return HandleNextModalOf<CEditScheduleDlg>(
            dlg.get(), [&] { EXPECT_TRUE(dlg->RouteCommand(ID_TOOLS_SCHEDULE)); }, ui::IDCANCEL);
    };
    ASSERT_FALSE(Inside().scheduleMode);
    ASSERT_TRUE(runEditor());
    EXPECT_EQ(StatusText(), QStringLiteral("Warning: Schedule control not activated"));
    EXPECT_TRUE(services.flashes.empty());

    // Set directly on the window, so the status text below comes from the editor's close and not
    // from switching the mode.
    Inside().scheduleMode = true;
    ASSERT_TRUE(runEditor());
    EXPECT_EQ(StatusText(), QStringLiteral("Schedule Mode selected. No Schedule found!"));
    EXPECT_EQ(services.flashes, std::vector<int>{2});
    Inside().scheduleMode = false;
}

} // namespace
