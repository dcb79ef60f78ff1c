// The PID filtering dialog against the real settings store and an in-memory
// profile; message boxes are replaced.
#include "res/HouseColors.h"
#include "PIDFilteringDlg.h"
#include "controls/ProgramResources.h"
#include "controls/VzMultiLineEdit.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "support/FakeServices.h"
#include "support/QtTestApp.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using namespace testsupport;

// Gives each test a settings store with known filter values and a profile in memory. The values
// are set in the store alone, so a PID value found in the profile was written by the dialog under
// test.
class PidFilteringDialogTest : public testsupport::QtTest {
protected:
    PidFilteringDialogTest()
    {
        InstallProgramResources();
        store.SetPidFilterString("100-200");
        store.SetPidFilterActive(true);
        store.SetPidFilterPositive(false);
        store.SetPidFilterDropNull(true);
    }
    // Runs the dialog modally; `act` runs inside it.
    int Run(CPIDFilteringDlg& dlg, std::function<void()> act)
    {
        // The call is queued before DoModal blocks and runs inside its event loop. What act
        // captures by reference stays alive, as Run returns only after the dialog has ended; act
        // therefore has to end the dialog itself.
        QTimer::singleShot(0, &dlg, [act] { act(); });
        return dlg.DoModal();
    }

    ScopedMemoryProfile profile;
    SettingsStore store;
    FakeServices services;
};

TEST_F(PidFilteringDialogTest, OpensWithTheStoredValues)
{
    CPIDFilteringDlg dlg(nullptr, {&store});
    // InitDialog fills the controls without showing the dialog, which is enough to read them.
    dlg.InitDialog();
    EXPECT_EQ(dlg.GetDlgItemText(CPIDFilteringDlg::IDC_EXPRESSION), "100-200");
    EXPECT_EQ(dlg.IsDlgButtonChecked(CPIDFilteringDlg::IDC_ENABLE), ui::BST_CHECKED);
    // The enable box is hidden but still checked, so it carries the stored active flag through the
    // dialog although the operator cannot change it.
    EXPECT_FALSE(dlg.IsWindowVisible(CPIDFilteringDlg::IDC_ENABLE));
    EXPECT_EQ(dlg.IsDlgButtonChecked(CPIDFilteringDlg::IDC_DROP_NULL), ui::BST_CHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(CPIDFilteringDlg::IDC_POSITIVE), ui::BST_UNCHECKED);
}

TEST_F(PidFilteringDialogTest, CloseWritesTheFourValuesAndEndsWithOk)
{
    CPIDFilteringDlg dlg(nullptr, {&store});
    const int result = Run(dlg, [&] {
        dlg.SetDlgItemText(CPIDFilteringDlg::IDC_EXPRESSION, QStringLiteral(" 17  300-400 "));
        // A click toggles: positive goes from off to on and dropping from on to off, so both
        // written values differ from those the fixture stored.
        dlg.Item<QAbstractButton>(CPIDFilteringDlg::IDC_POSITIVE)->click();
        dlg.Item<QAbstractButton>(CPIDFilteringDlg::IDC_DROP_NULL)->click();
        dlg.Item<QAbstractButton>(CPIDFilteringDlg::IDC_CLOSE)->click();
    });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_TRUE(services.boxes.empty());
    auto& p = profile.store();
    const std::string section = ProfileSection::Get();
    // The text is kept as typed, with its outer and double blanks; the check does not normalise
    // it.
    EXPECT_EQ(p.ReadString(section, "PID Filter String"), std::optional<std::string>(" 17  300-400 "));
    // Nobody clicked the hidden enable box, so this 1 is the active flag the dialog was opened
    // with.
    EXPECT_EQ(p.ReadInt(section, "PID Filter Activated"), std::optional<int>(1));
    EXPECT_EQ(p.ReadInt(section, "PID Filter Dropping Activated"), std::optional<int>(0));
    EXPECT_EQ(p.ReadInt(section, "PID Filter Positive"), std::optional<int>(1));
    EXPECT_TRUE(dlg.ExpressionValid());

    // StoreSettings is a separate step for the caller: it copies the dialog's four values into the
    // settings store, and works after the dialog has ended.
    dlg.StoreSettings(store);
    EXPECT_EQ(store.GetPidFilterString(), " 17  300-400 ");
    EXPECT_TRUE(store.GetPidFilterActive());
    EXPECT_TRUE(store.GetPidFilterPositive());
    EXPECT_FALSE(store.GetPidFilterDropNull());
}

