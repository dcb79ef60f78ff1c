// The merge dialog with real files; the file dialog and the message boxes
// are replaced.
#include "MergeFileDlg.h"
#include "controls/ProgramResources.h"
#include "controls/ProgressCtrlX.h"
#include "support/FakeServices.h"
#include "support/QtTestApp.h"
#include "support/TestTime.h"
#include "common/Files.h"
#include "common/PlantedLinks.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using namespace testsupport;

// Runs the merge dialog on files in a fresh temporary folder and checks what it lists, says and
// writes. A test queues selections in services.answers, sends commands through RouteCommand, then
// reads services.boxes, the list and the merged bytes. An answer must be queued before IDC_SELECT
// is routed, since an empty queue counts as Cancel. The clock stands still at Noon(), so the names
// of merged files are known beforehand. Tests that need a full disk, a stalled copy or known
// progress steps change the copy settings from At() before they build the dialog.
class MergeDialogTest : public testsupport::QtTest {
protected:
    MergeDialogTest() { InstallProgramResources(); }

    // Joins dir and relative without a separator, since dir already ends in a slash. Missing
    // parent folders are created and an existing file is overwritten. The returned path is in the
    // form the dialog is expected to list.
    QString Make(const QString& relative, const std::string& bytes)
    {
        const std::string path = dir + relative.toStdString();
        fs::create_directories(fs::path(path).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the bytes are on disk before the path is returned. Binary mode keeps them unchanged.
        std::ofstream(path, std::ios::binary) << bytes;
        return QString::fromStdString(path);
    }
    // The moment behind the stamp 20250614_203000 in the expected names. mktime reads the fields
    // as local time and may adjust them, so it works on a copy.
    static std::time_t Noon()
    {
        std::tm t = MergePressTime();
        return std::mktime(&t);
    }
    // Only the clock is replaced here. A test that also replaces parts of the copy changes the
    // returned value first and then hands it to the dialog.
    CMergeFileDlg::Collaborators At()
    {
        return {[] { return Noon(); }, {}};
    }
    // Gives bare file names, not paths, and does not look into subfolders. The order of a
    // directory iterator is unspecified, so callers test only the count or emptiness.
    std::vector<std::string> Merged(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().starts_with("mergedFile_"))
                names.push_back(e.path().filename().string());
        return names;
    }

    std::string dir = testsupport::MakeTempDir().toStdString() + "/";
    FakeServices services;
};

// The files are chosen as b, A, c but must be joined as A, b, c, which gives "aaBBcc". The third
// file lies in another folder, x, to show that the target folder is that of the first file in the
// list.
TEST_F(MergeDialogTest, MergesInAlphabeticalOrderIntoTheFolderOfTheFirst)
{
    const QString b = Make("rec/b.ts", "BB");
    const QString a = Make("rec/A.ts", "aa");
    const QString c = Make("x/c.ts", "cc");
    CMergeFileDlg dlg(nullptr, At());
    dlg.InitDialog();
    services.answers.push_back({b, a, c});
    dlg.RouteCommand(CMergeFileDlg::IDC_SELECT);
    // A fatal check, because the lines below index the first request. The same guard stands before
    // the message boxes are indexed.
    ASSERT_EQ(services.requests.size(), 1u);
    EXPECT_TRUE(services.requests[0].multiSelect);
    EXPECT_EQ(services.requests[0].title, "Select files to merge");
    EXPECT_EQ(dlg.ListGetCount(CMergeFileDlg::IDC_FILE_LIST), 3);
    EXPECT_EQ(dlg.ListGetText(CMergeFileDlg::IDC_FILE_LIST, 0), a);
    EXPECT_TRUE(services.boxes.empty());

    dlg.RouteCommand(CMergeFileDlg::IDC_MERGE);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, "Merge file is created in the same folder.");
    EXPECT_EQ(services.boxes[0].caption, "finished");
    EXPECT_EQ(dlg.LastMergedFile(), dir + "rec/mergedFile_20250614_203000.ts");
    EXPECT_EQ(testsupport::ReadFile(dlg.LastMergedFile()), "aaBBcc");
    // A successful merge empties the list, so the second merge below needs its own selection.
    EXPECT_EQ(dlg.ListGetCount(CMergeFileDlg::IDC_FILE_LIST), 0);
    EXPECT_EQ(dlg.GetDlgItemText(CMergeFileDlg::IDC_PROGRESS_TEXT), "03/03 100.0%");
    EXPECT_EQ(dlg.Item<CProgressCtrlX>(CMergeFileDlg::IDC_PROGRESS)->GetPos(), 100);

    // A second merge in the same second keeps the first.
    services.answers.push_back({a, b});
    dlg.RouteCommand(CMergeFileDlg::IDC_SELECT);
    dlg.RouteCommand(CMergeFileDlg::IDC_MERGE);
    // The number goes between the time stamp and the extension. The first file is read again to
    // prove that it was not overwritten.
    EXPECT_EQ(dlg.LastMergedFile(), dir + "rec/mergedFile_20250614_203000_2.ts");
    EXPECT_EQ(testsupport::ReadFile(dir + "rec/mergedFile_20250614_203000.ts"), "aaBBcc");
}

