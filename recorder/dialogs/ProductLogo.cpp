/*
 * Paints a blue gradient at the requested size and centres the product name on it, with a font
 * half the pixmap's height.
 */
#include "ProductLogo.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

QPixmap ProductLogo(const QSize& size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    QLinearGradient band(0, 0, size.width(), 0);
    band.setColorAt(0, QColor(0, 32, 96));
    band.setColorAt(1, QColor(0, 112, 192));
    // A new QPixmap holds undefined pixels, so the band covers all of it.
    p.fillRect(pixmap.rect(), band);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(size.height() / 2);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("KELVRA"));
    return pixmap;
}
