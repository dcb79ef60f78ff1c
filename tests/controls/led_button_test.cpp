// LED buttons, their bitmaps, and the level conversion beside them.
#include "core/ConvertDbmvToDbm.h"
#include "controls/LedBitmaps.h"
#include "controls/LedButton.h"
#include "support/QtTestApp.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

using namespace testsupport;

using LedButtonTest = testsupport::QtTest;

// Compares channels by ratio, so shaded pixels of a LED pass at differing brightness, while grey,
// black and magenta fail.
bool Greenish(QColor c) { return c.green() > 2 * c.red() && c.green() > 2 * c.blue(); }
bool Reddish(QColor c) { return c.red() > 2 * c.green() && c.red() > 2 * c.blue(); }

TEST_F(LedButtonTest, SetCheckRedrawsOnlyOnAChangeAndReturnsTheStoredState)
{
    CLedButton led;
    led.LoadLedBitmap(IDB_LED_GREEN_RED);
    // A new button is unchecked already, so storing 0 again costs no redraw.
    EXPECT_EQ(led.SetCheck(0), 0);
    EXPECT_EQ(led.RedrawCount(), 0);
    EXPECT_EQ(led.SetCheck(1), 1);
    EXPECT_EQ(led.RedrawCount(), 1);
    EXPECT_EQ(led.SetCheck(1), 1);
    EXPECT_EQ(led.RedrawCount(), 1);
    EXPECT_EQ(led.GetCheck(), 1);
}

TEST_F(LedButtonTest, TheLedSitsAtColumnOneCentredVerticallyAndShowsItsState)
{
    // Half the spare height, rounded down, plus one: (21 - 15) / 2 + 1 = 4, (20 - 15) / 2 + 1 = 3,
    // and 1 when nothing is spare.
    EXPECT_EQ(CLedButton::LedTop(21, 15), 4);
    EXPECT_EQ(CLedButton::LedTop(20, 15), 3);
    EXPECT_EQ(CLedButton::LedTop(15, 15), 1);

    CLedButton led;
    led.SetWindowText(QStringLiteral("Signal"));
    ASSERT_TRUE(led.LoadLedBitmap(IDB_LED_GREEN_RED));
    led.resize(80, 21);
    EXPECT_EQ(led.LedPosition(), QPoint(1, 4));
    EXPECT_EQ(led.TextOffset(), 20);

    QImage off = led.grab().toImage();
    // The LED covers columns 1 to 15 and rows 4 to 18, so this pixel is near its middle, and rows
    // 3 and 19 below are the first ones outside. Unchecked shows the left LED of the bitmap,
    // checked the right one.
    EXPECT_TRUE(Greenish(off.pixelColor(1 + 7, 4 + 8))) << off.pixelColor(8, 12).name().toStdString();
    EXPECT_EQ(off.pixelColor(8, 3), led.palette().color(QPalette::Button));  // above the LED
    EXPECT_EQ(off.pixelColor(8, 19), led.palette().color(QPalette::Button)); // below row 18
    led.SetCheck(1);
    QImage on = led.grab().toImage();
    EXPECT_TRUE(Reddish(on.pixelColor(8, 12)));
}

TEST_F(LedButtonTest, AnAmpersandIsShownAsItStands)
{
    CLedButton led;
    led.SetWindowText(QStringLiteral("TS & Sync"));
    EXPECT_EQ(led.GetWindowText(), QStringLiteral("TS & Sync"));
    // Qt reads an ampersand in a button's own text as a shortcut mark, so the caption is kept
    // apart from it.
    EXPECT_TRUE(led.text().isEmpty()); // no mnemonic shortcut is made
}

TEST_F(LedButtonTest, TheFourBitmapsHoldTwoLedsOnMagentaCorners)
{
    struct Case {
        int id;
        bool (*left)(QColor);
        bool (*right)(QColor);
    };
    auto grey = [](QColor c) { return std::abs(c.red() - c.green()) < 10 && std::abs(c.green() - c.blue()) < 10; };
    auto orange = [](QColor c) { return c.red() > 200 && c.green() > 90 && c.green() < 220 && c.blue() < 80; };
    // The plus turns a lambda without captures into the plain function pointer that Case holds.
    for (const Case& c : {Case{IDB_LED_GREY_GREEN, +grey, Greenish}, Case{IDB_LED_GREEN_RED, Greenish, Reddish},
                          Case{IDB_LED_GREY_RED, +grey, Reddish}, Case{IDB_LED_GREEN_ORANGE, Greenish, +orange}}) {
        const QImage img = MakeLedBitmap(c.id);
        ASSERT_EQ(img.size(), QSize(30, 15)) << c.id;
        EXPECT_EQ(img.format(), QImage::Format_Indexed8);
        // Each LED has a cell of 15 by 15 pixels, columns 0 to 14 and 15 to 29. The samples below
        // take the same spot in both: 7 and 15 + 7 = 22.
        for (QPoint corner : {QPoint(0, 0), QPoint(14, 0), QPoint(15, 14), QPoint(29, 14)})
            EXPECT_EQ(img.pixelColor(corner), QColor(255, 0, 255)) << c.id;
        EXPECT_TRUE(c.left(img.pixelColor(7, 9))) << c.id;
        EXPECT_TRUE(c.right(img.pixelColor(22, 9))) << c.id;
    }
    // An unknown ID gives a null image, and loading it reports failure.
    EXPECT_TRUE(MakeLedBitmap(5).isNull());
    CLedButton led;
    EXPECT_FALSE(led.LoadLedBitmap(5));
}

TEST(ConvertDbmvToDbmTest, SubtractsTheSeventyFiveOhmOffset)
{
    // 1 mV across 75 ohms is 0.001 * 0.001 / 75 W, about 0.0000133 mW, which is -48.75 dBm.
    EXPECT_DOUBLE_EQ(ConvertDbmvToDbm(0.0), -48.7506);
    EXPECT_DOUBLE_EQ(ConvertDbmvToDbm(48.7506), 0.0);
    EXPECT_DOUBLE_EQ(ConvertDbmvToDbm(-50.0), -98.7506);
}

} // namespace
