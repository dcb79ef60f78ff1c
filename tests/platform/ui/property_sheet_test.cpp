// Property sheets: pages learn when they become active, may refuse to be
// left, and only pages that were shown take part in OK.
#include "support/QtTestApp.h"
#include "ui/PropertySheet.h"
#include "ui/StatusBar.h"
#include "ui/StringTable.h"

#include <gtest/gtest.h>

#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <string>
#include <vector>

namespace {

// Records the callbacks of property pages in one shared log and compares that log after each step,
// so both the calls and their order across pages are checked. The sheet is driven through its own
// methods in one test and by mouse clicks on its tabs in another, and allowLeave decides whether a
// page lets itself be left. A last test covers the panes of a status bar, whose texts come from a
// string provider installed for that test.
struct Page : ui::PropertyPage {
    Page(const char* name, std::vector<std::string>& log)
        : ui::PropertyPage(QString::fromLatin1(name)),
          name(name),
          log(log)
    {
    }
    void OnInitDialog() override { log.push_back(name + ":init"); }
    bool OnSetActive() override
    {
        log.push_back(name + ":active");
        return true;
    }
    bool OnKillActive() override
    {
        log.push_back(name + ":leave");
        return allowLeave;
    }
    void OnOK() override { log.push_back(name + ":ok"); }
    std::string name;
    // Belongs to the test, which declares it before the sheet so that it is destroyed after it.
    std::vector<std::string>& log;
    bool allowLeave = true;
};

using PropertySheetTest = testsupport::QtTest;

TEST_F(PropertySheetTest, PagesAreInitialisedOnFirstShowAndMayRefuseToBeLeft)
{
    std::vector<std::string> log;
    ui::PropertySheet sheet(QStringLiteral("Options"));
    auto* a = new Page("log", log);
    auto* b = new Page("disk", log);
    auto* c = new Page("snmp", log);
    sheet.AddPage(a);
    sheet.AddPage(b);
    sheet.AddPage(c);
    sheet.InitDialog();
    EXPECT_EQ(log, (std::vector<std::string>{"log:init", "log:active"}));

    log.clear();
    EXPECT_TRUE(sheet.SetActivePage(1));
    // The page being left is asked first; only then is the new one initialised, as this is its
    // first showing, and activated.
    EXPECT_EQ(log, (std::vector<std::string>{"log:leave", "disk:init", "disk:active"}));

    log.clear();
    b->allowLeave = false;
    EXPECT_FALSE(sheet.SetActivePage(0));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    sheet.PressOK(); // refused too: the page keeps the sheet open
    // One entry comes from SetActivePage(0) and one from PressOK. There is no ":ok" entry, since
    // the refusal comes before any OnOK.
    EXPECT_EQ(log, (std::vector<std::string>{"disk:leave", "disk:leave"}));

    log.clear();
    b->allowLeave = true;
    // Only the active page is asked to be left; OnOK then runs in page order over the pages shown
    // so far.
    sheet.PressOK();
    EXPECT_EQ(log, (std::vector<std::string>{"disk:leave", "log:ok", "disk:ok"})); // "snmp" never shown
    EXPECT_EQ(sheet.result(), ui::IDOK);
}

TEST_F(PropertySheetTest, AClickedTabIsInitialisedOnlyAfterThePageLeftAgreed)
{
    std::vector<std::string> log;
    ui::PropertySheet sheet(QStringLiteral("Options"));
    auto* a = new Page("log", log);
    sheet.AddPage(a);
    sheet.AddPage(new Page("disk", log));
    sheet.resize(300, 200);
    // No InitDialog call here: showing the sheet initialises and activates the first page by
    // itself.
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(log, (std::vector<std::string>{"log:init", "log:active"}));
    QTabBar* tabs = sheet.findChild<QTabWidget*>()->tabBar();

    log.clear();
    a->allowLeave = false;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(log, (std::vector<std::string>{"log:leave"})); // "disk" is not touched
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    // A tab bar normally moves its current index on a click, so the strip is checked apart from
    // the sheet's own index.
    EXPECT_EQ(tabs->currentIndex(), 0);

    log.clear();
    a->allowLeave = true;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(log, (std::vector<std::string>{"log:leave", "disk:init", "disk:active"}));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
}

TEST_F(PropertySheetTest, StatusBarPanesCarryIdsWidthsAndTheirStringTableTexts)
{
    ui::SetStringProvider([](unsigned id) -> const char* { return id == 32775 ? "Interface type" : nullptr; });
    ui::StatusBar bar;
    bar.SetIndicators({0, 32775, 40000});
    bar.SetPaneInfo(0, 0, ui::StatusBar::SBPS_STRETCH, 100);
    bar.SetPaneInfo(1, 32775, ui::StatusBar::SBPS_NORMAL, 45);
    EXPECT_EQ(bar.GetCount(), 3);
    EXPECT_EQ(bar.CommandToIndex(32775), 1);
    EXPECT_EQ(bar.CommandToIndex(1), -1);
    EXPECT_EQ(bar.GetPaneText(1), QStringLiteral("Interface type"));
    // The provider returns null for 40000, which ends up as an empty text.
    EXPECT_EQ(bar.GetPaneText(2), QString());
    unsigned id = 0, style = 0;
    int width = 0;
    ASSERT_TRUE(bar.GetPaneInfo(0, id, style, width));
    EXPECT_EQ(style, unsigned(ui::StatusBar::SBPS_STRETCH));
    EXPECT_EQ(width, 100);
    // With three panes the valid indexes are 0 to 2, so 3 is just past the end and refused.
    EXPECT_FALSE(bar.SetPaneText(3, QStringLiteral("x")));
    // The provider outlasts the test unless it is removed, and other tests would get its texts.
    ui::SetStringProvider(nullptr);
}

} // namespace
