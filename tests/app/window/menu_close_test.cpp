// Closing the main window (Recorder > Exit, the close box): the window's
// normal position reaches the profile, the window and its timers end and no
// thread reaches it any more; at the next start the stored position is
// where the window opens.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "engine/profile/ProfileSection.h"
#include "engine/threads/MainWindowHolder.h"
#include "engine/threads/ThreadMessages.h"
#include "ui/MenuBar.h"

#include <QAction>

#include <QKeyEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace testsupport;

constexpr int kAbsent = -32768;

class WindowCloseTest : public WindowFixture {
protected:
    QPoint StoredPosition() const
    {
        return {ProfileSection::ReadIntDefaultIn(PortKey(), "Application X Position", kAbsent),
                ProfileSection::ReadIntDefaultIn(PortKey(), "Application Y Position", kAbsent)};
    }
    // The window at p, as the operator would have put it.
    void MoveTo(QPoint p)
    {
        dlg->move(p);
        ASSERT_TRUE(Until([&] { return dlg->pos() == p; }));
    }
    void ExpectEnded()
    {
        EXPECT_TRUE(Until([&] { return !dlg->isVisible(); }));
        for (const MainTimer& t : kMainTimers)
            EXPECT_FALSE(dlg->IsTimerRunning(t.id)) << t.id;
        EXPECT_EQ(MainWindowHolder::Post(WM_STATUS_TEXT, 59, 0), 0);
    }
};

TEST_F(WindowCloseTest, ExitWritesTheWindowPositionAndEndsTheWindowAndItsTimers)
{
    ASSERT_EQ(StoredPosition(), QPoint(kAbsent, kAbsent));
    MoveTo({140, 95});
    ASSERT_TRUE(dlg->GetMenu()->Item(ID_APP_EXIT) != nullptr);
    dlg->GetMenu()->Item(ID_APP_EXIT)->trigger();
    EXPECT_EQ(StoredPosition(), QPoint(140, 95));
    ExpectEnded();
    // The position went into the port's own section, nowhere else.
    EXPECT_EQ(ProfileSection::ReadIntDefaultIn("SelectedDevice", "Application X Position", kAbsent), kAbsent);
}

TEST_F(WindowCloseTest, TheCloseBoxClosesAsExitDoes)
{
    MoveTo({60, 45});
    dlg->close();
    EXPECT_EQ(StoredPosition(), QPoint(60, 45));
    ExpectEnded();
}

TEST_F(WindowCloseTest, EscapeLeavesTheWindowOpen)
{
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(StoredPosition(), QPoint(kAbsent, kAbsent));
    EXPECT_TRUE(dlg->IsTimerRunning(1));
}

// Minimised or maximised, the window's normal position is written.
class WindowStateCloseTest : public WindowCloseTest, public testing::WithParamInterface<Qt::WindowState> {};

TEST_P(WindowStateCloseTest, TheNormalPositionIsWrittenWhateverTheWindowsState)
{
    MoveTo({150, 120});
    dlg->setWindowState(GetParam());
    ASSERT_TRUE(Until([&] { return (dlg->windowState() & GetParam()) != 0; }));
    if (GetParam() == Qt::WindowMaximized) {
        ASSERT_TRUE(Until([&] { return dlg->pos() != QPoint(150, 120); }));
    }
    dlg->RouteCommand(ui::IDCANCEL);
    EXPECT_EQ(StoredPosition(), QPoint(150, 120));
    ExpectEnded();
}

INSTANTIATE_TEST_SUITE_P(States, WindowStateCloseTest, testing::Values(Qt::WindowMinimized, Qt::WindowMaximized),
                         [](const testing::TestParamInfo<Qt::WindowState>& info) {
                             return std::string(info.param == Qt::WindowMinimized ? "Minimised" : "Maximised");
                         });

// The position stored by an earlier run, and where the window opens.
struct StoredCase {
    const char* name;
    const char* lines;
    QPoint expected; // kAbsent: where the window opens without a stored position
};

void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class WindowOpenPositionTest : public WindowFixture, public testing::WithParamInterface<StoredCase> {
protected:
    std::string PortSectionLines() const override { return GetParam().lines; }
};

TEST_P(WindowOpenPositionTest, TheWindowOpensWhereTheProfileSays)
{
    const StoredCase& c = GetParam();
    const QPoint p = dlg->GetRestoredPosition();
    if (c.expected.x() != kAbsent) {
        EXPECT_EQ(p, c.expected);
    } else {
        EXPECT_NE(p.x(), 333);
    }
    EXPECT_TRUE(dlg->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Stored, WindowOpenPositionTest,
    testing::Values(
        StoredCase{"InPlace", "Application X Position=i:140\nApplication Y Position=i:95\n", QPoint(140, 95)},
        // Negative parts become 0.
        StoredCase{"NegativeToZero", "Application X Position=i:-5\nApplication Y Position=i:20\n", QPoint(0, 20)},
        // One value alone moves nothing.
        StoredCase{"OneValueAlone", "Application X Position=i:333\n", QPoint(kAbsent, kAbsent)}),
    [](const testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

} // namespace
