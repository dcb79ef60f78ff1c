// The progress bar's text in one colour over the filled bar and in another
// over the background.
#include "support/QtTestApp.h"

#include "controls/ProgressCtrlX.h"
#include "ui/ColorRef.h"

#include <QFont>
#include <QImage>

using testsupport::QtTest;

namespace {

using namespace testsupport;

// Pixels of exactly this colour in columns [from, to).
int CountColour(const QImage& image, QColor colour, int from, int to)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = from; x < to; ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}

} // namespace

class ProgressTextColoursTest : public QtTest {};

TEST_F(ProgressTextColoursTest, TheTextChangesColourWhereTheBarEnds)
{
    CProgressCtrlX bar;
    bar.resize(200, 24);
    bar.SetRange(0, 100);
    QFont font = bar.font();
    font.setPixelSize(18);
    font.setBold(true);
    bar.setFont(font);
    bar.SetGradientColors(0x000000, 0x000000); // a black bar
    bar.SetBkColor(0xFF0000);                  // on blue
    bar.SetWindowText(QStringLiteral("IIIIIIIIIIIIIIIIIIII"));
    bar.SetTextColor(0x0000FF, 0x00FF00); // red over the bar, green over the background
    bar.SetPos(50);
    EXPECT_EQ(bar.GetTextColorOverBar(), 0x0000FFu);
    EXPECT_EQ(bar.GetTextColorOverBackground(), 0x00FF00u);

    const QImage image = bar.grab().toImage();
    const int middle = image.width() / 2;
    // Red text pixels only over the bar, green ones only beside it.
    EXPECT_GT(CountColour(image, Qt::red, 2, middle - 1), 20);
    EXPECT_EQ(CountColour(image, Qt::red, middle + 1, image.width() - 2), 0);
    EXPECT_GT(CountColour(image, Qt::green, middle + 1, image.width() - 2), 20);
    EXPECT_EQ(CountColour(image, Qt::green, 2, middle - 1), 0);

    // One colour for the whole text, as before.
    bar.SetTextColor(0x0000FF);
    EXPECT_EQ(bar.GetTextColorOverBar(), 0x0000FFu);
    EXPECT_EQ(bar.GetTextColorOverBackground(), 0x0000FFu);
}
