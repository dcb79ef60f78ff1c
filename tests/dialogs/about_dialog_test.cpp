// The About box: the version line and the link.
#include "AboutDlg.h"
#include "controls/Label.h"
#include "controls/ProgramResources.h"
#include "support/FakeServices.h"
#include "support/QtTestApp.h"
#include "ui/BitmapTable.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using namespace testsupport;

// Installs the program's resources before a test builds its dialog, and holds the fake services
// that record each address the dialog asks to open. No browser is needed, because the click test
// reads the recorded list instead.
class AboutDialogTest : public testsupport::QtTest {
protected:
    AboutDialogTest() { InstallProgramResources(); }
    FakeServices services;
};

TEST_F(AboutDialogTest, ShowsTheVersionLineAndABlueUnderlinedLink)
{
    CAboutDlg dlg;
    dlg.InitDialog();
    EXPECT_EQ(dlg.GetWindowText(), "About KELVRA");
    EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_VERSION), "Version 2.38.24 Build 385");
    EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::IDC_PRODUCT), "KELVRA Advanced TS/SDI Capturing Software");
    CLabel* link = dlg.Item<CLabel>(CAboutDlg::IDC_LINK);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetWindowText(), "https://www.vereze.example/kelvra");
    // The colour has its blue part in the highest of the three bytes, so 0xFF0000 is pure blue
    // here, not red.
    EXPECT_EQ(link->GetTextColor(), 0xFF0000u);
    EXPECT_TRUE(link->LabelFont().underline());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(AboutDialogTest, TheLogoIsThePictureOfTheProgramsBitmap)
{
    CAboutDlg dlg;
    const QImage logo = ui::LoadBitmap(IDB_PRODUCT_LOGO);
    // Stops the test on a missing bitmap, since two empty images would compare as equal further
    // down.
    ASSERT_FALSE(logo.isNull());
    ASSERT_NE(dlg.Logo(), nullptr);
    // A pixmap may hold its pixels in another format than the loaded image, so it is converted
    // back before the two are compared.
    const QImage shown = dlg.Logo()->pixmap().toImage().convertToFormat(logo.format());
    EXPECT_EQ(shown, logo);
    // The label must be at least as large as the picture, or part of the logo would be cut off.
    EXPECT_TRUE(dlg.Logo()->geometry().contains(QRect(dlg.Logo()->pos(), logo.size())));
    // An id without a bitmap gives an empty picture, not a failure.
    EXPECT_TRUE(ui::LoadBitmap(4242).isNull());
}

TEST_F(AboutDialogTest, AClickOnTheLinkOpensTheAddress)
{
    CAboutDlg dlg;
    dlg.show();
    CLabel* link = dlg.Item<CLabel>(CAboutDlg::IDC_LINK);
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    // The count is asserted first because the next line reads element 0.
    ASSERT_EQ(services.opened.size(), 1u);
    EXPECT_EQ(services.opened[0], "https://www.vereze.example/kelvra");
}

TEST_F(AboutDialogTest, OkAndEscapeEndTheDialog)
{
    for (int id : {int(ui::IDOK), int(ui::IDCANCEL)}) {
        CAboutDlg dlg;
        // DoModal blocks until the dialog ends, so the closing step is queued beforehand and runs
        // once the dialog's event loop turns. Tying the timer to dlg drops it if the dialog is
        // gone first.
        QTimer::singleShot(0, &dlg, [&dlg, id] {
            if (id == ui::IDOK)
                dlg.Item<QPushButton>(ui::IDOK)->click();
            else
                dlg.RouteCommand(id);
        });
        EXPECT_EQ(dlg.DoModal(), id);
    }
}

} // namespace
