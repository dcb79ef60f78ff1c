/*
 * Repaints from the stored colours whenever they or the enabled state change, and holds Enter back
 * before the text edit can insert a line break.
 */
#include "controls/VzMultiLineEdit.h"

#include <QEvent>
#include <QKeyEvent>

VzMultiLineEdit::VzMultiLineEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
    ApplyPalette();
}

void VzMultiLineEdit::Enable(bool enable)
{
    colours.Enable(enable);
    ApplyPalette();
    setEnabled(enable);
}

void VzMultiLineEdit::SetBkColor(ui::COLORREF colour)
{
    if (colour == colours.bk)
        return;
    colours.bk = colour;
    colours.brush = colour;
    ApplyPalette();
}

void VzMultiLineEdit::keyPressEvent(QKeyEvent* e)
{
    // Modifiers are not looked at, so Shift+Enter goes to the dialog too.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->ignore(); // the dialog presses its default button
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void VzMultiLineEdit::changeEvent(QEvent* e)
{
    QPlainTextEdit::changeEvent(e);
    // Also covers a parent being disabled, which never calls Enable.
    if (e->type() == QEvent::EnabledChange)
        ApplyPalette();
}

void VzMultiLineEdit::ApplyPalette() { PaintHouseColours(*this, DrawnBkColor(), colours.text); }
