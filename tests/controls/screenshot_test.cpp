// Every control renders to a non-blank PNG (the images are kept in a
// private temporary folder for the run), and the gallery tool writes its
// screenshot.
#include "controls/ButtonST.h"
#include "controls/DigiStatic.h"
#include "controls/FmkStatusBar.h"
#include "res/HouseColors.h"
#include "controls/Label.h"
#include "controls/LedBitmaps.h"
#include "controls/LedButton.h"
#include "controls/MyListCtrl.h"
#include "controls/ProgramResources.h"
#include "controls/ProgressCtrlX.h"
#include "controls/TimerEdit.h"
#include "controls/VzCombo.h"
#include "controls/VzEdit.h"
#include "controls/VzIpAddr.h"
#include "common/ChildProcess.h"
#include "common/Tools.h"
#include "support/QtTestApp.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <functional>
#include <memory>
#include <set>

namespace {

using namespace testsupport;

// Both tests check pictures after a round trip through a PNG file. The first builds each control
// from a table of factories, gives it a size and counts the colours in its saved image; the second
// runs the gallery as a separate process and inspects the file it leaves. The fixture installs the
// program's resources before a test body runs, since some controls load icons or LED bitmaps by
// id. GoogleTest makes a new fixture for each test, so each gets a folder of its own.
class ScreenshotTest : public testsupport::QtTest {
protected:
    ScreenshotTest() { InstallProgramResources(); }

    // Saves the widget's picture and reads it back; the number of colours in it.
    size_t Shoot(QWidget& w, const QString& name)
    {
        const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        // EXPECT is used here because the ASSERT macros return without a value and so do not
        // compile in a function that returns one. After a failed save the code runs on: the image
        // is null, both loops do nothing and the result is 0, which also fails the caller's check.
        EXPECT_TRUE(w.grab().save(path, "PNG")) << name.toStdString();
        const QImage img(path);
        EXPECT_FALSE(img.isNull()) << name.toStdString();
        // The set keeps each colour once, so its size is the number of different colours. An
        // evenly filled, blank picture gives 1.
        std::set<QRgb> colours;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                colours.insert(img.pixel(x, y));
        return colours.size();
    }

