// Dialogs: controls by id, one command routing for buttons and menu items,
// user-only selection changes, focus loss, timers by id, keys.
#include "support/QtTestApp.h"
#include "ui/Dialog.h"
#include "ui/MenuBar.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <vector>

using testsupport::WaitHandlingEvents;

namespace {

// Gives each test a fresh dialog. Controls are created as its children, so they are deleted with
// it and tests free nothing.
class DialogTest : public testsupport::QtTest {
protected:
    template <class W>
    W* Add(int id)
    {
        auto* w = new W(&dlg);
        // The new widget already counts among the children, so each control lands lower than the
        // one before. The step of 25 exceeds the height of 22, so they do not overlap and mouse
        // clicks reach the intended one.
        w->setGeometry(10, 10 + 25 * int(dlg.children().size()), 120, 22);
        dlg.AddControl(id, w);
        return w;
    }

    // Tests with keys, clicks or focus call this first, since keyboard focus needs an active
    // window. The result must be asserted, because activation can time out.
    bool ShowActive()
    {
        dlg.resize(300, 400);
        dlg.show();
        return QTest::qWaitForWindowActive(&dlg);
    }

    ui::Dialog dlg;
};

TEST_F(DialogTest, TextsAndNumbersReachEachKindOfControlById)
{
    auto* edit = Add<QLineEdit>(1001);
    Add<QLabel>(1002);
    Add<QPushButton>(1003);
    Add<QCheckBox>(1004);
    for (int id : {1001, 1002, 1003, 1004}) {
        dlg.SetDlgItemText(id, QStringLiteral("text %1").arg(id));
        EXPECT_EQ(dlg.GetDlgItemText(id), QStringLiteral("text %1").arg(id));
    }
    EXPECT_EQ(dlg.GetDlgItem(1001), edit);
    EXPECT_EQ(edit->objectName(), QStringLiteral("1001"));
    EXPECT_EQ(ui::GetDlgCtrlID(edit), 1001);
    EXPECT_EQ(dlg.GetDlgItem(4711), nullptr);

    struct Case {
        const char* text;
        long long value;
        bool ok;
    };
    // Leading blanks and a sign are accepted, but "12a" is rejected as a whole and gives 0, not
    // 12. The last case does not fit in 32 bits, so it would fail if the value passed through an
    // int.
    for (const Case& c : {Case{"42", 42, true}, Case{"  -7", -7, true}, Case{"", 0, false}, Case{"12a", 0, false},
                          Case{"99999999999", 99999999999LL, true}}) {
        dlg.SetDlgItemText(1001, QString::fromLatin1(c.text));
        // Starting from the opposite of the expected value catches a call that leaves the flag
        // unset.
        bool ok = !c.ok;
        EXPECT_EQ(dlg.GetDlgItemInt(1001, &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }

    // The box is not made tristate by the test, so CheckDlgButton has to cope with the
    // indeterminate state itself.
    for (int state : {ui::BST_CHECKED, ui::BST_INDETERMINATE, ui::BST_UNCHECKED}) {
        dlg.CheckDlgButton(1004, state);
        EXPECT_EQ(dlg.IsDlgButtonChecked(1004), state);
    }

    dlg.EnableWindow(1001, false);
    dlg.ShowWindow(1002, false);
    EXPECT_FALSE(dlg.IsWindowEnabled(1001));
    EXPECT_FALSE(dlg.IsWindowVisible(1002));
    // The dialog has not been shown here, and Qt's isVisible would be false for its children. The
    // answer must therefore reflect whether the control itself was hidden.
    EXPECT_TRUE(dlg.IsWindowVisible(1003));
}

TEST_F(DialogTest, RadioRangesMayBeAllUncheckedAndAClickChecksOneOfItsGroup)
{
    for (int id = 1038; id <= 1042; ++id)
        Add<QRadioButton>(id)->setText(QStringLiteral("choice %1").arg(id));
    // Qt treats radio buttons with the same parent as one exclusive set by default. The two groups
    // keep 1039 and 1042 checked at the same time.
    dlg.SetRadioGroup(1038, 1040);
    dlg.SetRadioGroup(1041, 1042);
    std::vector<int> routed;
    dlg.OnCommandRange(1038, 1040, [&](int id) { routed.push_back(id); });

    dlg.CheckRadioButton(1038, 1040, 1039);
    dlg.CheckRadioButton(1041, 1042, 1042);
    EXPECT_EQ(dlg.GetCheckedRadioButton(1038, 1040), 1039);
    // An id outside the range, here 0, clears the whole range. An exclusive Qt group normally
    // keeps one button checked, so this state needs special handling.
    dlg.CheckRadioButton(1038, 1040, 0);
    EXPECT_EQ(dlg.GetCheckedRadioButton(1038, 1040), 0);
    EXPECT_EQ(dlg.GetCheckedRadioButton(1041, 1042), 1042); // the other group is untouched

    ASSERT_TRUE(ShowActive());
    // A check made by the program is not routed as a command, so 1038 must be missing from the
    // list compared at the end.
    dlg.CheckRadioButton(1038, 1040, 1038);
    // A radio button reacts only on its indicator and text, not over its full width, so the click
    // goes near the left edge at half height.
    QTest::mouseClick(dlg.GetDlgItem(1040), Qt::LeftButton, {}, QPoint(8, 11));
    QTest::mouseClick(dlg.GetDlgItem(1040), Qt::LeftButton, {}, QPoint(8, 11)); // a second click keeps it checked
    EXPECT_EQ(dlg.GetCheckedRadioButton(1038, 1040), 1040);
    EXPECT_EQ(dlg.IsDlgButtonChecked(1038), ui::BST_UNCHECKED);
    EXPECT_EQ(dlg.GetCheckedRadioButton(1041, 1042), 1042);
    // The second click changes no state but is still routed, hence two entries.
    EXPECT_EQ(routed, (std::vector<int>{1040, 1040}));
}

TEST_F(DialogTest, RadioRangesReachControlsThatKeepTheirOwnCheckState)
{
    // Like the LED buttons: a push button whose check state is its own.
    struct OwnCheck : QPushButton, ui::CheckControl {
        using QPushButton::QPushButton;
        int GetCheck() const override { return state; }
        int SetCheck(int s) override { return state = s; }
        // This state is separate from Qt's checked flag, and the button is not checkable. The
        // range functions can give the expected results only by going through GetCheck and
        // SetCheck.
        int state = ui::BST_UNCHECKED;
    };
    auto* first = Add<OwnCheck>(1050);
    auto* second = Add<OwnCheck>(1051);
    dlg.CheckRadioButton(1050, 1051, 1051);
    EXPECT_EQ(first->state, ui::BST_UNCHECKED);
    EXPECT_EQ(second->state, ui::BST_CHECKED);
    EXPECT_EQ(dlg.GetCheckedRadioButton(1050, 1051), 1051);
    dlg.CheckRadioButton(1050, 1051, 0);
    EXPECT_EQ(dlg.GetCheckedRadioButton(1050, 1051), 0);
}

TEST_F(DialogTest, ButtonsAndMenuItemsShareOneCommandRouting)
{
    // The button and the first menu item share id 32771 on purpose: one handler has to serve both,
    // which gives two runs.
    auto* button = Add<QPushButton>(32771);
    auto* menu = new ui::MenuBar(&dlg);
    QMenu* file = menu->AddPopup(QStringLiteral("&File"));
    menu->AddItem(file, 32771, QStringLiteral("&Options"));
    menu->AddItem(file, 32772, QStringLiteral("&Merge"), true);
    dlg.SetMenu(menu);
    int runs = 0;
    dlg.OnCommand(32771, [&] { ++runs; });

    button->click();
    menu->Item(32771)->trigger();
    EXPECT_EQ(runs, 2);
    // An id without a handler is reported as not handled.
    EXPECT_FALSE(dlg.RouteCommand(5555));

    EXPECT_TRUE(menu->EnableMenuItem(32771, false));
    EXPECT_FALSE(menu->IsMenuItemEnabled(32771));
    // The result tells whether the menu has an item with that id.
    EXPECT_FALSE(menu->EnableMenuItem(99, true));
    // A check mark is set by the program only, not by choosing the item.
    menu->CheckMenuItem(32772, true);
    // Qt flips a checkable action when it is triggered, so the mark set above would be lost unless
    // the menu put it back.
    menu->Item(32772)->trigger();
    EXPECT_TRUE(menu->IsMenuItemChecked(32772));
}

TEST_F(DialogTest, CancelRoutesThroughCommandTwoAndEscapeCanBeSwallowed)
{
    int cancels = 0;
    dlg.OnCommand(ui::IDCANCEL, [&] { ++cancels; });
    ASSERT_TRUE(ShowActive());
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(dlg.isVisible()); // the handler decides; it did not close

    auto* edit = Add<QLineEdit>(1109);
    edit->show();
    edit->setFocus();
    std::vector<int> seen;
    // Returning true swallows the key. Escape therefore never reaches the cancel handler and the
    // count stays at 1, while the letter goes on to the field.
    dlg.SetPreTranslateKey([&](QKeyEvent* e) {
        seen.push_back(e->key());
        return e->key() == Qt::Key_Escape;
    });
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(seen, (std::vector<int>{Qt::Key_Escape, Qt::Key_A})); // once per key
    EXPECT_EQ(edit->text(), QStringLiteral("a"));

    // Passing null removes the handler and the key filter, which brings back the dialog's built-in
    // cancelling.
    dlg.OnCommand(ui::IDCANCEL, nullptr);
    dlg.SetPreTranslateKey(nullptr);
    dlg.RouteCommand(ui::IDCANCEL); // no handler: the dialog's own OnCancel ends it
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), ui::IDCANCEL);
}

TEST_F(DialogTest, ProgramMadeSelectionsNeverReachTheSelectionHandler)
{
    auto* combo = Add<QComboBox>(1013);
    auto* list = Add<QListWidget>(1200);
    list->resize(120, 80);
    int comboChanges = 0, listChanges = 0;
    dlg.OnSelChange(1013, [&] { ++comboChanges; });
    dlg.OnSelChange(1200, [&] { ++listChanges; });

    for (const char* t : {"one", "two", "three"}) {
        dlg.ComboAddString(1013, QString::fromLatin1(t));
        dlg.ListAddString(1200, QString::fromLatin1(t));
    }
    EXPECT_EQ(dlg.ComboSetCurSel(1013, 2), 2);
    // An index past the end returns an error and also clears the selection, so 2 does not stay
    // selected.
    EXPECT_EQ(dlg.ComboSetCurSel(1013, 7), ui::CB_ERR);
    EXPECT_EQ(dlg.ComboGetCurSel(1013), -1);
    // This call goes straight to the widget, past the dialog's own functions, and must still not
    // count as a choice by the user.
    combo->setCurrentIndex(1);
    dlg.ListSetCurSel(1200, 1);
    dlg.ComboResetContent(1013);
    dlg.ComboAddString(1013, QStringLiteral("again"));
    EXPECT_EQ(comboChanges, 0);
    EXPECT_EQ(listChanges, 0);
    // The search ignores case but compares the whole text.
    EXPECT_EQ(dlg.ComboFindStringExact(1013, QStringLiteral("AGAIN")), 0);
    // Resetting the combo box leaves the list with its three entries.
    EXPECT_EQ(dlg.ListGetText(1200, 2), QStringLiteral("three"));

    dlg.ComboAddString(1013, QStringLiteral("other"));
    // Entry 0 is selected first so that the Down key has a next entry to move to.
    dlg.ComboSetCurSel(1013, 0);
    ASSERT_TRUE(ShowActive());
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down); // the user picks the next entry
    EXPECT_EQ(comboChanges, 1);
    EXPECT_EQ(dlg.ComboGetCurSel(1013), 1);
    list->setFocus();
    // Entry 1 was selected by the program earlier, so this key moves to entry 2 and counts as the
    // first change by the user.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(listChanges, 1);
}

