/*
 * Routes typing in the duration field through the timer_edit rules instead of the line edit's own
 * editing. A key becomes an arrow step or one character, the rules answer with a value or a caret,
 * and SetSeconds turns the value back into text, so text and seconds stay in step.
 */
#include "controls/TimerEdit.h"

#include "controls/TimerEditLogic.h"
#include "ui/ControlId.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

CTimerEdit::CTimerEdit(QWidget* parent) : VzEdit(parent)
{
    // Every way in besides the keyboard would bypass the digit rules.
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Set directly, because SetSeconds would already notify during construction.
    setText(QString::fromLatin1(timer_edit::Format(kPattern, 0).text.c_str()));
}

int CTimerEdit::SelectionStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

void CTimerEdit::SetSeconds(unsigned value)
{
    const timer_edit::Shown shown = timer_edit::Format(kPattern, value);
    seconds = shown.seconds;
    // setText moves the caret to the end, so its place is read first and put back afterwards.
    const int caret = hasSelectedText() ? selectionEnd() : cursorPosition();
    SetTextIfChanged(QString::fromLatin1(shown.text.c_str()));
    setCursorPosition(caret);
    ui::SendNotify(this, kNotifyChanged);
}

void CTimerEdit::keyPressEvent(QKeyEvent* e)
{
    if (!isEnabled() || isReadOnly()) {
        VzEdit::keyPressEvent(e);
        return;
    }
    const int key = e->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const timer_edit::ArrowResult r = timer_edit::Arrow(kPattern, SelectionStart(), seconds, key == Qt::Key_Up);
        // With the caret at 8, behind the last digit, inPattern is false and the key does nothing.
        if (r.inPattern)
            SetSeconds(r.value);
        return;
    }
    if (key == Qt::Key_Insert || key == Qt::Key_Delete)
        return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab ||
        key == Qt::Key_Backtab) {
        e->ignore(); // the dialog's keys
        return;
    }
    char32_t ch = 0;
    // Ctrl+C becomes 3, which ApplyChar treats like any non-digit: nothing is copied and the caret
    // steps on.
    if (key == Qt::Key_Backspace)
        ch = 8;
    else if ((e->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        ch = char32_t(key - Qt::Key_A + 1); // copy, cut, paste arrive as control characters
    else if (!e->text().isEmpty())
        ch = e->text().toUcs4().value(0);
    if (ch == 0) {
        VzEdit::keyPressEvent(e); // Left, Right, Home, End move the caret
        return;
    }
    const std::string text = this->text().toStdString();
    const timer_edit::CharResult r = timer_edit::ApplyChar(kPattern, text, SelectionStart(), ch);
    // Typing 9 over the minutes' tens of "99:59:59" parses as 362399, which is cut to 359999
    // before the cast.
    if (r.valueChanged)
        SetSeconds(unsigned(std::clamp<long long>(r.newValue, 0, timer_edit::kMaxSeconds)));
    // Must follow SetSeconds, which puts the old caret back.
    setCursorPosition(r.caret);
}

void CTimerEdit::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::MiddleButton)
        return; // no selection paste
    VzEdit::mouseReleaseEvent(e);
}

void CTimerEdit::inputMethodEvent(QInputMethodEvent* e) { e->ignore(); }