TEST_F(PidFilteringDialogTest, AWrongExpressionTurnsRedAndKeepsTheDialogOpen)
{
    CPIDFilteringDlg dlg(nullptr, {&store});
    auto* edit = dlg.Item<VzMultiLineEdit>(CPIDFilteringDlg::IDC_EXPRESSION);
    // Both values are taken inside the run, because afterwards the dialog is closed and the text
    // has been replaced.
    bool stayedOpen = false;
    ui::COLORREF redColour = 0;
    const int result = Run(dlg, [&] {
        dlg.SetDlgItemText(CPIDFilteringDlg::IDC_EXPRESSION, QStringLiteral("5--6"));
        dlg.Item<QAbstractButton>(CPIDFilteringDlg::IDC_CLOSE)->click();
        stayedOpen = dlg.isVisible();
        redColour = edit->GetBkColor();
        // The text is correct again, but the dialog ends with Cancel, so the profile must still
        // hold no filter string.
        dlg.SetDlgItemText(CPIDFilteringDlg::IDC_EXPRESSION, QStringLiteral("5-6"));
        dlg.RouteCommand(ui::IDCANCEL);
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(redColour, house::kRejectedBk);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, "Not a correct expression!");
    // The type combines several flags; the mask leaves only the icon for the comparison.
    EXPECT_EQ(services.boxes[0].type & ui::MB_ICONMASK, unsigned(ui::MB_ICONERROR));
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_FALSE(profile.store().ReadString(ProfileSection::Get(), "PID Filter String").has_value());
}

TEST_F(PidFilteringDialogTest, TheExpressionFieldHasSeveralLinesInTheHouseColoursAndEnterMeansClose)
{
    CPIDFilteringDlg dlg(nullptr, {&store});
    auto* edit = dlg.Item<VzMultiLineEdit>(CPIDFilteringDlg::IDC_EXPRESSION);
    ASSERT_NE(edit, nullptr);
    EXPECT_GE(edit->height(), 2 * edit->fontMetrics().height());
    EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap); // a long expression scrolls sideways
    // Reads the palette anew at each call, so the same lambda follows the background through the
    // colour and enable changes below.
    const auto drawn = [&] { return ui::ToColorRef(edit->palette().color(QPalette::Base)); };
    EXPECT_EQ(drawn(), house::kNormalBk);
    EXPECT_EQ(ui::ToColorRef(edit->palette().color(QPalette::Text)), house::kText);
    edit->SetBkColor(house::kRejectedBk);
    EXPECT_EQ(drawn(), house::kRejectedBk);
    // Disabling shows the button face colour but does not forget the one that was set: enabling
    // brings back the rejected colour, not the normal one.
    edit->Enable(false);
    EXPECT_EQ(drawn(), ui::SysColorButtonFace());
    edit->Enable(true);
    EXPECT_EQ(drawn(), house::kRejectedBk);
    edit->SetBkColor(house::kNormalBk);

    // Enter in the field is the default button's, not a line break.
    const int result = Run(dlg, [&] {
        edit->setFocus();
        edit->setPlainText(QStringLiteral("  101-120  3560 "));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(result, ui::IDOK);
    // A line break inserted by the key would show up in this text.
    EXPECT_EQ(dlg.Expression(), "  101-120  3560 ");
    EXPECT_EQ(profile.store().ReadString(ProfileSection::Get(), "PID Filter String").value_or(""), "  101-120  3560 ");
}

TEST_F(PidFilteringDialogTest, FocusLossChecksAndACorrectedExpressionTurnsBack)
{
    CPIDFilteringDlg dlg(nullptr, {&store});
    // Shown without a modal loop, so the test itself has to let events run, which the waits below
    // do after each change of focus.
    dlg.show();
    auto* edit = dlg.Item<VzMultiLineEdit>(CPIDFilteringDlg::IDC_EXPRESSION);
    auto* other = dlg.Item<QWidget>(CPIDFilteringDlg::IDC_POSITIVE);
    dlg.activateWindow();
    edit->setFocus();
    ASSERT_TRUE(testsupport::WaitHandlingEvents([&] { return edit->hasFocus(); }));
    edit->setPlainText(QStringLiteral("5a"));
    other->setFocus();
    // The wait is for the message box, since the check need not have run by the time setFocus
    // returns.
    ASSERT_TRUE(testsupport::WaitHandlingEvents([&] { return !services.boxes.empty(); }));
    EXPECT_EQ(services.boxes[0].text, "Unexpected character. Please check your expression");
    EXPECT_EQ(edit->GetBkColor(), house::kRejectedBk);
    // The refused text stays in the field for the operator to correct.
    EXPECT_EQ(dlg.Expression(), "5a");
    EXPECT_FALSE(dlg.ExpressionValid());

    edit->setFocus();
    ASSERT_TRUE(testsupport::WaitHandlingEvents([&] { return edit->hasFocus(); }));
    edit->setPlainText(QStringLiteral("5 6"));
    other->setFocus();
    // A correct expression shows no box, so the wait goes by the valid flag instead. It was false
    // after "5a" and can only turn true through a new check.
    ASSERT_TRUE(testsupport::WaitHandlingEvents([&] { return dlg.ExpressionValid(); }));
    EXPECT_EQ(edit->GetBkColor(), house::kNormalBk);
    EXPECT_EQ(services.boxes.size(), 1u);
}

TEST_F(PidFilteringDialogTest, CancelWritesNothingAndLeavesTheStoreAlone)
{
    CPIDFilteringDlg dlg(nullptr, {&store});
    const int result = Run(dlg, [&] {
        dlg.SetDlgItemText(CPIDFilteringDlg::IDC_EXPRESSION, QStringLiteral("1-2-3"));
        // Called directly, because setting the text moves no focus. The failed check must not keep
        // Cancel from ending the dialog.
        dlg.CheckExpression(); // what a focus loss does
        dlg.Item<QAbstractButton>(CPIDFilteringDlg::IDC_POSITIVE)->click();
        dlg.RouteCommand(ui::IDCANCEL);
    });
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_FALSE(profile.store().ReadString(ProfileSection::Get(), "PID Filter String").has_value());
    EXPECT_FALSE(profile.store().ReadInt(ProfileSection::Get(), "PID Filter Positive").has_value());
    // These are still the values from the fixture's constructor, although the positive box was
    // clicked.
    EXPECT_EQ(store.GetPidFilterString(), "100-200");
    EXPECT_FALSE(store.GetPidFilterPositive());
}

} // namespace

namespace {

// Closing takes the focus from the field, which would normally run the check. With "5a" in it a
// check would show a box, so the empty list proves that none took place.
TEST_F(PidFilteringDialogTest, EscapeWithTheFocusInAWrongExpressionChecksNothing)
{
    CPIDFilteringDlg dlg(nullptr, {&store});
    auto* edit = dlg.Item<VzMultiLineEdit>(CPIDFilteringDlg::IDC_EXPRESSION);
    bool focused = false;
    const int result = Run(dlg, [&] {
        dlg.activateWindow();
        edit->setFocus();
        // Recorded for the test's end, because without the focus in the field the empty box list
        // would prove nothing.
        focused = testsupport::WaitHandlingEvents([&] { return edit->hasFocus(); });
        edit->setPlainText(QStringLiteral("5a"));
        dlg.RouteCommand(ui::IDCANCEL);
    });
    EXPECT_TRUE(focused);
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_TRUE(services.boxes.empty());
}

TEST_F(PidFilteringDialogTest, ClickingCloseFromAWrongExpressionShowsOneMessage)
{
    CPIDFilteringDlg dlg(nullptr, {&store});
    auto* edit = dlg.Item<VzMultiLineEdit>(CPIDFilteringDlg::IDC_EXPRESSION);
    auto* close = dlg.Item<QPushButton>(CPIDFilteringDlg::IDC_CLOSE);
    bool stayedOpen = false;
    Run(dlg, [&] {
        dlg.activateWindow();
        edit->setFocus();
        testsupport::WaitHandlingEvents([&] { return edit->hasFocus(); });
        edit->setPlainText(QStringLiteral("5 -6"));
        // click() alone does not move the focus, so the focus loss is made by hand. Focus loss and
        // Close both have a reason to check "5 -6", yet only one box may appear.
        close->setFocus(); // what a click on the button does first
        close->click();
        stayedOpen = dlg.isVisible();
        dlg.RouteCommand(ui::IDCANCEL);
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(services.boxes.size(), 1u);
}

} // namespace