TEST_F(DialogTest, FocusLossFiresOnLeavingAnUnchangedField)
{
    auto* a = Add<QLineEdit>(1109);
    auto* b = Add<QLineEdit>(1110);
    a->setText(QStringLiteral("474.000"));
    std::vector<int> lost;
    dlg.OnKillFocus(1109, [&] { lost.push_back(1109); });
    dlg.OnKillFocus(1110, [&] { lost.push_back(1110); });
    ASSERT_TRUE(ShowActive());

    a->setFocus();
    // The field must really have the focus before it can lose it, so each step waits for the
    // change to take effect.
    ASSERT_TRUE(WaitHandlingEvents([&] { return a->hasFocus(); }));
    b->setFocus(); // nothing typed
    ASSERT_TRUE(WaitHandlingEvents([&] { return b->hasFocus(); }));
    // Only the field that was left reports; gaining the focus adds nothing for 1110.
    EXPECT_EQ(lost, (std::vector<int>{1109}));
    a->setFocus();
    ASSERT_TRUE(WaitHandlingEvents([&] { return a->hasFocus(); }));
    EXPECT_EQ(lost, (std::vector<int>{1109, 1110}));
}

TEST_F(DialogTest, OpeningAComboListIsNoFocusLoss)
{
    auto* combo = Add<QComboBox>(1431);
    auto* other = Add<QLineEdit>(1109);
    combo->addItems({QStringLiteral("5M Hz"), QStringLiteral("10M Hz")});
    int lost = 0;
    dlg.OnKillFocus(1431, [&] { ++lost; });
    ASSERT_TRUE(ShowActive());
    combo->setFocus();
    ASSERT_TRUE(WaitHandlingEvents([&] { return combo->hasFocus(); }));
    // Opening the list moves the keyboard focus to a popup, and Qt tells the combo box that it
    // lost the focus. That must not reach the handler, either on opening or on closing; only the
    // later move to the other field counts.
    combo->showPopup();
    ASSERT_TRUE(WaitHandlingEvents([&] { return dlg.ComboGetDroppedState(1431); }));
    combo->hidePopup();
    ASSERT_TRUE(WaitHandlingEvents([&] { return !dlg.ComboGetDroppedState(1431); }));
    EXPECT_EQ(lost, 0);
    other->setFocus();
    ASSERT_TRUE(WaitHandlingEvents([&] { return other->hasFocus(); }));
    EXPECT_EQ(lost, 1);
}

