/*
 * Colours a line edit according to its enabled and read-only state. The setters change colours_
 * and then have ApplyPalette paint the background that DrawnBkColor picks. changeEvent paints
 * again, which also covers a field disabled through its parent.
 */
#include "VzEdit.h"

#include "HouseColors.h"

#include <QEvent>

VzEdit::VzEdit(QWidget* parent) : QLineEdit(parent) { ApplyPalette(); }

void VzEdit::Enable(bool enable)
{
    colours_.Enable(enable);
    ApplyPalette();
    // ApplyPalette above still saw the old isEnabled(); the change event raised here paints for
    // the new one.
    setEnabled(enable);
}

void VzEdit::SetBkColor(ui::COLORREF colour)
{
    if (colour == colours_.bk)
        return;
    colours_.bk = colour;
    RebuildBrush(colour);
}

void VzEdit::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    // Replaces any background and text colour set earlier, in both directions.
    colours_.bk = readOnly ? house::kReadOnlyBk : house::kNormalBk;
    colours_.text = house::kText;
    RebuildBrush(colours_.bk);
    setReadOnly(readOnly);
}

void VzEdit::ResetTextColor()
{
    if (colours_.text != house::kText)
        SetTextColour(house::kText);
}

void VzEdit::SetTextIfChanged(const QString& text)
{
    // setText moves the cursor to the end and clears the undo history, so equal text is left
    // alone.
    if (this->text() != text)
        setText(text);
}

ui::COLORREF VzEdit::DrawnBkColor() const { return colours_.Drawn(isEnabled()); }

void VzEdit::SetTextColour(ui::COLORREF colour)
{
    colours_.text = colour;
    ApplyPalette();
}

void VzEdit::RebuildBrush(ui::COLORREF colour)
{
    colours_.brush = colour;
    ApplyPalette();
}

void VzEdit::changeEvent(QEvent* e)
{
    QLineEdit::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        ApplyPalette();
}

void VzEdit::ApplyPalette() { PaintHouseColours(*this, DrawnBkColor(), colours_.text); }
