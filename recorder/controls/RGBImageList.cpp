/*
 * Recolours an LED bitmap through its colour table, leaving the pixel indices alone, and keeps the
 * result as the pixmap that Source cuts images from.
 */
#include "controls/RGBImageList.h"

#include "controls/LedBitmaps.h"

#include <QPalette>

bool CRGBImageList::Load(int resourceId, const QPalette& palette)
{
    QImage image = MakeLedBitmap(resourceId);
    if (image.isNull())
        return false;
    QList<QRgb> table = image.colorTable();
    // The corner is tested before the greys, so an entry equal to both gets the window colour,
    // wherever its pixels lie.
    const QRgb corner = image.color(image.pixelIndex(0, 0));
    for (QRgb& c : table) {
        if (c == corner)
            c = palette.color(QPalette::Window).rgb();
        else if (c == qRgb(128, 128, 128))
            c = palette.color(QPalette::Dark).rgb();
        else if (c == qRgb(192, 192, 192))
            c = palette.color(QPalette::Button).rgb();
        else if (c == qRgb(223, 223, 223))
            c = palette.color(QPalette::Midlight).rgb();
    }
    // colorTable() returned a copy, so the new colours count only once set here.
    image.setColorTable(table);
    pixmap = QPixmap::fromImage(image);
    return !pixmap.isNull();
}

QRect CRGBImageList::Source(int index) const
{
    return QRect(index == 0 ? 0 : kImageWidth, 0, kImageWidth, ImageHeight());
}
