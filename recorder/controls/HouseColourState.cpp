/*
 * Writes one background and one text colour into a widget's palette for the active, inactive and
 * disabled groups alike, so the look does not change with focus or enabling until a caller passes
 * other colours.
 */
#include "controls/HouseColourState.h"

#include <QPalette>
#include <QWidget>

void PaintHouseColours(QWidget& widget, ui::COLORREF background, ui::COLORREF text, bool withButtonRoles)
{
    // Starting from the widget's own palette keeps the roles not set here.
    QPalette p = widget.palette();
    const QColor bk = ui::FromColorRef(background);
    const QColor fg = ui::FromColorRef(text);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, bk);
        p.setColor(group, QPalette::Text, fg);
        if (withButtonRoles) {
            for (auto role : {QPalette::Button, QPalette::Window})
                p.setColor(group, role, bk);
            for (auto role : {QPalette::ButtonText, QPalette::WindowText})
                p.setColor(group, role, fg);
        }
    }
    widget.setPalette(p);
    widget.update();
}
