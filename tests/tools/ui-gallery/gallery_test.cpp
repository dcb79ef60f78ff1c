#include "Gallery.h"

#include "controls/Label.h"
#include "support/QtTestApp.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace testsupport;

// True when a pixel of the picture's outermost rows and columns differs
// from the background: the text reaches the edge and is cut there.
bool TouchesTheEdge(const QImage& image)
{
    const QRgb background = image.pixel(image.width() / 2, 0);
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, 0) != background || image.pixel(x, image.height() - 1) != background)
            return true;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(0, y) != background || image.pixel(image.width() - 1, y) != background)
            return true;
    return false;
}

TEST(GalleryRotatedLabel, TheTurnedTextFitsInsideTheLabel)
{
    testsupport::EnsureApp();
    for (int degrees : {30, 45, 90, -30}) {
        SCOPED_TRACE(degrees);
        std::unique_ptr<CLabel> label(RotatedLabel(QStringLiteral("Rotated"), degrees));
        label->resize(label->minimumSize());
        const QImage image = label->grab().toImage();
        // Something was drawn, and none of it at the edge.
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = image.pixel(x, y) != image.pixel(0, 0);
        EXPECT_TRUE(drawn);
        EXPECT_FALSE(TouchesTheEdge(image));
    }
}

} // namespace
