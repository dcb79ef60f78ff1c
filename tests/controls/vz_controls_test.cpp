// The house colours of the input fields and the IP-address field.
#include "res/HouseColors.h"
#include "controls/VzCombo.h"
#include "controls/VzEdit.h"
#include "controls/VzIpAddr.h"
#include "support/QtTestApp.h"
#include "ui/Dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using testsupport::WaitHandlingEvents;

namespace {

using namespace testsupport;

using VzControlsTest = testsupport::QtTest;

// These tests cover two things: which background a field remembers and paints as it is disabled,
// made read-only or enabled again, and how the four octets of the address field act as one
// control. The colour tests need no window; they read the widget's palette, through this helper
// where the Base role is meant, and name the colour group because Qt keeps separate colours for
// active and disabled widgets. The typing tests do need a shown, active dialog, since focus
// decides which octet gets the next key.
QColor Base(const QWidget& w, QPalette::ColorGroup g = QPalette::Active)
{
    return w.palette().color(g, QPalette::Base);
}

TEST_F(VzControlsTest, EditKeepsItsColourThroughDisableAndShowsButtonFaceMeanwhile)
{
    VzEdit edit;
    EXPECT_EQ(edit.GetBkColor(), house::kNormalBk);
    EXPECT_EQ(Base(edit), QColor(230, 245, 255));
    EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Text), QColor(0, 0, 60));

    edit.SetBkColor(house::kRejectedBk);
    EXPECT_EQ(Base(edit), QColor(255, 0, 0));
    // Disabling changes only what is drawn. GetBkColor still gives the colour that was set,
    // DrawnBkColor the one on screen, and so the red is back after Enable(true) without being set
    // again.
    edit.Enable(false);
    EXPECT_EQ(edit.DrawnBkColor(), ui::SysColorButtonFace());
    EXPECT_EQ(Base(edit, QPalette::Disabled), ui::FromColorRef(ui::SysColorButtonFace()));
    EXPECT_EQ(edit.palette().color(QPalette::Disabled, QPalette::Text), QColor(0, 0, 60)); // text stays dark blue
    edit.Enable(true);
    EXPECT_EQ(edit.GetBkColor(), house::kRejectedBk);
    EXPECT_EQ(Base(edit), QColor(255, 0, 0));
}

TEST_F(VzControlsTest, ReadOnlyForcesItsBackgroundWhateverWasSetBefore)
{
    VzEdit edit;
    edit.SetBkColor(house::kRejectedBk);
    edit.SetReadOnly(true);
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_EQ(Base(edit), QColor(255, 255, 230));
    // A colour set while the field is read-only does not outlast that state: SetReadOnly(false)
    // goes back to the normal background. Code that wants another colour has to set it after the
    // call.
    edit.SetBkColor(house::kRejectedBk);
    edit.SetReadOnly(false);
    EXPECT_FALSE(edit.isReadOnly());
    EXPECT_EQ(edit.GetBkColor(), house::kNormalBk);
    EXPECT_EQ(Base(edit), QColor(230, 245, 255));
}

TEST_F(VzControlsTest, SetTextIfChangedLeavesAnEqualTextAndItsCaretAlone)
{
    VzEdit edit;
    edit.setText(QStringLiteral("474.000"));
    edit.setCursorPosition(2);
    int changes = 0;
    QObject::connect(&edit, &QLineEdit::textChanged, [&] { ++changes; });
    // A plain setText would move the caret to the end even for an equal text, which would disturb
    // someone who is typing.
    edit.SetTextIfChanged(QStringLiteral("474.000"));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(edit.cursorPosition(), 2);
    // The comparison is by text, not by number: 474.0000 is the same value but counts as a change.
    // The second call finds it equal and does nothing, so the total is 1.
    edit.SetTextIfChanged(QStringLiteral("474.0000"));
    edit.SetTextIfChanged(QStringLiteral("474.0000"));
    EXPECT_EQ(changes, 1);
}

TEST_F(VzControlsTest, ComboShowsItsColourOnItsButtonAndList)
{
    VzCombo combo;
    combo.SetBkColor(house::kRejectedBk);
    // The colour goes into the Button role as well as Base, which is checked further down.
    EXPECT_EQ(combo.palette().color(QPalette::Active, QPalette::Button), QColor(255, 0, 0));
    combo.Enable(false);
    EXPECT_EQ(combo.GetBkColor(), house::kRejectedBk);
    EXPECT_EQ(combo.DrawnBkColor(), ui::SysColorButtonFace());
    combo.Enable(true);
    EXPECT_EQ(combo.palette().color(QPalette::Active, QPalette::Base), QColor(255, 0, 0));
}

