#pragma once
// The LED images of one button, loaded from a LED bitmap with its corner
// colour turned into the window background and its greys into the 3D colours.
#include <QPixmap>

class QPalette;

class CRGBImageList {
public:
    static constexpr int kImageWidth = 15;

    virtual ~CRGBImageList() = default;

    bool Load(int resourceId, const QPalette& palette);
    bool IsLoaded() const { return !pixmap.isNull(); }
    int ImageWidth() const { return kImageWidth; }
    int ImageHeight() const { return pixmap.height(); }
    // Image 0 at x 0, any other index at x 15.
    QRect Source(int index) const;
    const QPixmap& Pixmap() const { return pixmap; }

private:
    QPixmap pixmap;
};
