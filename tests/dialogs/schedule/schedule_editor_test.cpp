// The schedule editor through its controls, with the profile in memory, a
// set clock and replaced message boxes and file dialogs.
#include "EditScheduleDlg.h"
#include "controls/MyListCtrl.h"
#include "controls/ProgramResources.h"

#include "window_logic/ScheduleStore.h"
#include "common/FakeClock.h"
#include "common/Files.h"
#include "common/TempDir.h"
#include "engine/profile/ProfileSection.h"
#include "support/QtTestApp.h"
#include "ui/Services.h"
#include "ui/SpinButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

namespace {

using namespace testsupport;

struct Box {
    QString text, caption;
    unsigned type;
};

// Records every message box and file request and answers them from two queues, first in, first
// out. With no answer queued a message box returns OK, and with no file queued a file dialog
// returns nothing, as if cancelled. Tests queue their answers before the click that needs them.
class FakeServices : public ui::Services {
public:
    int MessageBox(QWidget*, const QString& text, const QString& caption, unsigned type) override
    {
        boxes.push_back({text, caption, type});
        if (answers.empty())
            return ui::IDOK;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    QStringList FileDialog(const ui::FileDialogRequest& request) override
    {
        requests.push_back(request);
        if (files.empty())
            return {};
        QString f = files.front();
        files.pop_front();
        // An empty name in the queue stands for Cancel as well: it gives an empty list, not a list
        // holding an empty name.
        return f.isEmpty() ? QStringList{} : QStringList{f};
    }
    std::vector<Box> boxes;
    std::deque<int> answers;
    std::deque<QString> files;
    std::vector<ui::FileDialogRequest> requests;
};

// Gives each test a profile in memory, a clock it can set and scripted services, and offers short
// ways to work the editor's controls. The services are installed by pointer, so the destructor
// clears that pointer before the member goes away.
class ScheduleEditor : public testsupport::QtTest {
protected:
    ScheduleEditor()
    {
        InstallProgramResources();
        ui::SetServices(&services);
        // Many expected values rest on this time: the editor opens with 10:16:00, and a one-shot
        // start at 10:15:41 is past while 10:15:42 is not.
        clock.SetLocal(10, 15, 42); // 2026-12-18
    }
    ~ScheduleEditor() override { ui::SetServices(nullptr); }

    // The default path has blanks and a tab around it, so every test that uses it also depends on
    // the trimming. The dialog computes its opening times from the clock, so a test that wants
    // another time sets it before this call.
    std::unique_ptr<CEditScheduleDlg> Open(const QString& recordFile = QStringLiteral("  /srv/rec/match \t"))
    {
        auto dlg = std::make_unique<CEditScheduleDlg>(nullptr, recordFile, CEditScheduleDlg::Collaborators{&clock});
        dlg->InitDialog();
        return dlg;
    }
    static void SetTimes(CEditScheduleDlg& d, QTime start, QTime stop)
    {
        d.Item<QDateTimeEdit>(IDC_SCHED_START_TIME)->setTime(start);
        d.Item<QDateTimeEdit>(IDC_SCHED_STOP_TIME)->setTime(stop);
    }
    // Toggles a check box and selects a radio button. It does nothing on a disabled button and
    // does not move the focus.
    static void Click(CEditScheduleDlg& d, int id) { d.Item<QAbstractButton>(id)->click(); }
    // The seven texts are the number, the mode, the day or days, the start, the stop, the path and
    // the file length. Row 0 is the top row, where the newest entry goes.
    static QStringList Row(CEditScheduleDlg& d, int row)
    {
        QStringList texts;
        for (int c = 0; c < 7; ++c)
            texts << d.Item<CMyListCtrl>(IDC_SCHED_LIST)->GetItemText(row, c);
        return texts;
    }
    static int Rows(CEditScheduleDlg& d) { return d.Item<CMyListCtrl>(IDC_SCHED_LIST)->GetItemCount(); }
    // Asks the profile and not the dialog, so it shows what has really been written; "" means that
    // no entry has this number.
    static std::string Stored(int n) { return ProfileSection::ReadScheduleEntry(n); }