TEST_F(VzControlsTest, IpFieldEnableAlwaysReturnsToTheNormalColours)
{
    VzIpAddr ip;
    ip.SetBkColor(house::kRejectedBk);
    ip.SetTextColor(0x00FF00);
    ip.Enable(false);
    // Unlike VzEdit, this field does not keep the colours it was given: the getters now report the
    // disabled ones, and enabling brings back the house colours, not the red and green set above.
    EXPECT_EQ(ip.GetBkColor(), ui::SysColorButtonFace());
    EXPECT_EQ(ip.GetTextColor(), ui::SysColorGrayText());
    ip.Enable(true);
    EXPECT_EQ(ip.GetBkColor(), house::kNormalBk);
    EXPECT_EQ(ip.GetTextColor(), house::kText);
    // The octets are line edits with palettes of their own, so the colour has to reach them too.
    EXPECT_EQ(ip.Field(2)->palette().color(QPalette::Active, QPalette::Base), QColor(230, 245, 255));
}

TEST_F(VzControlsTest, IpFieldPaintsItsDotsAtQuarterSteps)
{
    // Each dot stands one column past a quarter of the width, rounded down. For 121 the quarters
    // are 30.25, 60.5 and 90.75, which gives 31, 61 and 91.
    EXPECT_EQ(VzIpAddr::DotColumns(100), (std::array<int, 3>{26, 51, 76}));
    EXPECT_EQ(VzIpAddr::DotColumns(121), (std::array<int, 3>{31, 61, 91}));
    VzIpAddr ip;
    ip.resize(100, 21);
    const QImage img = ip.grab().toImage();
    const QColor text(0, 0, 60);
    // A dot is two pixels high: rows 11 and 12 have the text colour, row 13 no longer does.
    for (int x : {26, 51, 76}) {
        EXPECT_EQ(img.pixelColor(x, 11), text) << x;
        EXPECT_EQ(img.pixelColor(x, 12), text) << x;
        EXPECT_NE(img.pixelColor(x, 13), text) << x;
    }
}

TEST_F(VzControlsTest, IpFieldReadsAndWritesFourBytesFirstFieldFirst)
{
    VzIpAddr ip;
    EXPECT_TRUE(ip.IsBlank());
    // The first octet is the highest byte: 0xEF is 239, followed by 1, 2 and 3.
    ip.SetAddress(0xEF010203u);
    std::uint8_t a, b, c, d;
    EXPECT_EQ(ip.GetAddress(a, b, c, d), 4);
    EXPECT_EQ((std::array<int, 4>{a, b, c, d}), (std::array<int, 4>{239, 1, 2, 3}));
    EXPECT_EQ(ip.GetWindowText(), QStringLiteral("239.1.2.3"));
    ip.SetWindowText(QStringLiteral("10.0.300.4")); // a part out of range stays blank
    std::uint32_t v = 0;
    // GetAddress returns how many octets are filled in. The blank third one is not counted and
    // reads as 0, so 10.0.(blank).4 gives 3 and 0x0A000004. Callers must check the count to tell a
    // blank from a real 0.
    EXPECT_EQ(ip.GetAddress(v), 3);
    EXPECT_EQ(v, 0x0A000004u);
}

TEST_F(VzControlsTest, IpFieldTypingMovesOnAndFocusLossFiresOnceForTheWholeField)
{
    ui::Dialog dlg;
    auto* ip = new VzIpAddr(&dlg);
    ip->setGeometry(10, 10, 120, 21);
    auto* other = new QLineEdit(&dlg);
    other->setGeometry(10, 40, 120, 21);
    dlg.AddControl(1128, ip);
    dlg.AddControl(1109, other);
    int lost = 0;
    dlg.OnKillFocus(1128, [&] { ++lost; });
    dlg.resize(200, 80);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));

    // Focus given to the whole field lands in its first octet. The wait is needed because the keys
    // below go to that octet.
    ip->setFocus();
    ASSERT_TRUE(WaitHandlingEvents([&] { return ip->Field(0)->hasFocus(); }));
    QTest::keyClicks(ip->Field(0), QStringLiteral("239")); // three digits move on
    ASSERT_TRUE(WaitHandlingEvents([&] { return ip->Field(1)->hasFocus(); }));
    QTest::keyClicks(ip->Field(1), QStringLiteral("1."));
    QTest::keyClicks(ip->Field(2), QStringLiteral("999.")); // above 255: held at 255
    QTest::keyClicks(ip->Field(3), QStringLiteral("4"));
    // The focus has moved between octets by now, but it never left the field, so the handler must
    // not have run.
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(ip->GetWindowText(), QStringLiteral("239.1.255.4"));

    other->setFocus();
    ASSERT_TRUE(WaitHandlingEvents([&] { return other->hasFocus(); }));
    // Leaving for another control counts once, not once per octet. Coming back and moving from the
    // last octet to the first adds nothing.
    EXPECT_EQ(lost, 1);
    ip->Field(3)->setFocus();
    ASSERT_TRUE(WaitHandlingEvents([&] { return ip->Field(3)->hasFocus(); }));
    ip->Field(0)->setFocus();
    EXPECT_EQ(lost, 1);
}

