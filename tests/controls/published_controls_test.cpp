// The icon button, the seven-segment display, the gradient bar and the
// schedule list.
#include "controls/ButtonST.h"
#include "controls/DigiStatic.h"
#include "controls/MyListCtrl.h"
#include "controls/ProgramResources.h"
#include "controls/ProgressCtrlX.h"
#include "support/QtTestApp.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

namespace {

using namespace testsupport;

using PublishedControlsTest = testsupport::QtTest;

// These tests drive the controls through their public calls and check either the values they
// report or the pixels they paint. Pixel tests size the control, set its colours and position,
// then grab it into an image without showing a window. Colours go in as 0xBBGGRR numbers and come
// back from the image as red, green, blue, so 0x604000 is read as (0x00, 0x40, 0x60). Each test
// builds its own control, so no state passes from one to the next.
TEST_F(PublishedControlsTest, IconButtonsPressedLookIsTheProgramsOnly)
{
    InstallProgramResources();
    CButtonST button;
    button.SetIcon(IDI_RECORD);
    button.SetTooltipText(QStringLiteral("Record"));
    EXPECT_FALSE(button.icon().isNull());
    EXPECT_EQ(button.toolTip(), QStringLiteral("Record"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    button.click();
    EXPECT_EQ(clicks, 1);
    // A click runs the handler but leaves the check state at 0; only SetCheck changes it. The
    // second click below shows the same from the other side: a checked button stays at 1.
    EXPECT_EQ(button.GetCheck(), 0);
    EXPECT_EQ(button.SetCheck(1), 1);
    button.click();
    EXPECT_EQ(button.GetCheck(), 1);
}

// One bit stands for each segment, and bit 6 (0x40) is the middle bar. So '-' is that bit alone,
// '0' is the six others (0x3F) and '8' is both together (0x7F). Characters without a pattern, such
// as ':' and '?', give 0 and light nothing.
TEST_F(PublishedControlsTest, SegmentsOfDigitsAndSigns)
{
    struct Case {
        char c;
        unsigned mask;
    };
    for (const Case& c : {Case{'0', 0x3F}, Case{'1', 0x06}, Case{'2', 0x5B}, Case{'3', 0x4F}, Case{'4', 0x66},
                          Case{'5', 0x6D}, Case{'6', 0x7D}, Case{'7', 0x07}, Case{'8', 0x7F}, Case{'9', 0x6F},
                          Case{'-', 0x40}, Case{' ', 0}, Case{':', 0}, Case{'?', 0}}) {
        EXPECT_EQ(CDigiStatic::SegmentMask(QLatin1Char(c.c)), c.mask) << c.c;
    }
}

TEST_F(PublishedControlsTest, DisplayDrawsLitAndUnlitSegmentsInTheirOwnColours)
{
    CDigiStatic digits;
    digits.resize(120, 30);
    digits.SetBkColor(0x604000);
    digits.SetColor(0x0A3C50, 0x40C4FF);
    digits.SetText(QStringLiteral("00:00:00"));
    const QImage img = digits.grab().toImage();
    bool sawLit = false, sawUnlit = false, sawBk = false;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // The match is exact, so a blended edge pixel does not count: at least one pixel must
            // carry the pure colour.
            sawLit |= c == QColor(0xFF, 0xC4, 0x40);
            sawUnlit |= c == QColor(0x50, 0x3C, 0x0A);
            sawBk |= c == QColor(0x00, 0x40, 0x60);
        }
    }
    EXPECT_TRUE(sawLit);
    EXPECT_TRUE(sawUnlit); // the middle segment of each 0
    EXPECT_TRUE(sawBk);
}

TEST_F(PublishedControlsTest, BarTextFollowsItsFormatOverNegativeRanges)
{
    CProgressCtrlX bar;
    bar.SetRange(-600, -300);
    bar.SetTextFormat(QStringLiteral("%d dBmV"));
    // SetPos returns the position before the call. That is -600, the lower limit, not the -450
    // just set.
    EXPECT_EQ(bar.SetPos(-450), -600);
    EXPECT_EQ(bar.text(), QStringLiteral("-450 dBmV"));
    // A position below the range is held at the lower limit: -1000 becomes -600.
    bar.SetPos(-1000);
    EXPECT_EQ(bar.GetPos(), -600);
    // A fixed text takes the place of the formatted position.
    bar.SetWindowText(QStringLiteral("Minimum"));
    EXPECT_EQ(bar.text(), QStringLiteral("Minimum"));
    EXPECT_EQ(CProgressCtrlX::FormatText(QStringLiteral("%d%%"), 42), QStringLiteral("42%"));
    // FormatText fills in %d and turns %% into a percent sign; other sequences are left as they
    // stand.
    EXPECT_EQ(CProgressCtrlX::FormatText(QStringLiteral("%s %n"), 1), QStringLiteral("%s %n"));
}

TEST_F(PublishedControlsTest, BarFillShowsTheGradientUpToThePosition)
{
    CProgressCtrlX bar;
    bar.resize(202, 20);
    // With the text hidden, no letter can cover the pixels sampled below.
    bar.setTextVisible(false);
    bar.SetBkColor(0xE6FFFF);
    bar.SetGradientColors(0x00FF00, 0x0000FF);
    // No range is set, so the test leans on the default one, where 50 is half way. The fill then
    // ends near column 101 of 202: column 98 lies just inside it and column 180 well beyond.
    bar.SetPos(50);
    const QImage img = bar.grab().toImage();
    EXPECT_GT(img.pixelColor(2, 10).green(), 240);             // green at the start
    EXPECT_EQ(img.pixelColor(180, 10), QColor(255, 255, 230)); // the empty part shows the background
    const QColor middle = img.pixelColor(98, 10);
    EXPECT_GT(middle.red(), 90); // half way: already mixed towards red
}

TEST_F(PublishedControlsTest, ScheduleListHasSevenColumnsAndSelectsWholeRows)
{
    CMyListCtrl list;
    list.InitColumns();
    const char* headings[] = {"ID", "type", "day", "start time", "end time", "file path", "option"};
    const int widths[] = {50, 100, 150, 70, 90, 180, 90};
    ASSERT_EQ(list.columnCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(list.headerItem()->text(i), QString::fromLatin1(headings[i]));
        EXPECT_EQ(list.header()->sectionSize(i), widths[i]);
    }
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);

    list.InsertItem(0, QStringLiteral("2"));
    list.InsertItem(0, QStringLiteral("1")); // inserted at the top
    list.SetItemText(0, 5, QStringLiteral("/home/rec/a.ts"));
    EXPECT_EQ(list.GetItemText(0, 0), QStringLiteral("1"));
    EXPECT_EQ(list.GetItemText(1, 0), QStringLiteral("2"));
    // Columns run from 0 to 6, so writing to column 7 is refused and reported as false.
    EXPECT_FALSE(list.SetItemText(0, 7, QStringLiteral("x")));
    list.SetItemSelected(1, true);
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{1});
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.GetItemCount(), 1);
}

} // namespace
