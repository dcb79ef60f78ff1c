/*
 * Each colour setter stores its colour and then reapplies the palette, whose background
 * DrawnBkColor picks by the enabled state.
 */
#include "controls/VzCombo.h"

#include <QEvent>

VzCombo::VzCombo(QWidget* parent) : QComboBox(parent) { ApplyPalette(); }

void VzCombo::Enable(bool enable)
{
    colours.Enable(enable);
    ApplyPalette();
    setEnabled(enable);
}

void VzCombo::SetBkColor(ui::COLORREF colour)
{
    colours.bk = colour;
    RebuildBrush(colour);
}

void VzCombo::RebuildBrush(ui::COLORREF colour)
{
    colours.brush = colour;
    ApplyPalette();
}

ui::COLORREF VzCombo::DrawnBkColor() const { return colours.Drawn(isEnabled()); }

void VzCombo::changeEvent(QEvent* e)
{
    QComboBox::changeEvent(e);
    // setEnabled, called here or on a parent, does not pass through Enable, yet the drawn
    // background depends on it.
    if (e->type() == QEvent::EnabledChange)
        ApplyPalette();
}

void VzCombo::ApplyPalette() { PaintHouseColours(*this, DrawnBkColor(), colours.text, true); }