// Where in an octet the operator clicks.
enum class ClickAt { LeftEdge, Middle, RightEdge };

// Gives a point half way down the field. The edges are taken one pixel inside, at 1 and width - 2,
// so that the click still hits the field; in "0" they put the caret before or after the digit.
// Middle leaves the switch and uses the last return.
QPoint ClickPoint(const QLineEdit& field, ClickAt at)
{
    const int y = field.height() / 2;
    switch (at) {
    case ClickAt::LeftEdge:
        return {1, y};
    case ClickAt::RightEdge:
        return {field.width() - 2, y};
    case ClickAt::Middle:
        break;
    }
    return {field.width() / 2, y};
}

TEST_F(VzControlsTest, AClickedZeroOctetTakesWhatIsTypedAndNoOctetKeepsALeadingZero)
{
    struct Case {
        const char* before;
        int octet;
        ClickAt at;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"0.0.0.0", 0, ClickAt::LeftEdge, "127.1.2.3", "127.1.2.3"},
        {"0.0.0.0", 0, ClickAt::Middle, "127.1.2.3", "127.1.2.3"},
        {"0.0.0.0", 0, ClickAt::RightEdge, "127.1.2.3", "127.1.2.3"},
        {"0.0.0.0", 0, ClickAt::RightEdge, "10.1.2.3", "10.1.2.3"},
        {"0.0.0.0", 2, ClickAt::LeftEdge, "5.9", "0.0.5.9"},
        // Zeros typed first are no digits of the number.
        {"0.0.0.0", 0, ClickAt::RightEdge, "0.00.010.3", "0.0.10.3"},
        {"12.0.0.1", 0, ClickAt::LeftEdge, "0", "12.0.0.1"},
        {"105.0.0.1", 0, ClickAt::LeftEdge, "\x7f", "5.0.0.1"}, // Delete takes the 1: "05" is 5
        // After the move by itself, Tab moves no further and Backspace takes
        // the digit just typed; once anything else was pressed, both act as
        // ever.
        {"0.0.0.0", 0, ClickAt::RightEdge, "127\t1\t2\t3", "127.1.2.3"},
        {"0.0.0.0", 0, ClickAt::RightEdge, "128\b7.1.2.3", "127.1.2.3"},
        {"0.0.0.0", 2, ClickAt::RightEdge, "200\t4", "0.0.200.4"},
        {"0.0.0.0", 0, ClickAt::RightEdge, "127\b\b", "1.0.0.0"},
        {"0.44.0.0", 0, ClickAt::RightEdge, "1279\b", "127..0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " octet " + std::to_string(c.octet) + " <- " + c.typed);
        // A new dialog for each case, so that neither the focus nor a move just made can carry
        // over into the next one.
        ui::Dialog dlg;
        auto* ip = new VzIpAddr(&dlg);
        ip->setGeometry(10, 10, 120, 21);
        dlg.resize(200, 60);
        ip->SetWindowText(QString::fromLatin1(c.before));
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        QLineEdit* field = ip->Field(c.octet);
        QTest::mouseClick(field, Qt::LeftButton, {}, ClickPoint(*field, c.at));
        // TypeKeys is given no widget, so the clicked octet must have the focus before the first
        // key is sent.
        ASSERT_TRUE(WaitHandlingEvents([&] { return field->hasFocus(); }));
        TypeKeys(c.typed);
        // What the octets show, not only what they read as.
        QStringList octets;
        for (int i = 0; i < 4; ++i)
            octets << ip->Field(i)->text();
        // A blank octet shows up as two dots in a row, as in "127..0.0".
        EXPECT_EQ(octets.join(QLatin1Char('.')).toStdString(), c.shown);
    }
}

} // namespace