    ScopedMemoryProfile profile;
    testsupport::FakeClock clock;
    FakeServices services;
};

TEST_F(ScheduleEditor, OpensWithTheNextMinuteAnHourLongAndTheTrimmedRecordFile)
{
    auto d = Open();
    // 10:15:42 is taken to the next full minute, 10:16:00, and the stop lies one hour after that.
    EXPECT_EQ(d->Item<QDateTimeEdit>(IDC_SCHED_START_TIME)->time(), QTime(10, 16, 0));
    EXPECT_EQ(d->Item<QDateTimeEdit>(IDC_SCHED_STOP_TIME)->time(), QTime(11, 16, 0));
    EXPECT_EQ(d->Item<QDateTimeEdit>(IDC_SCHED_DATE)->date(), QDate(2026, 12, 18));
    EXPECT_EQ(d->Item<QDateTimeEdit>(IDC_SCHED_FIRST_DATE)->date(), QDate(2026, 12, 18));
    EXPECT_EQ(d->GetDlgItemText(IDC_SCHED_EVERY_DAYS), "1");
    EXPECT_EQ(d->GetDlgItemText(IDC_SCHED_SECONDS), "60");
    // Only the fields that the chosen mode uses are enabled. The editor opens as one-shot with a
    // single file, so the date is enabled while the seconds, the weekdays and the day interval are
    // not.
    EXPECT_FALSE(d->IsWindowEnabled(IDC_SCHED_SECONDS));
    EXPECT_EQ(d->GetDlgItemText(IDC_SCHED_PATH), "/srv/rec/match");
    EXPECT_EQ(d->IsDlgButtonChecked(IDC_SCHED_ONCE), ui::BST_CHECKED);
    EXPECT_TRUE(d->IsWindowEnabled(IDC_SCHED_DATE));
    EXPECT_FALSE(d->IsWindowEnabled(IDC_SCHED_MON));
    EXPECT_FALSE(d->IsWindowEnabled(IDC_SCHED_EVERY_DAYS));
    EXPECT_FALSE(d->IsWindowVisible(IDC_SCHED_PLUS_ONE_DAY));
    EXPECT_EQ(Rows(*d), 0);
}

TEST_F(ScheduleEditor, PlusOneDayFollowsTheTimesOfDayAsTheListDoes)
{
    // Opened in the last hour of a day, the stop picker holds the next date;
    // the entry still ends the next day and the label says so.
    clock.SetLocal(23, 30, 5);
    // 23:30:05 gives a start of 23:31:00 and so a stop of 00:31:00 on the next date.
    auto d = Open();
    EXPECT_EQ(d->Item<QDateTimeEdit>(IDC_SCHED_STOP_TIME)->time(), QTime(0, 31, 0));
    EXPECT_TRUE(d->IsWindowVisible(IDC_SCHED_PLUS_ONE_DAY));
    Click(*d, IDC_SCHED_ADD);
    EXPECT_EQ(Row(*d, 0)[4], "00:31:00 (+1)");
    // setTime leaves the picker's date on the next day, so the label can only go away if it is
    // decided by the times of day: 09:00 is later than 08:00, hence the same day.
    SetTimes(*d, QTime(8, 0, 0), QTime(9, 0, 0));
    EXPECT_FALSE(d->IsWindowVisible(IDC_SCHED_PLUS_ONE_DAY));
}

TEST_F(ScheduleEditor, AddsEachModeWithItsRowAndStoredText)
{
    auto d = Open();
    // One-shot, today, 22:00 to 06:00 the next day, one file.
    SetTimes(*d, QTime(22, 0, 0), QTime(6, 0, 0));
    EXPECT_TRUE(d->IsWindowVisible(IDC_SCHED_PLUS_ONE_DAY));
    Click(*d, IDC_SCHED_ADD);
    // Weekly MON, WED, FRI, 08:00 to 08:00 (a whole day), files of 600 s.
    Click(*d, IDC_SCHED_WEEKLY);
    EXPECT_TRUE(d->IsWindowEnabled(IDC_SCHED_MON));
    EXPECT_FALSE(d->IsWindowEnabled(IDC_SCHED_DATE));
    for (int id : {IDC_SCHED_MON, IDC_SCHED_WED, IDC_SCHED_FRI})
        Click(*d, id);
    // Equal start and stop times mean a full day, stored as 86400 seconds, and not an entry of no
    // length.
    SetTimes(*d, QTime(8, 0, 0), QTime(8, 0, 0));
    Click(*d, IDC_SCHED_MULTIPLE_FILES);
    EXPECT_TRUE(d->IsWindowEnabled(IDC_SCHED_SECONDS));
    d->SetDlgItemText(IDC_SCHED_SECONDS, "600");
    Click(*d, IDC_SCHED_ADD);
    // Every 2 days from 2027-01-01, 06:00 to 06:30.
    Click(*d, IDC_SCHED_PERIODIC);
    EXPECT_TRUE(d->IsWindowEnabled(IDC_SCHED_EVERY_DAYS));
    // This second click clears the box again, so the third entry is stored with a file length of 0
    // although the field held 600 before.
    Click(*d, IDC_SCHED_MULTIPLE_FILES);
    d->SetDlgItemText(IDC_SCHED_EVERY_DAYS, "2");
    d->Item<QDateTimeEdit>(IDC_SCHED_FIRST_DATE)->setDate(QDate(2027, 1, 1));
    SetTimes(*d, QTime(6, 0, 0), QTime(6, 30, 0));
    d->SetDlgItemText(IDC_SCHED_PATH, "/srv/cap/morning");
    Click(*d, IDC_SCHED_ADD);

    EXPECT_TRUE(services.boxes.empty());
    // The fields are number, mode, start date, start time, duration in seconds, stop time, repeat
    // interval in seconds, seconds per file, path and a last 0. From 22:00 to 06:00 is 8 hours,
    // hence 28800.
    EXPECT_EQ(Stored(1), "1|1148|2026|12|18|22|0|0|28800|6|0|0|0|0|/srv/rec/match|0");
    // A weekly entry has a mask of days in place of the year and zeros for month and day. MON, WED
    // and FRI are 1 + 4 + 16 = 21.
    EXPECT_EQ(Stored(2), "2|1149|21|0|0|8|0|0|86400|8|0|0|0|600|/srv/rec/match|0");
    // Every 2 days is stored as 2 * 86400 = 172800 seconds, and the half hour from 06:00 to 06:30
    // as 1800.
    EXPECT_EQ(Stored(3), "3|1150|2027|1|1|6|0|0|1800|6|30|0|172800|0|/srv/cap/morning|0");
    EXPECT_EQ(ReadScheduleCounter(), 3); // written at once, not only at Close
    ASSERT_EQ(Rows(*d), 3);
    // The newest entry stands on top, so row 0 shows number 3 and row 2 shows number 1.
    EXPECT_EQ(Row(*d, 0),
              (QStringList{"3", "Every", "2 day(s) from 2027/01/01", "06:00:00", "06:30:00", "/srv/cap/morning", ""}));
    EXPECT_EQ(Row(*d, 1), (QStringList{"2", "Day of the Week", "MON,WED,FRI", "08:00:00", "08:00:00 (+1)",
                                       "/srv/rec/match", "600 sec / file"}));
    EXPECT_EQ(Row(*d, 2),
              (QStringList{"1", "One-Shot", "2026/12/18", "22:00:00", "06:00:00 (+1)", "/srv/rec/match", ""}));

    // Reopening lists the same rows from the profile.
    auto again = Open();
    // The order has to match too: a list filled from the profile also starts with the highest
    // number here.
    ASSERT_EQ(Rows(*again), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(Row(*again, r), Row(*d, r));
}

// A click into a field of a picker selects that field, so that the digits
// typed next replace it, as the operator expects of the platform's pickers.
TEST_F(ScheduleEditor, OneClickIntoAFieldOfAPickerThenTypingReplacesThatField)
{
    struct Case {
        int id;
        int clickBefore; // the click lands just before this character of the text
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {IDC_SCHED_START_TIME, 4, "38", "10:38:00"}, // minutes, between their digits
        {IDC_SCHED_START_TIME, 0, "07", "07:16:00"}, // hours
        {IDC_SCHED_STOP_TIME, 7, "45", "11:16:45"},  // seconds
        {IDC_SCHED_DATE, 9, "21", "2026/12/21"},     // day
        {IDC_SCHED_DATE, 5, "03", "2026/03/18"},     // month
    };
    for (const Case& c : cases) {
        // Each case gets a new dialog and so starts from 10:16:00, 11:16:00 and 2026/12/18; only
        // the field clicked may differ afterwards.
        auto d = Open();
        d->show();
        // The positions searched below depend on the width and layout of the line, which are
        // settled once the window is shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        auto* picker = d->Item<QDateTimeEdit>(c.id);
        SCOPED_TRACE(picker->text().toStdString() + " typed " + c.typed);
        // The picker keeps its text in an inner line edit. The mouse event has to go there, as a
        // real click would.
        auto* line = picker->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        // The point of the line at which the caret goes before that character.
        QPoint at;
        // Tries each x at half the height until the caret would land before the wanted character.
        // A point is null only at (0, 0), and a hit at x = 0 has a y above 0, so the first hit
        // ends the loop.
        for (int x = 0; x < line->width() && at.isNull(); ++x)
            if (line->cursorPositionAt(QPoint(x, line->height() / 2)) == c.clickBefore)
                at = QPoint(x, line->height() / 2);
        ASSERT_FALSE(at.isNull());
        QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, at);
        // The keys go to whatever has the focus, so the case also fails if the click did not bring
        // the focus to the picker.
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        EXPECT_EQ(picker->text().toStdString(), c.shown);
    }
    // What was typed is what Add stores.
    auto d = Open();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    auto* line = d->Item<QDateTimeEdit>(IDC_SCHED_START_TIME)->findChild<QLineEdit*>();
    // Four pixels from the right edge the click falls into the last field, the seconds.
    QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, QPoint(line->width() - 4, line->height() / 2));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("30"));
    Click(*d, IDC_SCHED_ADD);
    // The start moved to 10:16:30 and the stop stayed at 11:16:00, so the duration is 3600 - 30 =
    // 3570 seconds.
    EXPECT_EQ(Stored(1), "1|1148|2026|12|18|10|16|30|3570|11|16|0|0|0|/srv/rec/match|0");
}