TEST_F(DialogTest, TimersFireWithTheirOwnIdsUntilKilled)
{
    std::vector<int> fired;
    dlg.OnTimer([&](int id) { fired.push_back(id); });
    dlg.SetTimer(3, 5);
    dlg.SetTimer(7, 5);
    // Reads the list anew at each call, so the waits below see timers that fired in the meantime.
    auto count = [&](int id) { return std::count(fired.begin(), fired.end(), id); };
    ASSERT_TRUE(WaitHandlingEvents([&] { return count(3) >= 3 && count(7) >= 3; }));
    // The two counts add up to the whole list, so no timer fired under another id.
    EXPECT_EQ(size_t(count(3) + count(7)), fired.size());

    dlg.KillTimer(3);
    EXPECT_FALSE(dlg.IsTimerRunning(3));
    EXPECT_TRUE(dlg.IsTimerRunning(7));
    const auto threes = count(3);
    const auto sevens = count(7);
    // Timer 7 serves as the clock: three more of its ticks leave timer 3, with the same interval,
    // enough time to fire if it were still running.
    ASSERT_TRUE(WaitHandlingEvents([&] { return count(7) >= sevens + 3; }));
    EXPECT_EQ(count(3), threes);
}

TEST_F(DialogTest, NotificationsReachTheHandlerOfTheirControlAndCode)
{
    auto* edit = Add<QLineEdit>(1020);
    int got = 0;
    // The handler is bound to the pair of control 1020 and code 1, so code 2 from the same control
    // leaves the count at 1.
    dlg.OnNotify(1020, 1, [&] { ++got; });
    EXPECT_TRUE(ui::SendNotify(edit, 1));
    EXPECT_TRUE(ui::SendNotify(edit, 2)); // delivered, no handler for that code
    EXPECT_EQ(got, 1);
    QLineEdit orphan;
    // A widget without a dialog above it has nobody to deliver to, so the call returns false.
    EXPECT_FALSE(ui::SendNotify(&orphan, 1));
}

TEST_F(DialogTest, RestoredPositionIsTheFrameCornerAndSetWindowPosMovesAndShows)
{
    dlg.resize(200, 100);
    dlg.SetWindowPos(40, 30);
    EXPECT_TRUE(dlg.isVisible());
    // The window system may carry out the move later, so the position is waited for. For a
    // top-level window pos() includes the frame, which matches the corner passed to SetWindowPos.
    ASSERT_TRUE(WaitHandlingEvents([&] { return dlg.pos() == QPoint(40, 30); }));
    EXPECT_EQ(dlg.GetRestoredPosition(), QPoint(40, 30));
}

} // namespace
