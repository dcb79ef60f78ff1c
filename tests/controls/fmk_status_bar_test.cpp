// The main window's status bar.
#include "controls/FmkStatusBar.h"
#include "controls/ProgramResources.h"
#include "support/QtTestApp.h"

#include <gtest/gtest.h>

namespace {

using namespace testsupport;

class FmkStatusBarTest : public testsupport::QtTest {
protected:
    // The pane IDs from left to right, so that one comparison checks both which panes exist and
    // their order.
    std::vector<unsigned> Ids() const
    {
        std::vector<unsigned> ids;
        for (int i = 0; i < bar.GetCount(); ++i)
            ids.push_back(bar.GetItemID(i));
        return ids;
    }
    // Looks the pane up by ID because its index moves: 32775 is at index 1 with three panes, but
    // at index 2 once the TID pane stands before it. The -1 comes back if GetPaneInfo writes no
    // width.
    int Width(unsigned id) const
    {
        unsigned got, style;
        int width = -1;
        bar.GetPaneInfo(bar.CommandToIndex(id), got, style, width);
        return width;
    }
    QString Text(unsigned id) const { return bar.GetPaneText(bar.CommandToIndex(id)); }

    // Members are initialised in the order they are declared, so this one must stay above bar. The
    // comma expression makes the call and then yields true.
    bool installed = (InstallProgramResources(), true); // before the bar reads its texts
    CFmkStatusBar bar;
};

TEST_F(FmkStatusBarTest, StartsWithThreePanesShowingTheirTableTexts)
{
    EXPECT_EQ(Ids(), (std::vector<unsigned>{0, 32775, 32774}));
    EXPECT_EQ(Text(32775), QStringLiteral("Interface type"));
    EXPECT_EQ(Text(32774), QStringLiteral("Device type"));
    EXPECT_EQ(Width(0), 100);
    EXPECT_EQ(Width(32775), 64);
    EXPECT_EQ(Width(32774), 60);
    unsigned id, style;
    int width;
    bar.GetPaneInfo(0, id, style, width);
    EXPECT_EQ(style, unsigned(ui::StatusBar::SBPS_STRETCH));
}

TEST_F(FmkStatusBarTest, DeviceTypeOneTwentyTwoAddsTheTidPaneAndTheMessageSurvives)
{
    // Set before the panes change, so that the later checks show the text outlasting both the
    // adding and the removal of the TID pane.
    bar.SetMessageText(QStringLiteral("Ready"));
    const CFmkStatusBar::DeviceInfo tidDevice{122, "VZA-122", "DVB-ASI"};
    bar.ShowDevice(&tidDevice);
    EXPECT_EQ(Ids(), (std::vector<unsigned>{0, 32777, 32775, 32774}));
    EXPECT_EQ(Text(32777), QStringLiteral("TID: None"));
    EXPECT_EQ(Width(32777), 55);
    EXPECT_EQ(Text(32775), QStringLiteral("DVB-ASI"));
    EXPECT_EQ(Text(32774), QStringLiteral("VZA-122"));
    EXPECT_EQ(bar.GetMessageText(), QStringLiteral("Ready"));
    bar.ShowTid(true, 4660);
    EXPECT_EQ(Text(32777), QStringLiteral("TID: 4660"));
    // Without a valid TID the number passed along is ignored.
    bar.ShowTid(false, 4660);
    EXPECT_EQ(Text(32777), QStringLiteral("TID: None"));

    const CFmkStatusBar::DeviceInfo other{2137, "VZA-2137", "SDI"};
    bar.ShowDevice(&other);
    EXPECT_EQ(Ids(), (std::vector<unsigned>{0, 32775, 32774}));
    EXPECT_EQ(bar.GetMessageText(), QStringLiteral("Ready"));
    bar.ShowTid(true, 1); // no pane: nothing changes
    EXPECT_EQ(Ids(), (std::vector<unsigned>{0, 32775, 32774}));
    EXPECT_EQ(Text(32775), QStringLiteral("SDI"));
}

TEST_F(FmkStatusBarTest, NoDeviceShowsDashesAndLongTextsAreCut)
{
    // A null device is allowed and puts a dash in both the interface and the device pane.
    bar.ShowDevice(nullptr);
    EXPECT_EQ(Text(32775), QStringLiteral("-"));
    EXPECT_EQ(Text(32774), QStringLiteral("-"));
    const CFmkStatusBar::DeviceInfo longNames{2160, std::string(100, 'x'), "IP"};
    bar.ShowDevice(&longNames);
    // The 100 characters of the name are cut to 63.
    EXPECT_EQ(Text(32774).size(), 63);
}

} // namespace