TEST_F(ScheduleEditor, RefusalsLeaveTheProfileAsItWas)
{
    auto d = Open();
    // A one-shot start a minute ago; one exactly now is accepted.
    SetTimes(*d, QTime(10, 14, 42), QTime(11, 0, 0));
    Click(*d, IDC_SCHED_ADD);
    // ASSERT and not EXPECT, because the lines below index into the list of boxes.
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, "Start Time is old. No Schedule added!");
    EXPECT_EQ(services.boxes[0].caption, "Error");
    EXPECT_EQ(services.boxes[0].type & ui::MB_ICONMASK, ui::MB_ICONERROR);
    // A week without a day.
    Click(*d, IDC_SCHED_WEEKLY);
    Click(*d, IDC_SCHED_ADD);
    ASSERT_EQ(services.boxes.size(), 2u);
    // For this refusal the caption carries the message, so the test looks there and not at the
    // text.
    EXPECT_EQ(services.boxes[1].caption, "Please, select a day");
    // A path holding the separator would shift every later field.
    Click(*d, IDC_SCHED_MON);
    d->SetDlgItemText(IDC_SCHED_PATH, "/srv/a|b");
    Click(*d, IDC_SCHED_ADD);
    ASSERT_EQ(services.boxes.size(), 3u);
    EXPECT_EQ(services.boxes[2].caption, "Error");
    // None of the three refusals may have used up a number, so number 1 is still free.
    EXPECT_EQ(Stored(1), "");
    EXPECT_EQ(Rows(*d), 0);
    EXPECT_EQ(d->ScheduleCount(), 0);

    Click(*d, IDC_SCHED_ONCE);
    d->SetDlgItemText(IDC_SCHED_PATH, "/srv/a");
    // The start equals the clock to the second. Only an earlier start counts as old, so this one
    // is stored.
    SetTimes(*d, QTime(10, 15, 42), QTime(11, 0, 0));
    Click(*d, IDC_SCHED_ADD);
    EXPECT_EQ(services.boxes.size(), 3u);
    EXPECT_NE(Stored(1), "");

    // Close after refusals and one add ends without a question.
    Click(*d, IDC_SCHED_CLOSE);
    // The add counts as a change, and after a change Close asks nothing. Without one it does, as
    // CloseWithoutChangesAsksAndEscapeEndsWithCancel shows.
    EXPECT_EQ(services.boxes.size(), 3u);
    EXPECT_EQ(d->result(), ui::IDOK);
}

