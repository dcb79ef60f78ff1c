// The adapter information window: refreshes only while shown, keeps the
// operator's place across rebuilds, hides on Close.
#include "AdapterInfoDlg.h"
#include "InfoTreeCtrl.h"
#include "controls/ProgramResources.h"
#include "support/FakeServices.h"
#include "support/QtTestApp.h"
#include "ui/BitmapTable.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace {

using namespace testsupport;

// Supplies the dialog with a small tree builder and counts how it is called. A full call raises
// fullBuilds and builds the tree from nothing; any other call raises updates and changes one text.
// The tests compare these counts with what the tree shows, which tells a rebuild from an update
// and both from no call at all.
class AdapterInfoDialogTest : public testsupport::QtTest {
protected:
    AdapterInfoDialogTest() { InstallProgramResources(); }

    // The returned callback captures the fixture, which outlives the dialogs because these are
    // locals of the test bodies.
    CAdapterInfoDlg::Collaborators Builder()
    {
        return {[this](InfoTreeModel& tree, bool full) {
            (full ? fullBuilds : updates)++;
            if (full) {
                // A full build inserts its lines anew, so the tree has to be emptied first or the
                // second build would double them.
                tree.Clear();
                // InsertLast returns the id of the new line, which serves as the parent for the
                // lines below it. The short key, such as "status", is what IdOf finds the line by
                // later.
                const int root = tree.InsertLast(InfoTreeModel::kNoItem, "root", "VZA-2162 (#1)");
                tree.Expand(root);
                const int port = tree.InsertLast(root, "port", "Port 1");
                tree.Expand(port);
                tree.InsertLast(port, "status", "Input status: no lock");
                tree.InsertLast(root, "fw", "Firmware: 4");
            } else {
                // The counter has already been raised at this point, so the first update writes
                // "locked 1".
                tree.SetText(tree.IdOf("status"), "Input status: locked " + std::to_string(updates));
            }
        }};
    }

    int fullBuilds = 0;
    int updates = 0;
    FakeServices services;
};

TEST_F(AdapterInfoDialogTest, HiddenWindowBuildsNothing)
{
    CAdapterInfoDlg dlg(nullptr, Builder());
    dlg.InitDialog();
    dlg.RefreshInfo(false);
    dlg.RefreshInfo(true);
    // Neither kind of refresh may reach the builder while the window is hidden, so the sum of both
    // counts has to stay 0.
    EXPECT_EQ(fullBuilds + updates, 0);
    EXPECT_EQ(dlg.Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(dlg.Tree()->GetTextColor(), 0x800000u);
    // The picture beside the tree comes from the program's bitmaps.
    auto* picture = dlg.Item<QLabel>(CAdapterInfoDlg::IDC_BITMAP);
    ASSERT_NE(picture, nullptr);
    const QImage bitmap = ui::LoadBitmap(IDB_ADAPTER_INFO);
    // Without this check a missing bitmap could match an equally empty picture.
    ASSERT_FALSE(bitmap.isNull());
    EXPECT_EQ(picture->pixmap().toImage().convertToFormat(bitmap.format()), bitmap);
}

TEST_F(AdapterInfoDialogTest, ShowBuildsTheTreeAndTimerRefreshesUpdateIt)
{
    CAdapterInfoDlg dlg(nullptr, Builder());
    dlg.InitDialog();
    dlg.ShowInfo();
    EXPECT_EQ(fullBuilds, 1);
    InfoTreeCtrl* tree = dlg.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "VZA-2162 (#1)");
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->child(0)->text(0), "Input status: no lock");

    // The operator closes the port line and selects the firmware line.
    root->child(0)->setExpanded(false);
    // The firmware line is chosen because the update does not touch it: selection and closed
    // branch must survive a change made elsewhere in the tree.
    tree->setCurrentItem(root->child(1));
    dlg.RefreshInfo(false);
    EXPECT_EQ(updates, 1);
    // The item is fetched again so that the checks do not lean on a pointer from before the
    // refresh.
    root = tree->topLevelItem(0);
    EXPECT_EQ(root->child(0)->child(0)->text(0), "Input status: locked 1");
    EXPECT_FALSE(root->child(0)->isExpanded());
    EXPECT_EQ(tree->currentItem(), root->child(1));
}

TEST_F(AdapterInfoDialogTest, AFullRebuildKeepsTheOperatorsPlaceAndTheTextIsDarkBlue)
{
    int builds = 0;
    CAdapterInfoDlg dlg(nullptr, {[&builds](InfoTreeModel& tree, bool) {
                            ++builds;
                            tree.Clear();
                            const int root = tree.InsertLast(InfoTreeModel::kNoItem, "root", "VZA-2162 (#1)");
                            tree.Expand(root);
                            // With one open detail under each line the tree has 1 + 40 + 40 = 81
                            // rows, enough to need scrolling.
                            for (int i = 0; i < 40; ++i) {
                                const int line =
                                    tree.InsertLast(root, "line" + std::to_string(i),
                                                    "Figure " + std::to_string(i) + ": " + std::to_string(builds));
                                tree.InsertLast(line, "detail" + std::to_string(i), "detail");
                                tree.Expand(line);
                            }
                        }});
    dlg.InitDialog();
    dlg.ShowInfo();
    InfoTreeCtrl* tree = dlg.Tree();
    EXPECT_EQ(ui::ToColorRef(tree->palette().color(QPalette::Text)), 0x800000u);
    // The pending layout events have to run first, since the scroll bar gets its range from them.
    QCoreApplication::processEvents();
    QScrollBar* bar = tree->verticalScrollBar();
    // With too small a range, half of the maximum could be the top itself, and the scroll check at
    // the end would pass without proving anything.
    ASSERT_GT(bar->maximum(), 10);
    // The operator closes line 3, selects line 30 and scrolls halfway down.
    QTreeWidgetItem* root = tree->topLevelItem(0);
    root->child(3)->setExpanded(false);
    tree->setCurrentItem(root->child(30));
    bar->setValue(bar->maximum() / 2);
    // The position is read back from the bar, so the later comparison uses what the bar really
    // took.
    const int scrolled = bar->value();

    dlg.RefreshInfo(true);
    EXPECT_EQ(builds, 2);
    // The full build cleared the tree, so the earlier root pointer must not be used any more.
    root = tree->topLevelItem(0);
    EXPECT_EQ(root->child(30)->text(0), "Figure 30: 2"); // rebuilt, not the old lines
    EXPECT_FALSE(root->child(3)->isExpanded());
    EXPECT_TRUE(root->child(4)->isExpanded());
    EXPECT_EQ(tree->currentItem(), root->child(30));
    EXPECT_EQ(bar->value(), scrolled);
}

TEST_F(AdapterInfoDialogTest, CloseHidesAndInfoShowsAFreshTree)
{
    CAdapterInfoDlg dlg(nullptr, Builder());
    dlg.InitDialog();
    dlg.ShowInfo();
    dlg.Item<QPushButton>(ui::IDOK)->click();
    EXPECT_FALSE(dlg.isVisible());
    // Once closed, the window ignores refreshes again, just as before it was first shown.
    dlg.RefreshInfo(false);
    EXPECT_EQ(updates, 0);
    dlg.ShowInfo();
    EXPECT_TRUE(dlg.isVisible());
    // One full build for each ShowInfo: showing the window again does not reuse the tree from
    // before it was closed.
    EXPECT_EQ(fullBuilds, 2);
    dlg.RouteCommand(ui::IDCANCEL);
    EXPECT_FALSE(dlg.isVisible());
}

} // namespace
