/*
 * Sets the Fusion style with its palette and a 12-pixel font for the whole application; if Fusion
 * cannot be created, only the font is set.
 */
#include "ui/Style.h"

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>

namespace ui {

void ApplyFixedStyle()
{
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(style);
        QApplication::setPalette(style->standardPalette());
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
}

} // namespace ui