// Walks through the limits in one dialog: fewer than two files, more than five, mixed extensions
// and Reset. services.boxes is never cleared here, so each expected count includes the earlier
// messages.
TEST_F(MergeDialogTest, SelectionRulesAndMessages)
{
    std::vector<QString> f;
    for (const char* n : {"1.ts", "2.ts", "3.ts", "4.ts", "5.ts", "6.ts"})
        f.push_back(Make(n, "x"));
    const QString iq = Make("7.IQ", "y");
    CMergeFileDlg dlg(nullptr, At());
    dlg.InitDialog();

    dlg.RouteCommand(CMergeFileDlg::IDC_MERGE);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, "No Merge possible. You should select at least two files");
    EXPECT_EQ(services.boxes[0].caption, "error");
    // The type also has room for flags other than the icon, so only the icon bits are compared.
    EXPECT_EQ(services.boxes[0].type & ui::MB_ICONMASK, unsigned(ui::MB_ICONERROR));

    // Two selections of three make six, one over the limit. Neither is refused for its own size,
    // and the refusal also drops the three files chosen first, leaving an empty list.
    services.answers.push_back({f[0], f[1], f[2]});
    services.answers.push_back({f[3], f[4], f[5]});
    dlg.RouteCommand(CMergeFileDlg::IDC_SELECT);
    dlg.RouteCommand(CMergeFileDlg::IDC_SELECT);
    EXPECT_EQ(dlg.ListGetCount(CMergeFileDlg::IDC_FILE_LIST), 0);
    ASSERT_EQ(services.boxes.size(), 2u);
    EXPECT_EQ(services.boxes[1].text, "Maximum 5 files can be merged together. Retry selection");

    // Cancel of the file dialog changes nothing.
    dlg.RouteCommand(CMergeFileDlg::IDC_SELECT);
    // No answer is queued for this selection, which is what stands for Cancel.
    EXPECT_EQ(services.boxes.size(), 2u);

    services.answers.push_back({f[0], iq});
    dlg.RouteCommand(CMergeFileDlg::IDC_SELECT);
    ASSERT_EQ(services.boxes.size(), 3u);
    EXPECT_TRUE(services.boxes[2].text.startsWith("Warning: All file extensions are not identical."));
    // The warning does not stop the selection from setting the extension. It is that of 1.ts,
    // which comes first both as chosen and as sorted.
    EXPECT_EQ(dlg.RememberedExtension(), ".ts");

    // Reset clears the files but keeps the remembered extension.
    dlg.RouteCommand(CMergeFileDlg::IDC_RESET);
    EXPECT_EQ(dlg.ListGetCount(CMergeFileDlg::IDC_FILE_LIST), 0);
    EXPECT_EQ(dlg.RememberedExtension(), ".ts");
}