// The count is the number of entries stored, whoever stored or removed them
// (a list load, the scheduler, a manager's SET): the limit holds by it, and
// the counter is brought up to date.
TEST_F(ScheduleEditor, TheCountAndTheLimitAreTheEntriesStored)
{
    WriteScheduleCounter(100); // drifted: no entry is stored
    auto d = Open();
    EXPECT_EQ(d->ScheduleCount(), 0);
    // Opening alone corrects the counter from 100 to 0, before anything is added.
    EXPECT_EQ(ReadScheduleCounter(), 0);
    Click(*d, IDC_SCHED_PERIODIC);
    Click(*d, IDC_SCHED_ADD);
    // The text after << is evaluated only when the check fails, so boxes[0] is not touched while
    // the list is empty.
    EXPECT_TRUE(services.boxes.empty()) << services.boxes[0].text.toStdString();
    EXPECT_NE(Stored(1), "");
    EXPECT_EQ(d->ScheduleCount(), 1);
    EXPECT_EQ(ReadScheduleCounter(), 1);

    // Every value in use while the counter says 5: refused, no row added.
    for (int n = 1; n <= 100; ++n)
        ProfileSection::WriteScheduleEntry(n, std::to_string(n) + "|1149|1|0|0|1|0|0|60|1|1|0|0|0|/x|0");
    // A limit held by the counter would let Add through here, since 5 is far below 100. The
    // refusal shows that the stored entries are counted.
    WriteScheduleCounter(5);
    auto full = Open();
    EXPECT_EQ(full->ScheduleCount(), 100);
    // Taken as the base for the later comparisons: unchanged after the refusal, one more after the
    // add that succeeds.
    const int rows = Rows(*full);
    Click(*full, IDC_SCHED_PERIODIC);
    Click(*full, IDC_SCHED_ADD);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, "A maximum of 100 schedules is supported");
    EXPECT_EQ(services.boxes[0].caption, "Info");
    EXPECT_EQ(Rows(*full), rows);

    // A manager removes one while the editor is open: Add takes its number.
    ProfileSection::DeleteScheduleEntry(42);
    Click(*full, IDC_SCHED_ADD);
    EXPECT_EQ(services.boxes.size(), 1u);
    // The editor does not drop the row of an entry removed from outside, so the list grows by one
    // while the stored count is back at 100.
    EXPECT_EQ(Rows(*full), rows + 1);
    // The entry deleted under this number had mode 1149, so 1150 proves that the new periodic one
    // took its place.
    EXPECT_TRUE(Stored(42).starts_with("42|1150|"));
    EXPECT_EQ(full->ScheduleCount(), 100);
    EXPECT_EQ(ReadScheduleCounter(), 100);
}

