// The label: banded gradient, blinking, and its link mode.
#include "controls/Label.h"
#include "support/QtTestApp.h"
#include "ui/Dialog.h"
#include "ui/Services.h"

#include <gtest/gtest.h>

#include <QTest>

using testsupport::WaitHandlingEvents;

namespace {

using namespace testsupport;

// Records each target instead of opening it, so a test can tell exactly which clicks got through.
struct LinkServices : ui::Services {
    QStringList opened;
    bool OpenUrl(const QString& target) override
    {
        opened << target;
        return true;
    }
};

class LabelTest : public testsupport::QtTest {
protected:
    LabelTest() { ui::SetServices(&services); }
    // Takes the services back before the member is destroyed: a destructor's body runs ahead of
    // its members' destruction, so no pointer to a dead object stays installed.
    ~LabelTest() override { ui::SetServices(nullptr); }
    LinkServices services;
};

TEST_F(LabelTest, GradientIsDrawnInAtMostAHundredIntegerBands)
{
    struct Case {
        int width;
        size_t bands;
        int bandWidth;
        int lastRight;
    };
    // There is one band for each pixel up to 100, and the band width is the whole-number quotient.
    // For 250 pixels, 250 / 100 gives 2, which over 100 bands covers only 200; the check of the
    // last right edge makes sure that the other 50 are covered too.
    for (const Case& c : {Case{300, 100, 3, 300}, Case{50, 50, 1, 50}, Case{250, 100, 2, 250}, Case{1, 1, 1, 1}}) {
        const auto bands = CLabel::GradientBands(c.width, 0x000000, 0xFFFFFF);
        ASSERT_EQ(bands.size(), c.bands) << c.width;
        EXPECT_EQ(bands[0].left, 0);
        EXPECT_EQ(bands[0].right - bands[0].left, c.bandWidth) << c.width;
        EXPECT_EQ(bands.back().right, c.lastRight) << c.width;
        // Each band starts where the one before it ends, so there is neither a gap nor an overlap.
        for (size_t i = 1; i < bands.size(); ++i)
            ASSERT_EQ(bands[i].left, bands[i - 1].right);
    }
    EXPECT_TRUE(CLabel::GradientBands(0, 0, 0xFF).empty());
    EXPECT_TRUE(CLabel::GradientBands(-5, 0, 0xFF).empty());

    // Red 0 to 255 over 100 bands: steps of (255 * 256) / 100 = 652.
    const auto bands = CLabel::GradientBands(300, ui::RGB(0, 10, 200), ui::RGB(255, 10, 0));
    EXPECT_EQ(bands[0].colour, ui::RGB(0, 10, 200));
    // Colours run in steps of 1/256. Red gets 652 / 256 = 2, and blue falls by 512 a band, so
    // (51200 - 512) / 256 = 198.
    EXPECT_EQ(bands[1].colour, ui::RGB(652 / 256, 10, (200 * 256 - 512) / 256));
    // Rounding the step down leaves the last band short of the end colour: 99 * 652 / 256 is 252,
    // not 255.
    EXPECT_EQ(ui::GetRValue(bands[99].colour), unsigned(99 * 652 / 256));
    EXPECT_EQ(ui::GetGValue(bands[99].colour), 10u);
}

TEST_F(LabelTest, GradientReplacesTheSolidBrushAndPaintsBands)
{
    CLabel label;
    label.resize(300, 20);
    // The low byte of a colour value is red, so 0x0000FF is red and 0xFF0000 is blue.
    label.SetBackground(0x0000FF);
    ASSERT_TRUE(label.GetBackgroundBrush().has_value());
    label.SetBackground(0x0000FF, 0xFF0000, true);
    EXPECT_FALSE(label.GetBackgroundBrush().has_value());
    const QImage img = label.grab().toImage();
    EXPECT_EQ(img.pixelColor(0, 10), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(2, 10), QColor(255, 0, 0)); // first band: 3 pixels
    EXPECT_NE(img.pixelColor(3, 10), QColor(255, 0, 0));
    // The last band only comes near full blue, hence the lower bound instead of an exact colour.
    EXPECT_GT(img.pixelColor(299, 10).blue(), 240);
}

TEST_F(LabelTest, BlinkingTextVanishesIntoTheBrushOrBlackInPhaseZero)
{
    CLabel label;
    label.SetTextColor(0x00FF00);
    label.BlinkText(true);
    EXPECT_TRUE(label.IsBlinkTimerRunning());
    EXPECT_EQ(label.GetBlinkPhase(), 0);
    EXPECT_EQ(label.PaintedTextColor(), 0u); // no brush: black
    ASSERT_TRUE(WaitHandlingEvents([&] { return label.GetBlinkPhase() == 1; }));
    EXPECT_EQ(label.PaintedTextColor(), 0x00FF00u);
    // The label must be back in phase 0 before the brush is tested: in phase 1 the text has its
    // own colour, with or without a brush.
    ASSERT_TRUE(WaitHandlingEvents([&] { return label.GetBlinkPhase() == 0; }));

    label.SetBackground(0x123456);
    EXPECT_EQ(label.PaintedTextColor(), 0x123456u);
    label.BlinkText(false);
    EXPECT_EQ(label.GetBlinkKind(), CLabel::BLINK_NONE);
    EXPECT_EQ(label.PaintedTextColor(), 0x00FF00u);
    // Blinking the background leaves the text colour alone, whatever the phase.
    label.BlinkBackground(true);
    EXPECT_EQ(label.GetBlinkKind(), CLabel::BLINK_BACKGROUND);
    EXPECT_EQ(label.PaintedTextColor(), 0x00FF00u);
}

TEST_F(LabelTest, ALinkClickOpensWebAddressesOnlyOrNotifiesTheParent)
{
    ui::Dialog dlg;
    auto* label = new CLabel(&dlg);
    label->setGeometry(10, 10, 200, 20);
    dlg.AddControl(1290, label);
    int notified = 0;
    dlg.OnNotify(1290, CLabel::kNotifyClicked, [&] { ++notified; });
    dlg.resize(240, 50);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    // The second argument of SetLinkMode chooses what a click does: false opens the label's text
    // as an address, true notifies the parent instead.
    label->SetLabelText(QStringLiteral("http://www.vereze.com")).SetLinkMode(true, false);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(services.opened, QStringList{QStringLiteral("http://www.vereze.com")});

    label->SetLabelText(QStringLiteral("/bin/sh -c reboot"));
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(services.opened.size(), 1); // refused

    label->SetLabelText(QStringLiteral("https://vereze.com")).SetLinkMode(true, true);
    QTest::mouseClick(label, Qt::LeftButton);
    // A count of exactly one also shows that the two clicks before, made without parent
    // notification, did not reach the dialog's handler.
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(services.opened.size(), 1);
}

// Mouse transparency is the opposite of SS_NOTIFY, whether the style comes from the constructor or
// from SetLinkMode. Turning the link mode off must give the clicks back to the parent.
TEST_F(LabelTest, WithoutTheNotifyStyleClicksGoThroughToTheParent)
{
    CLabel label;
    EXPECT_TRUE(label.testAttribute(Qt::WA_TransparentForMouseEvents));
    label.SetLinkMode(true, false);
    EXPECT_FALSE(label.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(label.GetStaticStyle() & CLabel::SS_NOTIFY);
    label.SetLinkMode(false, false);
    EXPECT_TRUE(label.testAttribute(Qt::WA_TransparentForMouseEvents));
    CLabel own(nullptr, CLabel::SS_NOTIFY);
    EXPECT_FALSE(own.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(LabelTest, FontSettersChainAndFaceNamesAreCut)
{
    CLabel label;
    label.SetBold(true).SetItalic(true).SetUnderline(true).SetPointSize(14).SetFaceName(QString(40, QLatin1Char('x')));
    EXPECT_EQ(label.LabelFont().weight(), QFont::Bold);
    EXPECT_TRUE(label.LabelFont().italic());
    EXPECT_TRUE(label.LabelFont().underline());
    EXPECT_EQ(label.LabelFont().pointSize(), 14);
    // The 40 characters of the face name are cut to 31.
    EXPECT_EQ(label.LabelFont().family().size(), 31);
}

} // namespace
