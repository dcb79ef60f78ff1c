/*
 * Holds the field's stored colours and paints them through ApplyPalette after each change, so no
 * setter touches the palette itself.
 */
#include "controls/VzEdit.h"

#include "res/HouseColors.h"

#include <QEvent>

VzEdit::VzEdit(QWidget* parent) : QLineEdit(parent) { ApplyPalette(); }

void VzEdit::Enable(bool enable)
{
    colours.Enable(enable);
    ApplyPalette();
    setEnabled(enable);
}

void VzEdit::SetBkColor(ui::COLORREF colour)
{
    if (colour == colours.bk)
        return;
    colours.bk = colour;
    RebuildBrush(colour);
}

void VzEdit::SetReadOnly(bool on)
{
    readOnly = on;
    colours.bk = on ? house::kReadOnlyBk : house::kNormalBk;
    colours.text = house::kText;
    // SetBkColor would return at once, as colours.bk already holds this colour, so the brush is
    // rebuilt directly.
    RebuildBrush(colours.bk);
    setReadOnly(on);
}

void VzEdit::ResetTextColor()
{
    if (colours.text != house::kText)
        SetTextColour(house::kText);
}

void VzEdit::SetTextIfChanged(const QString& text)
{
    if (this->text() != text)
        setText(text);
}

ui::COLORREF VzEdit::DrawnBkColor() const { return colours.Drawn(isEnabled()); }

void VzEdit::SetTextColour(ui::COLORREF colour)
{
    colours.text = colour;
    ApplyPalette();
}

void VzEdit::RebuildBrush(ui::COLORREF colour)
{
    colours.brush = colour;
    ApplyPalette();
}

void VzEdit::changeEvent(QEvent* e)
{
    QLineEdit::changeEvent(e);
    // Catches setEnabled on the field or a parent, and in Enable it repaints once isEnabled()
    // gives the new state.
    if (e->type() == QEvent::EnabledChange)
        ApplyPalette();
}

void VzEdit::ApplyPalette() { PaintHouseColours(*this, DrawnBkColor(), colours.text); }
