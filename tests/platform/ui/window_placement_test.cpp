// Window placement: a stored position brought back onto a screen, the
// window-menu entry, and the control id of the focused widget.
#include "support/QtTestApp.h"
#include "ui/Dialog.h"
#include "ui/WindowPlacement.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

using testsupport::QtTest;

TEST(PlaceOnScreen, APositionOnAScreenStaysAndOneOutsideAllComesBack)
{
    const std::vector<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const QSize frame(800, 600);
    struct Case {
        QPoint stored;
        QPoint placed;
    };
    const Case cases[] = {
        {{100, 50}, {100, 50}},      // on the first screen
        {{2000, 100}, {2000, 100}},  // on the second
        {{1900, 100}, {1900, 100}},  // across the border, the title corner visible
        {{5000, 100}, {2400, 100}},  // right of everything: onto the second, whole frame shown
        {{100, 3000}, {100, 480}},   // below the first
        {{3300, 2000}, {2400, 424}}, // below and right of the second
        {{1910, 1070}, {1120, 480}}, // only a sliver visible
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::PlaceOnScreen(c.stored, frame, screens), c.placed) << c.stored.x() << "," << c.stored.y();
    EXPECT_EQ(ui::PlaceOnScreen(QPoint(7000, 7000), frame, {}), QPoint(7000, 7000));
}

class WindowLayerTest : public QtTest {};

TEST_F(WindowLayerTest, TheWindowMenuEntryRoutesItsCommand)
{
    ui::Dialog d;
    int chosen = 0;
    d.OnCommand(16, [&] { ++chosen; });
    ui::AddSystemMenuItem(d, 16, QStringLiteral("&About KELVRA..."));
    QAction* item = nullptr;
    for (QAction* a : d.actions())
        if (a->text() == QStringLiteral("&About KELVRA..."))
            item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(d.contextMenuPolicy(), Qt::ActionsContextMenu);
    item->trigger();
    EXPECT_EQ(chosen, 1);
}

TEST_F(WindowLayerTest, TheFocusInAChildFieldReportsTheEnclosingControl)
{
    ui::Dialog d;
    auto* composite = new QWidget(&d);
    auto* layout = new QHBoxLayout(composite);
    auto* part = new QLineEdit(composite);
    layout->addWidget(part);
    auto* plain = new QLineEdit(&d);
    d.AddControl(1128, composite);
    d.AddControl(1109, plain);
    d.resize(200, 80);
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    part->setFocus();
    ASSERT_TRUE(testsupport::WaitHandlingEvents([&] { return part->hasFocus(); }));
    EXPECT_EQ(ui::FocusedControlId(&d), 1128);
    plain->setFocus();
    ASSERT_TRUE(testsupport::WaitHandlingEvents([&] { return plain->hasFocus(); }));
    EXPECT_EQ(ui::FocusedControlId(&d), 1109);
    ui::Dialog other;
    EXPECT_EQ(ui::FocusedControlId(&other), 0);
}