    QString dir = testsupport::MakeTempDir();
};

TEST_F(ScreenshotTest, EveryControlInEveryStateRendersToANonBlankImage)
{
    using Make = std::function<std::unique_ptr<QWidget>()>;
    // Turns a setup step into a factory for an edit field that already holds a text. The inner
    // lambda captures f by value because it is called later from the table, when the parameter of
    // the outer one is long gone.
    auto edit = [](std::function<void(VzEdit&)> f) {
        return [f] {
            auto e = std::make_unique<VzEdit>();
            e->setText(QStringLiteral("474.000"));
            f(*e);
            return std::unique_ptr<QWidget>(std::move(e));
        };
    };
    // The table holds factories, not widgets. Each control is therefore created only when its turn
    // comes and destroyed at the end of that turn, so a new entry needs just a name and a
    // function. The name is also the file name, so it must be unique or a later picture overwrites
    // an earlier one.
    const std::pair<const char*, Make> shots[] = {
        {"edit-normal", edit([](VzEdit&) {})},
        {"edit-rejected", edit([](VzEdit& e) { e.SetBkColor(house::kRejectedBk); })},
        {"edit-readonly", edit([](VzEdit& e) { e.SetReadOnly(true); })},
        {"edit-disabled", edit([](VzEdit& e) { e.Enable(false); })},
        {"combo",
         [] {
             auto c = std::make_unique<VzCombo>();
             c->addItem(QStringLiteral("8 Mhz"));
             return std::unique_ptr<QWidget>(std::move(c));
         }},
        {"ip",
         [] {
             auto ip = std::make_unique<VzIpAddr>();
             ip->SetAddress(239, 1, 2, 3);
             return std::unique_ptr<QWidget>(std::move(ip));
         }},
        {"ip-disabled",
         [] {
             auto ip = std::make_unique<VzIpAddr>();
             ip->Enable(false);
             return std::unique_ptr<QWidget>(std::move(ip));
         }},
        {"timer-edit",
         [] {
             auto t = std::make_unique<CTimerEdit>();
             // 3909 seconds are 1 hour, 5 minutes and 9 seconds, so every field shows a digit
             // other than 0.
             t->SetSeconds(3909);
             return std::unique_ptr<QWidget>(std::move(t));
         }},
        {"label-gradient",
         [] {
             auto l = std::make_unique<CLabel>();
             // As 0xBBGGRR these are a dark blue and a light blue. The setters return the label,
             // which lets the calls be chained.
             l->SetBackground(0x800000, 0xFFC080, true).SetLabelText(QStringLiteral("Gradient"));
             return std::unique_ptr<QWidget>(std::move(l));
         }},
        {"label-link",
         [] {
             auto l = std::make_unique<CLabel>();
             l->SetLabelText(QStringLiteral("http://www.vereze.com")).SetTextColor(0xFF0000).SetUnderline(true);
             return std::unique_ptr<QWidget>(std::move(l));
         }},
        {"led-off",
         [] {
             auto b = std::make_unique<CLedButton>();
             b->SetWindowText(QStringLiteral("Signal"));
             b->LoadLedBitmap(IDB_LED_GREEN_RED);
             return std::unique_ptr<QWidget>(std::move(b));
         }},
        {"led-on",
         [] {
             auto b = std::make_unique<CLedButton>();
             b->SetWindowText(QStringLiteral("Overflow"));
             b->LoadLedBitmap(IDB_LED_GREEN_ORANGE);
             // Checked, unlike the "led-off" button above, so that both states of the LED get
             // drawn.
             b->SetCheck(1);
             return std::unique_ptr<QWidget>(std::move(b));
         }},
        {"icon-button",
         [] {
             auto b = std::make_unique<CButtonST>();
             b->SetIcon(IDI_RECORD);
             return std::unique_ptr<QWidget>(std::move(b));
         }},
        {"seven-segment",
         [] {
             auto d = std::make_unique<CDigiStatic>();
             d->SetBkColor(0x604000);
             d->SetColor(0x0A3C50, 0x40C4FF);
             d->SetText(QStringLiteral("00:12:34"));
             return std::unique_ptr<QWidget>(std::move(d));
         }},
        {"progress",
         [] {
             auto p = std::make_unique<CProgressCtrlX>();
             p->SetBkColor(0xE6FFFF);
             // A position between the ends leaves both filled and empty bar in the picture.
             p->SetPos(40);
             return std::unique_ptr<QWidget>(std::move(p));
         }},
        {"schedule-list",
         [] {
             auto l = std::make_unique<CMyListCtrl>();
             l->InitColumns();
             l->InsertItem(0, QStringLiteral("1"));
             return std::unique_ptr<QWidget>(std::move(l));
         }},
        {"status-bar",
         [] {
             auto s = std::make_unique<CFmkStatusBar>();
             s->SetMessageText(QStringLiteral("Ready"));
             return std::unique_ptr<QWidget>(std::move(s));
         }},
    };
    for (const auto& [name, make] : shots) {
        std::unique_ptr<QWidget> w = make();
        // expandedTo takes the larger value in each direction: a hint of 80 x 30 becomes 160 x 30.
        // A widget without a hint of its own reports -1 x -1 and gets the full 160 x 24, so no
        // picture is empty.
        w->resize(w->sizeHint().expandedTo(QSize(160, 24)));
        // Two colours are the least that proves something was drawn on the background.
        EXPECT_GE(Shoot(*w, QString::fromLatin1(name)), 2u) << name;
    }
}

TEST_F(ScreenshotTest, GalleryToolWritesItsScreenshot)
{
    const QString bin = QString::fromStdString(testsupport::ToolPath("ui-gallery"));
    // The gallery is a separate program that a build may leave out. The test is then skipped, not
    // failed.
    if (!QFileInfo::exists(bin))
        GTEST_SKIP() << "ui-gallery not built";
    const QString out = dir + QStringLiteral("/gallery.png");
    // The tool runs as a child process with a limit of 60 seconds. Its output is added to the
    // message if the exit code is not 0.
    const testsupport::CommandResult run =
        testsupport::RunCommand({bin.toStdString(), "--screenshot", out.toStdString()}, std::chrono::seconds(60));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const QImage img(out);
    // Stops here if there is no readable picture, as the size checks would only repeat that
    // failure with a width and height of 0.
    ASSERT_FALSE(img.isNull());
    EXPECT_GT(img.width(), 400);
    EXPECT_GT(img.height(), 400);
}

} // namespace
