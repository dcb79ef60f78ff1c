#pragma once
// A date or time picker that behaves as the platform's own: a click puts the
// field under the pointer (hours, minutes, day, ...) into the selection, so
// that the digits typed next replace that field.
#include <QDateTimeEdit>

namespace ui {

class DateTimePicker : public QDateTimeEdit {
public:
    // format: what the picker shows, e.g. "HH:mm:ss" or "yyyy/MM/dd".
    explicit DateTimePicker(const QString& format, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

} // namespace ui