TEST_F(ScheduleEditor, NumbersAreClampedWhenTheirFieldIsLeft)
{
    auto d = Open();
    struct Case {
        int id;
        const char* typed;
        const char* shown;
    };
    d->show();
    // The limits are 1 to 365 for the days and 1 to 86400, one day, for the seconds. Both fields
    // are tried below and above them or at 0, which becomes 1.
    for (const Case& c : {Case{IDC_SCHED_EVERY_DAYS, "0", "1"}, Case{IDC_SCHED_EVERY_DAYS, "500", "365"},
                          Case{IDC_SCHED_SECONDS, "100000", "86400"}, Case{IDC_SCHED_SECONDS, "0", "1"}}) {
        // In the opening one-shot mode both fields are disabled, and a disabled field cannot take
        // the focus.
        d->EnableWindow(c.id, true);
        auto* edit = d->Item<QLineEdit>(c.id);
        edit->setFocus();
        ASSERT_TRUE(testsupport::WaitHandlingEvents([&] { return edit->hasFocus(); }));
        edit->setText(QString::fromLatin1(c.typed));
        // Leaving the field is what triggers the clamping; while the focus is in it the text stays
        // as typed.
        d->Item<QLineEdit>(IDC_SCHED_PATH)->setFocus();
        EXPECT_TRUE(testsupport::WaitHandlingEvents([&] { return edit->text() == QLatin1String(c.shown); }))
            << c.typed << " gave " << edit->text().toStdString();
    }
}

TEST_F(ScheduleEditor, BrowseCutsTheExtensionOfTheFileNameOnly)
{
    auto d = Open();
    // Only the last extension goes, so news.bbc.ts keeps ".bbc". In the last case the only dot
    // belongs to the directory, and cutting at it would leave "/srv/rec".
    for (auto [chosen, shown] :
         {std::pair{"/srv/rec/match.ts", "/srv/rec/match"}, std::pair{"/srv/rec/news.bbc.ts", "/srv/rec/news.bbc"},
          std::pair{"/srv/rec.old/match.ts", "/srv/rec.old/match"},
          std::pair{"/srv/rec.old/match", "/srv/rec.old/match"}}) {
        services.files.push_back(QString::fromLatin1(chosen));
        Click(*d, IDC_SCHED_BROWSE);
        EXPECT_EQ(d->GetDlgItemText(IDC_SCHED_PATH), shown);
    }
    ASSERT_FALSE(services.requests.empty());
    EXPECT_TRUE(services.requests.back().save);
    // The dialog starts from the path in the field, which at the fourth request was the result of
    // the third.
    EXPECT_EQ(services.requests.back().initialPath, "/srv/rec.old/match");
    // Cancel keeps the path.
    Click(*d, IDC_SCHED_BROWSE);
    // The queue of files is empty by now, so the file dialog returns nothing, which is what Cancel
    // gives.
    EXPECT_EQ(d->GetDlgItemText(IDC_SCHED_PATH), "/srv/rec.old/match");
}

