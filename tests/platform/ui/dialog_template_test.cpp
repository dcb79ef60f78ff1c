// Dialogs built from control tables, and the up-down control with its buddy.
#include "support/QtTestApp.h"
#include "ui/Dialog.h"
#include "ui/DialogTemplate.h"
#include "ui/SpinButton.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using DialogTemplateTest = testsupport::QtTest;

// Being a type of its own, it lets the lookup by type below prove that the widget came from the
// test's callback.
struct Special : QLineEdit {
    using QLineEdit::QLineEdit;
};

TEST_F(DialogTemplateTest, ControlsAreMadePlacedAndFoundByTheirIds)
{
    using ui::ControlKind;
    const ui::ControlDef table[] = {
        {1002, ControlKind::DefaultButton, "Clear Alarm", {10, 10, 80, 24}, ui::CTL_DISABLED},
        {-1, ControlKind::Static, "Freq:", {10, 40, 40, 20}},
        {1109, ControlKind::Edit, "474.000", {60, 40, 80, 20}, ui::CTL_NUMBER},
        {1103, ControlKind::DropList, nullptr, {60, 70, 80, 20}, ui::CTL_HIDDEN},
        {1020, ControlKind::Custom, nullptr, {60, 100, 80, 20}},
        {1014, ControlKind::Edit, "Auto", {60, 130, 80, 20}, ui::CTL_READONLY},
    };
    ui::Dialog dlg;
    // The callback makes a widget for the Custom row alone and returns null for any other kind. It
    // uses the parent it is given, so the dialog's widget tree owns the result.
    ui::CreateControls(dlg, table, [](const ui::ControlDef& d, QWidget* parent) -> QWidget* {
        return d.kind == ui::ControlKind::Custom ? new Special(parent) : nullptr;
    });
    auto* clear = dlg.Item<QPushButton>(1002);
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isDefault());
    EXPECT_FALSE(dlg.IsWindowEnabled(1002));
    EXPECT_EQ(clear->geometry(), QRect(10, 10, 80, 24));
    // The digits-only setting does not touch text from the table: "474.000" keeps its dot.
    EXPECT_EQ(dlg.GetDlgItemText(1109), QStringLiteral("474.000"));
    EXPECT_FALSE(dlg.IsWindowVisible(1103));
    EXPECT_NE(dlg.Item<Special>(1020), nullptr);
    EXPECT_TRUE(dlg.Item<QLineEdit>(1014)->isReadOnly());
    // Labels that nobody addresses carry -1, which must not work as an id in a lookup.
    EXPECT_EQ(dlg.GetDlgItem(-1), nullptr);

    dlg.resize(200, 170);
    dlg.show();
    // Typing needs keyboard focus, which a field gets only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    auto* freq = dlg.Item<QLineEdit>(1109);
    freq->clear();
    freq->setFocus();
    // The letter and the dot are refused one key at a time, so 4, 7 and 4 remain.
    QTest::keyClicks(freq, QStringLiteral("4a7.4"));
    EXPECT_EQ(freq->text(), QStringLiteral("474")); // digits only
}

TEST_F(DialogTemplateTest, SpinKeepsItsBuddysNumberInRange)
{
    QLineEdit days;
    ui::SpinButton spin;
    spin.SetBuddy(&days);
    spin.SetRange(1, 365);
    spin.SetPos(1);
    EXPECT_EQ(days.text(), QStringLiteral("1"));
    // A step below the lower limit stays at 1 and does not wrap round to 365.
    spin.Step(-1);
    EXPECT_EQ(spin.GetPos(), 1);
    days.setText(QStringLiteral("500")); // typed freely, limited when read
    EXPECT_EQ(spin.GetPos(), 365);
    // Writing the limited value back is what makes the field itself show 365.
    spin.SetPos(spin.GetPos());
    EXPECT_EQ(days.text(), QStringLiteral("365"));
    days.setText(QStringLiteral("abc"));
    // Text that is not a number reads as the lower limit.
    EXPECT_EQ(spin.GetPos(), 1);
    spin.SetRange(1, 86400);
    spin.SetPos(86400);
    EXPECT_EQ(days.text(), QStringLiteral("86400")); // no thousands separator
}

} // namespace
