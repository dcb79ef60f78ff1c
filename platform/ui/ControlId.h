#pragma once
// Numeric control ids on widgets, and notifications from a control to the
// window that holds it (code plus the control's id).
#include <QString>

class QWidget;

namespace ui {

void SetDlgCtrlID(QWidget* control, int id);
// 0 when the widget has no id.
int GetDlgCtrlID(const QWidget* control);

// Controls of our own that have a window text or a check state implement
// these, so that the dialog's text and check operations reach them.
class TextControl {
public:
    virtual ~TextControl() = default;
    virtual QString GetWindowText() const = 0;
    virtual void SetWindowText(const QString& text) = 0;
};

class CheckControl {
public:
    virtual ~CheckControl() = default;
    virtual int GetCheck() const = 0;
    virtual int SetCheck(int state) = 0;
};

// Controls whose enabling also changes their own look (background colours)
// implement this, so that the dialog's EnableWindow reaches it.
class EnableControl {
public:
    virtual ~EnableControl() = default;
    virtual void Enable(bool enable) = 0;
};

// List boxes that keep their own order (sorted ones) implement this, so
// that the dialog's ListAddString puts a line at its place.
class OrderedList {
public:
    virtual ~OrderedList() = default;
    // The index the line went to.
    virtual int AddString(const QString& text) = 0;
};

class NotifyTarget {
public:
    virtual ~NotifyTarget() = default;
    virtual void OnControlNotify(int id, int code, QWidget* control) = 0;
};

// Hands code to the nearest enclosing NotifyTarget; false when there is none.
bool SendNotify(QWidget* control, int code);

// True when w is root or lies inside root (popups of root included).
bool IsWithin(const QWidget* root, const QWidget* w);

} // namespace ui
