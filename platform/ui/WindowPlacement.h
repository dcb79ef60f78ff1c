#pragma once
// Window placement helpers: bringing a stored position back onto a screen,
// and the entries that the window menu of the original platform carried.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

class QWidget;

namespace ui {

class Dialog;

// The top-left corner at which a frame of this size lies on one of the
// screens: the stored position when the frame's top-left part is visible on
// one of them, else the same position moved onto the nearest screen.
QPoint PlaceOnScreen(QPoint topLeft, QSize frame, const std::vector<QRect>& screens);
// The same for the screens of the current display.
QPoint PlaceOnScreen(QPoint topLeft, QSize frame);

// Qt has no window menu of its own: the entry goes into the window's
// context menu (right click on its background) and routes id as a command.
void AddSystemMenuItem(Dialog& dialog, int id, const QString& text);

// The control id of the widget that has the focus within root, or of the
// nearest enclosing control that has one (the four fields of an IP address
// report the address control); 0 when none has an id.
int FocusedControlId(const QWidget* root);

} // namespace ui
