#include "ui/DateTimePicker.h"

#include <QLineEdit>
#include <QMouseEvent>

namespace ui {

DateTimePicker::DateTimePicker(const QString& format, QWidget* parent) : QDateTimeEdit(parent)
{
    setDisplayFormat(format);
    lineEdit()->installEventFilter(this);
}

bool DateTimePicker::eventFilter(QObject* watched, QEvent* e)
{
    const bool handled = QDateTimeEdit::eventFilter(watched, e);
    // A click (not a drag that selected text itself) selects its field; the
    // field follows the caret the click has just placed.
    if (watched == lineEdit() && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText())
        setSelectedSection(currentSection());
    return handled;
}

} // namespace ui