TEST_F(ScheduleEditor, DeleteSelectedDeleteAllAndTheNumberComesBack)
{
    auto d = Open();
    // Periodic entries are not refused for an old start, and four with the same times are accepted
    // side by side.
    Click(*d, IDC_SCHED_PERIODIC);
    for (int i = 0; i < 4; ++i)
        Click(*d, IDC_SCHED_ADD);
    ASSERT_EQ(Rows(*d), 4); // rows 4, 3, 2, 1
    auto* list = d->Item<CMyListCtrl>(IDC_SCHED_LIST);
    list->SetItemSelected(2, true); // ID 2
    Click(*d, IDC_SCHED_DELETE);
    EXPECT_EQ(Stored(2), "");
    EXPECT_EQ(ReadScheduleCounter(), 3);
    Click(*d, IDC_SCHED_ADD);
    // Add takes the lowest free number, 2 and not 5, and puts the row on top. The rows are now 2,
    // 4, 3, 1, which the selection below relies on.
    EXPECT_EQ(Row(*d, 0)[0], "2");

    // Several rows can be selected at once, so an old selection would be deleted along with the
    // new one.
    list->clearSelection();
    list->SetItemSelected(0, true);
    list->SetItemSelected(3, true); // IDs 2 and 1
    Click(*d, IDC_SCHED_DELETE);
    EXPECT_EQ(Stored(1), "");
    EXPECT_EQ(Stored(2), "");
    // Numbers 3 and 4 are left, and the dialog's count, the counter and the rows must agree on
    // that.
    EXPECT_EQ(d->ScheduleCount(), 2);
    EXPECT_EQ(ReadScheduleCounter(), 2);
    EXPECT_EQ(Rows(*d), 2);

    Click(*d, IDC_SCHED_DELETE_ALL);
    EXPECT_EQ(Rows(*d), 0);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(Stored(n), "");
    EXPECT_EQ(ReadScheduleCounter(), 0);
    EXPECT_EQ(Rows(*Open()), 0);
}

// A one-shot is removed only if its start lies before the clock's time: 10:15:41 goes, 10:15:42
// stays. A periodic entry stays although its first day is years back, because it has further runs.
// The counter follows from 3 to 2.
TEST_F(ScheduleEditor, OpeningPurgesOneShotsThatHaveStarted)
{
    ProfileSection::WriteScheduleEntry(1, "1|1148|2026|12|18|10|15|41|60|10|16|41|0|0|/a|0"); // a second ago
    ProfileSection::WriteScheduleEntry(2, "2|1148|2026|12|18|10|15|42|60|10|16|42|0|0|/b|0"); // now
    ProfileSection::WriteScheduleEntry(3, "3|1150|2020|1|1|1|0|0|60|1|1|0|86400|0|/c|0");
    WriteScheduleCounter(3);
    auto d = Open();
    EXPECT_EQ(Stored(1), "");
    EXPECT_NE(Stored(2), "");
    EXPECT_NE(Stored(3), "");
    EXPECT_EQ(ReadScheduleCounter(), 2);
    EXPECT_EQ(Rows(*d), 2);
    EXPECT_EQ(Row(*d, 0)[0], "3");
}

// Starts with two stored entries for the tests of saving and loading lists. They are numbered 3
// and 4 with 1 and 2 left free, so a load that numbered entries anew would be noticed.
class ScheduleEditorFiles : public ScheduleEditor {
protected:
    void SetUp() override
    {
        // SetUp runs after the base fixture's constructor, so the profile in memory is already in
        // place for these writes.
        ProfileSection::WriteScheduleEntry(3, kOnce);
        ProfileSection::WriteScheduleEntry(4, kWeekly);
        WriteScheduleCounter(2);
    }
    // A start in 2027 lies after the fixture's clock, so opening the editor does not purge this
    // one-shot.
    static constexpr const char* kOnce = "3|1148|2027|6|14|20|30|0|5400|22|0|0|0|0|/srv/rec/match|0";
    static constexpr const char* kWeekly = "4|1149|21|0|0|23|0|0|3600|0|0|0|0|600|/srv/rec/news|0";
    testsupport::TempDir dir;
};