TEST_F(MergeDialogTest, TheListSortsWithoutRegardToCaseAndNotifiesOnlyTheOperatorsSelection)
{
    // The folders b and B differ only in case. In plain byte order B/Alpha would come before
    // a/Mid; without regard to case the order is a/Mid, B/Alpha, b/zeta.
    const QString lower = Make("b/zeta.ts", "z");
    const QString upper = Make("B/Alpha.ts", "a");
    const QString mid = Make("a/Mid.ts", "m");
    CMergeFileDlg dlg(nullptr, At());
    dlg.InitDialog();
    // The click further down needs a window that is laid out and on screen, so the test waits for
    // it here.
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    int notified = 0;
    dlg.OnSelChange(CMergeFileDlg::IDC_FILE_LIST, [&] { ++notified; });
    services.answers.push_back({lower, upper, mid});
    dlg.RouteCommand(CMergeFileDlg::IDC_SELECT);
    ASSERT_EQ(dlg.ListGetCount(CMergeFileDlg::IDC_FILE_LIST), 3);
    // "a/Mid", "B/Alpha", "b/zeta": the folder's letter case counts for nothing.
    EXPECT_EQ(dlg.ListGetText(CMergeFileDlg::IDC_FILE_LIST, 0), mid);
    EXPECT_EQ(dlg.ListGetText(CMergeFileDlg::IDC_FILE_LIST, 1), upper);
    EXPECT_EQ(dlg.ListGetText(CMergeFileDlg::IDC_FILE_LIST, 2), lower);
    EXPECT_EQ(notified, 0);
    // A line the dialog adds goes to its place too.
    const QString added = QString::fromStdString(dir + "A/x.ts");
    // Without case, a/x.ts falls between a/mid.ts and b/alpha.ts, hence index 1. Only the text is
    // added; no such file exists.
    EXPECT_EQ(dlg.ListAddString(CMergeFileDlg::IDC_FILE_LIST, added), 1);
    EXPECT_EQ(dlg.ListGetText(CMergeFileDlg::IDC_FILE_LIST, 1), added);
    EXPECT_EQ(notified, 0);
    // Takes the extra line out again, so that index 2 is the last of the three chosen files for
    // the click below.
    dlg.ListDeleteString(CMergeFileDlg::IDC_FILE_LIST, 1);

    auto* list = dlg.Item<QListWidget>(CMergeFileDlg::IDC_FILE_LIST);
    ASSERT_NE(list, nullptr);
    // The rectangle is in the coordinates of the viewport, so the click must go to the viewport
    // and not to the list itself.
    const QRect row = list->visualItemRect(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(dlg.ListGetCurSel(CMergeFileDlg::IDC_FILE_LIST), 2);
}

TEST_F(MergeDialogTest, FailuresAreReportedAndLeaveNoFile)
{
    const QString a = Make("a.ts", "aaaa");
    const QString empty = Make("b.ts", "");
    const QString c = Make("c.ts", "cccc");
    auto co = At();
    // Bytes the pretended disk still takes. The write function holds it by reference, so the test
    // can change it after the dialog has been built.
    std::size_t room = 6;
    // Writes no more than room allows and returns the shorter count, which is how fwrite reports a
    // failure. With 6 left, a.ts takes 4 and c.ts gets only 2 of its 4.
    co.copy.write = [&room](const char* d, std::size_t n, std::FILE* out) {
        const std::size_t k = std::min(n, room);
        room -= k;
        return std::fwrite(d, 1, k, out);
    };
    CMergeFileDlg dlg(nullptr, co);
    dlg.InitDialog();
    services.answers.push_back({a, empty, c});
    dlg.RouteCommand(CMergeFileDlg::IDC_SELECT);
    dlg.RouteCommand(CMergeFileDlg::IDC_MERGE);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, "One of selected file is empty");
    EXPECT_EQ(services.boxes[0].caption, "error");
    // A failed merge keeps the selection, so the test must reset the list before it chooses other
    // files.
    EXPECT_EQ(dlg.ListGetCount(CMergeFileDlg::IDC_FILE_LIST), 3);

    dlg.RouteCommand(CMergeFileDlg::IDC_RESET);
    services.answers.push_back({a, c});
    dlg.RouteCommand(CMergeFileDlg::IDC_SELECT);
    dlg.RouteCommand(CMergeFileDlg::IDC_MERGE); // the disk fills after 6 of 8 bytes
    ASSERT_EQ(services.boxes.size(), 2u);
    EXPECT_EQ(services.boxes[1].text, "Couldn't create merge file");
    // The part already written must be gone too, not only the message shown.
    EXPECT_TRUE(Merged(dir).empty());
    EXPECT_EQ(dlg.ListGetCount(CMergeFileDlg::IDC_FILE_LIST), 2);

    // A FIFO among the files is refused at once: the window is not held
    // waiting for a writer and can be closed.
    room = 1000;
    // With room for 1000 bytes again, the refusal below cannot come from the full disk.
    const QString fifo = QString::fromStdString(dir + "d.ts");
    ASSERT_EQ(::mkfifo(fifo.toStdString().c_str(), 0600), 0);
    dlg.RouteCommand(CMergeFileDlg::IDC_RESET);
    services.answers.push_back({a, fifo});
    dlg.RouteCommand(CMergeFileDlg::IDC_SELECT);
    dlg.RouteCommand(CMergeFileDlg::IDC_MERGE);
    ASSERT_EQ(services.boxes.size(), 3u);
    EXPECT_EQ(services.boxes[2].text, "Couldn't open original file");
    EXPECT_TRUE(Merged(dir).empty());
    dlg.RouteCommand(CMergeFileDlg::IDC_CLOSE);
    EXPECT_EQ(dlg.result(), ui::IDOK);
}

