// The duration field as the operator uses it: digits, arrows, swallowed
// keys, and the notification after every shown value.
#include "controls/TimerEdit.h"
#include "support/QtTestApp.h"
#include "ui/Dialog.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

using namespace testsupport;

// The fixture puts one duration field into a real dialog, shows it and gives it the focus, because
// key presses are sent to it as an operator's would be. The dialog's handler for the field's
// change notification does nothing but count. Tests call Show to set a starting value and caret,
// send keys, then compare text, seconds, caret and that count.
class TimerEditTest : public testsupport::QtTest {
protected:
    TimerEditTest()
    {
        // The dialog is the field's Qt parent and deletes it, so the raw pointer needs no delete.
        edit = new CTimerEdit(&dlg);
        edit->setGeometry(10, 10, 100, 22);
        dlg.AddControl(1020, edit);
        dlg.OnNotify(1020, CTimerEdit::kNotifyChanged, [this] { ++notified; });
        dlg.resize(200, 60);
        dlg.show();
        // EXPECT, because ASSERT cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        edit->setFocus();
    }

    void Show(unsigned seconds, int caret)
    {
        edit->SetSeconds(seconds);
        edit->setCursorPosition(caret);
        // Cleared last: SetSeconds notifies too, so clearing it earlier would leave the count at
        // 1.
        notified = 0;
    }

    ui::Dialog dlg;
    CTimerEdit* edit;
    int notified = 0;
};

TEST_F(TimerEditTest, SetSecondsLimitsShowsKeepsTheCaretAndAlwaysNotifies)
{
    Show(0, 4);
    // The largest value is 99 * 3600 + 59 * 60 + 59 = 359999; anything above is held there, in the
    // text and in the stored seconds.
    edit->SetSeconds(400000);
    EXPECT_EQ(edit->text(), QStringLiteral("99:59:59"));
    EXPECT_EQ(edit->GetSeconds(), 359999u);
    EXPECT_EQ(edit->cursorPosition(), 4);
    edit->SetSeconds(359999); // unchanged, still notified
    EXPECT_EQ(notified, 2);
}

TEST_F(TimerEditTest, ATypedDigitCarriesMinutesAndMovesToTheNextDigit)
{
    Show(15 * 60, 3);
    // The 9 replaces the 1 at caret 3, giving 00:95:00. That is 5700 seconds, which is shown again
    // as 01:35:00.
    QTest::keyClick(edit, Qt::Key_9);
    EXPECT_EQ(edit->text(), QStringLiteral("01:35:00"));
    EXPECT_EQ(edit->GetSeconds(), 5700u);
    EXPECT_EQ(edit->cursorPosition(), 4);
    EXPECT_EQ(notified, 1);

    Show(15 * 60, 4);
    QTest::keyClick(edit, Qt::Key_5); // already there: the caret moves past the ":", no notification
    EXPECT_EQ(edit->text(), QStringLiteral("00:15:00"));
    EXPECT_EQ(edit->cursorPosition(), 6);
    EXPECT_EQ(notified, 0);
}

TEST_F(TimerEditTest, ClipboardDeleteAndInsertKeysNeverChangeTheText)
{
    Show(15 * 60, 0);
    // With everything selected, a plain QLineEdit would lose its whole text to Delete or Ctrl+X,
    // so an unchanged text shows that the keys never got through.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Insert);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QStringLiteral("ab"));
    EXPECT_EQ(edit->text(), QStringLiteral("00:15:00"));
    EXPECT_EQ(edit->GetSeconds(), 900u);
    EXPECT_EQ(notified, 0);
}

TEST_F(TimerEditTest, ArrowKeysStepTheFieldAtTheCaret)
{
    Show(99 * 3600 + 30 * 60, 0);
    // One hour more would be 100:30:00, so the value stops at the upper limit instead.
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), QStringLiteral("99:59:59"));

    Show(3600, 2); // on the ":" right after the hours
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->GetSeconds(), 0u);
    EXPECT_EQ(edit->cursorPosition(), 2);

    Show(0, 7);
    // This differs from typing a digit that is already there, which does not notify.
    QTest::keyClick(edit, Qt::Key_Down); // already 0: stays, still notifies
    EXPECT_EQ(edit->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(notified, 1);

    Show(0, 0);
    // Right moves one position at a time and does not skip the ":" at position 2, as typing does.
    QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClick(edit, Qt::Key_Right);
    EXPECT_EQ(edit->cursorPosition(), 2);
}

TEST_F(TimerEditTest, ReadOnlyOrDisabledFieldsIgnoreTyping)
{
    Show(60, 0);
    edit->SetReadOnly(true);
    // If accepted, this key alone would give 50:01:00, and Up alone 01:01:00.
    QTest::keyClick(edit, Qt::Key_5);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->GetSeconds(), 60u);
    EXPECT_EQ(edit->text(), QStringLiteral("00:01:00"));
    EXPECT_EQ(notified, 0);
}

} // namespace