TEST_F(ScheduleEditorFiles, SaveThenLoadGivesTheSameEntries)
{
    auto d = Open();
    // The name has no extension; the editor adds ".xml", which the checks below expect.
    const std::string base = dir.file("list");
    services.files.push_back(QString::fromStdString(base));
    Click(*d, IDC_SCHED_SAVE_LIST);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, "Schedule File is Saved.");
    EXPECT_EQ(services.boxes[0].caption, "Save");
    EXPECT_EQ(services.requests[0].title, "Save Schedule Settings");
    ASSERT_TRUE(std::filesystem::exists(base + ".xml"));
    const std::string bytes = testsupport::ReadFile(base + ".xml");
    // The file begins with the root element, without an XML declaration, and has CR LF line ends.
    // The entry's number is an attribute of its element.
    EXPECT_TRUE(bytes.starts_with("<ScheduleSettings>\r\n<Schedule Schedule=\"3\">\r\n<Mode val=\"1148\"/>\r\n"));

    // Saving again to the same name asks first; No keeps the file.
    testsupport::WriteFile(base + ".xml", "keep");
    services.files.push_back(QString::fromStdString(base));
    services.answers.push_back(ui::IDNO);
    Click(*d, IDC_SCHED_SAVE_LIST);
    ASSERT_EQ(services.boxes.size(), 2u);
    EXPECT_EQ(services.boxes[1].type & ui::MB_TYPEMASK, ui::MB_YESNO);
    // The file was overwritten with this marker, so any save despite the No would show. The real
    // content is then put back for the load.
    EXPECT_EQ(testsupport::ReadFile(base + ".xml"), "keep");
    testsupport::WriteFile(base + ".xml", bytes);

    Click(*d, IDC_SCHED_DELETE_ALL);
    // This entry is not in the file. A load replaces the whole list and does not add to it, so
    // number 9 must be gone afterwards.
    ProfileSection::WriteScheduleEntry(9, "9|1149|1|0|0|1|0|0|60|1|1|0|0|0|/x|0");
    services.answers.push_back(ui::IDOK);
    services.files.push_back(QString::fromStdString(base + ".xml"));
    Click(*d, IDC_SCHED_LOAD_LIST);
    // The boxes so far are the saved message, the overwrite question and now the erase question; a
    // load that succeeds reports nothing.
    ASSERT_EQ(services.boxes.size(), 3u); // the erase question only
    EXPECT_EQ(services.boxes[2].caption, "Load");
    EXPECT_EQ(Stored(3), kOnce);
    EXPECT_EQ(Stored(4), kWeekly);
    EXPECT_EQ(Stored(9), "");
    EXPECT_EQ(ReadScheduleCounter(), 2);
    ASSERT_EQ(Rows(*d), 2);
    EXPECT_EQ(Row(*d, 0)[0], "4");
}

TEST_F(ScheduleEditorFiles, AFailedSaveSaysSo)
{
    auto d = Open();
    // The directory "missing" was never created, so the file cannot be opened for writing.
    services.files.push_back(QString::fromStdString(dir.file("missing/list.xml")));
    Click(*d, IDC_SCHED_SAVE_LIST);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_NE(services.boxes[0].text, "Schedule File is Saved.");
    EXPECT_EQ(services.boxes[0].caption, "Error");
    EXPECT_EQ(services.boxes[0].type & ui::MB_ICONMASK, ui::MB_ICONERROR);
}