// Files chosen through a folder link that another member of a shared
// folder planted are read, but the merged file is not written where the
// link leads; through the folder owner's link it is.
TEST_F(MergeDialogTest, TheMergedFileFollowsNoFolderLinkOfAnotherUser)
{
    // Giving a link to another user needs privileges, so the test is skipped without them rather
    // than failed.
    if (!CanPlantForOthers())
        GTEST_SKIP() << "links of other users need root";
    const std::string team = dir + "team";
    ASSERT_TRUE(MakeGroupFolder(team));
    // The real files lie outside the team folder and are reached through team/sub, so a merged
    // file that followed the link would turn up in elsewhere.
    Make("elsewhere/a.ts", "aaaa");
    Make("elsewhere/b.ts", "bbbb");
    struct Case {
        uid_t owner; // of the link
        // The text {team} stands for the folder's path, which is known only at run time and is put
        // in below.
        const char* said;
    };
    const Case cases[] = {
        {kNobodyUid, "Couldn't create merge file: the link {team}/sub belongs to user nobody (uid 65534), who neither "
                     "runs the program nor owns the folder it is in"},
        {kFolderOwnerUid, "Merge file is created in the same folder."},
    };
    // The refused owner comes first: merged files are not removed between rounds, so elsewhere
    // must hold none after the first round and one after the second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        ASSERT_TRUE(PlantLink(dir + "elsewhere", team + "/sub", c.owner));
        services.boxes.clear();
        CMergeFileDlg dlg(nullptr, At());
        dlg.InitDialog();
        services.answers.push_back(
            {QString::fromStdString(team + "/sub/a.ts"), QString::fromStdString(team + "/sub/b.ts")});
        dlg.RouteCommand(CMergeFileDlg::IDC_SELECT);
        dlg.RouteCommand(CMergeFileDlg::IDC_MERGE);
        std::string said = c.said;
        if (const auto at = said.find("{team}"); at != std::string::npos)
            said.replace(at, 6, team);
        ASSERT_EQ(services.boxes.size(), 1u);
        EXPECT_EQ(services.boxes[0].text.toStdString(), said);
        EXPECT_EQ(Merged(dir + "elsewhere").size(), c.owner == kNobodyUid ? 0u : 1u);
        // Removes the link and not the folder it leads to, so the next round can plant its own
        // under the same name.
        fs::remove(team + "/sub");
    }
}

TEST_F(MergeDialogTest, TheWindowStaysAliveDuringTheCopyAndCannotBeClosed)
{
    const QString a = Make("a.ts", std::string(4096, 'a'));
    const QString b = Make("b.ts", std::string(4096, 'b'));
    auto co = At();
    co.copy.pieceBytes = 1024;
    // Set by the timer and awaited by the write function. If the copy ran on the window's own
    // thread, the timer could never fire and the merge would not end.
    std::atomic<bool> release{false};
    co.copy.write = [&release](const char* d, std::size_t n, std::FILE* out) {
        while (!release.load())
            std::this_thread::yield();
        return std::fwrite(d, 1, n, out);
    };
    CMergeFileDlg dlg(nullptr, co);
    dlg.show();
    services.answers.push_back({a, b});
    dlg.RouteCommand(CMergeFileDlg::IDC_SELECT);
    int ticks = 0;
    bool closeRefused = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        // By the third tick the event loop has proved that it runs, while the copy is still held
        // at its first write. This is the moment to try to close the window, and release must then
        // be set or the merge waits forever.
        if (ticks == 3) {
            EXPECT_TRUE(dlg.IsMerging());
            EXPECT_FALSE(dlg.IsWindowEnabled(CMergeFileDlg::IDC_CLOSE));
            dlg.RouteCommand(ui::IDCANCEL);
            closeRefused = dlg.isVisible();
            release = true;
        }
    });
    // Must start before the merge is routed, because RouteCommand returns only when the merge is
    // over.
    timer.start(1);
    dlg.RouteCommand(CMergeFileDlg::IDC_MERGE);
    EXPECT_GE(ticks, 3); // the event loop ran while the copy went on
    EXPECT_TRUE(closeRefused);
    EXPECT_FALSE(dlg.IsMerging());
    EXPECT_TRUE(dlg.IsWindowEnabled(CMergeFileDlg::IDC_CLOSE));
    EXPECT_EQ(testsupport::ReadFile(dlg.LastMergedFile()), std::string(4096, 'a') + std::string(4096, 'b'));
}

// With pieces of 1024 bytes the first file takes four steps of 25 percent and the second two of
// 50. The bar returns to 0 between them, which gives seven changes in all.
TEST_F(MergeDialogTest, TheProgressMovesThroughEachFileWhileTheCopyRuns)
{
    const QString a = Make("a.ts", std::string(4096, 'a'));
    const QString b = Make("b.ts", std::string(2048, 'b'));
    auto co = At();
    co.copy.pieceBytes = 1024;
    CMergeFileDlg dlg(nullptr, co);
    dlg.show();
    services.answers.push_back({a, b});
    dlg.RouteCommand(CMergeFileDlg::IDC_SELECT);
    std::vector<std::pair<int, QString>> shown; // bar and text, as the window showed them
    auto* bar = dlg.Item<CProgressCtrlX>(CMergeFileDlg::IDC_PROGRESS);
    ASSERT_NE(bar, nullptr);
    // Connected before the merge starts so that no change is missed. valueChanged is sent only
    // when the value differs from the last one.
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        shown.emplace_back(value, dlg.GetDlgItemText(CMergeFileDlg::IDC_PROGRESS_TEXT));
    });
    dlg.RouteCommand(CMergeFileDlg::IDC_MERGE);
    ASSERT_EQ(services.boxes.size(), 1u);
    std::vector<int> values;
    for (const auto& s : shown)
        values.push_back(s.first);
    // Each value change shows the text of the step before it.
    EXPECT_EQ(values, (std::vector<int>{25, 50, 75, 100, 0, 50, 100})) << values.size();
    // Entry 4 is the return to 0 for the second file, when the text still shows the end of the
    // first. The size check keeps the index in range if the expectation above has failed.
    if (shown.size() == 7) {
        EXPECT_EQ(shown[4].second, QStringLiteral("01/02 100.0%"));
    }
    EXPECT_EQ(dlg.GetDlgItemText(CMergeFileDlg::IDC_PROGRESS_TEXT), QStringLiteral("02/02 100.0%"));
    EXPECT_EQ(bar->GetPos(), 100);
}

TEST_F(MergeDialogTest, CloseAndEscapeEndTheDialog)
{
    for (int id : {int(CMergeFileDlg::IDC_CLOSE), int(ui::IDCANCEL)}) {
        CMergeFileDlg dlg(nullptr, At());
        // Queued before DoModal and run once its event loop turns, since DoModal does not return
        // until the dialog ends.
        QTimer::singleShot(0, &dlg, [&dlg, id] { dlg.RouteCommand(id); });
        EXPECT_EQ(dlg.DoModal(), id == ui::IDCANCEL ? ui::IDCANCEL : ui::IDOK);
    }
}

// The percent is padded to five characters, as in "  0.0", " 45.2" and "100.0", so the text keeps
// the same length while the numbers grow.
TEST(MergeProgressText, FileNumbersAndARightAlignedPercent)
{
    EXPECT_EQ(CMergeFileDlg::ProgressText(2, 3, 45.2), "02/03  45.2%");
    EXPECT_EQ(CMergeFileDlg::ProgressText(1, 2, 0.0), "01/02   0.0%");
    EXPECT_EQ(CMergeFileDlg::ProgressText(1, 2, 100.0), "01/02 100.0%");
}

} // namespace