TEST_F(ScheduleEditorFiles, ABadFileCancelOrNoNameLeavesTheStoredEntries)
{
    auto d = Open();
    const std::string bad = dir.file("bad.xml");
    // The text breaks off inside an attribute value, so the file is not well-formed XML.
    testsupport::WriteFile(bad, "<ScheduleSettings>\r\n<Schedule Schedule=\"7\">\r\n<Mode val=\"1148");
    // Saved, then re-indented as an XML editor writes it.
    const std::string indented = dir.file("indented.xml");
    services.files.push_back(QString::fromStdString(indented));
    Click(*d, IDC_SCHED_SAVE_LIST);
    std::string text = testsupport::ReadFile(indented);
    // Puts a tab before each tag that starts a line, except the closing root tag. at + 2 is the
    // position of the "<", and the step of 3 moves past it or past the inserted tab, so no place
    // is found twice.
    for (std::size_t at = 0; (at = text.find("\r\n<", at)) != std::string::npos; at += 3)
        if (text.compare(at + 3, 18, "/ScheduleSettings>") != 0)
            text.insert(at + 2, "\t");
    testsupport::WriteFile(indented, text);
    // Makes sure the indentation took place; without it the file would load and the case below
    // would test nothing.
    ASSERT_NE(text.find("\r\n\t<Mode val="), std::string::npos) << text;
    struct Case {
        int answer;
        QString file;
        size_t boxes; // message boxes shown by the load
        QString says; // the error box begins so
    };
    const QString incorrect = QStringLiteral("Incorrect XML format");
    // One box means that only the erase question was shown: the first case cancels there, the
    // second in the file dialog. The other three fail on the file itself and add an error box.
    for (const Case& c : {Case{ui::IDCANCEL, QString::fromStdString(bad), 1, {}}, Case{ui::IDOK, QString(), 1, {}},
                          Case{ui::IDOK, QString::fromStdString(bad), 2, incorrect},
                          Case{ui::IDOK, QString::fromStdString(indented), 2,
                               incorrect + QStringLiteral(": 2 schedule elements in the file, 0 of them readable")},
                          Case{ui::IDOK, QString::fromStdString(dir.file("none.xml")), 2, QStringLiteral("The ")}}) {
        services.boxes.clear();
        // The case that cancels at the question never reaches the file dialog and leaves its name
        // queued, where the next load would pick it up.
        services.files.clear();
        services.answers = {c.answer};
        services.files.push_back(c.file);
        Click(*d, IDC_SCHED_LOAD_LIST);
        EXPECT_EQ(services.boxes.size(), c.boxes) << c.file.toStdString();
        if (c.boxes == 2 && services.boxes.size() == 2) {
            EXPECT_EQ(services.boxes[1].type & ui::MB_ICONMASK, ui::MB_ICONERROR);
            EXPECT_TRUE(services.boxes[1].text.startsWith(c.says)) << services.boxes[1].text.toStdString();
        }
        // The erase question was answered with OK in four of the cases, yet the entries are still
        // there, so nothing may be erased before the file has been read successfully.
        EXPECT_EQ(Stored(3), kOnce);
        EXPECT_EQ(Stored(4), kWeekly);
        EXPECT_EQ(ReadScheduleCounter(), 2);
        EXPECT_EQ(Rows(*d), 2);
    }
    // The load counts as a change: Close asks nothing.
    services.boxes.clear();
    Click(*d, IDC_SCHED_CLOSE);
    EXPECT_TRUE(services.boxes.empty());
}

TEST_F(ScheduleEditor, CloseWithoutChangesAsksAndEscapeEndsWithCancel)
{
    auto d = Open();
    d->show();
    // Cancel at the question keeps the editor open, so the same dialog can be closed again below
    // with OK.
    services.answers = {ui::IDCANCEL};
    Click(*d, IDC_SCHED_CLOSE);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].caption, "Exit the Schedule Edit window?");
    EXPECT_TRUE(d->isVisible());
    services.answers = {ui::IDOK};
    Click(*d, IDC_SCHED_CLOSE);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), ui::IDOK);

    auto e = Open();
    e->show();
    QTest::keyClick(e.get(), Qt::Key_Escape);
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(e->result(), ui::IDCANCEL);
    // Still the two boxes from Close: Escape ends the editor without a question.
    EXPECT_EQ(services.boxes.size(), 2u);
}

TEST_F(ScheduleEditor, RendersWithoutClippedOrOverlappingControls)
{
    // A stored entry gives the list a row with long texts, so the picture does not show an empty
    // list.
    ProfileSection::WriteScheduleEntry(1, "1|1149|21|0|0|23|0|0|3600|0|0|0|0|600|/srv/rec/news|0");
    auto d = Open();
    d->show();
    QList<QWidget*> controls;
    // Direct children only, because the inner parts of a control lie within it by design. Group
    // boxes are left out as they surround other controls, and windows because they have their own
    // place on the screen.
    for (QWidget* w : d->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isWindow() && !w->inherits("QGroupBox"))
            controls << w;
    }
    for (QWidget* w : controls) {
        EXPECT_TRUE(d->rect().contains(w->geometry())) << w->metaObject()->className();
        // Texts fit: no control is narrower than its contents ask for.
        if (w->inherits("QLabel") || w->inherits("QCheckBox") || w->inherits("QRadioButton")) {
            // Two pixels of slack are allowed against the size the control asks for.
            EXPECT_GE(w->width() + 2, w->sizeHint().width())
                << w->metaObject()->className() << " " << w->property("text").toString().toStdString();
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // A button needs room for its frame as well, so 8 pixels are added to the width of its
            // text.
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 8)
                << w->metaObject()->className() << " " << w->property("text").toString().toStdString();
        }
        for (QWidget* o : controls) {
            if (o != w) {
                EXPECT_FALSE(w->geometry().intersects(o->geometry()))
                    << w->metaObject()->className() << " and " << o->metaObject()->className();
            }
        }
    }
    // Saving a picture does not create directories, so the target has to exist first.
    std::filesystem::create_directories(KELVRA_BUILD_DIR "/pictures");
    EXPECT_TRUE(d->grab().save(QStringLiteral(KELVRA_BUILD_DIR "/pictures/schedule_editor.png"), "PNG"));
}

} // namespace
