#pragma once
// The duration field: a number of seconds shown as "hh:mm:ss", changed digit
// by digit or with the Up and Down keys, never as free text. Every
// SetSeconds notifies the parent dialog with code kNotifyChanged.
#include "controls/VzEdit.h"

class CTimerEdit : public VzEdit {
public:
    static constexpr int kNotifyChanged = 1;
    static constexpr const char* kPattern = "hh:mm:ss";

    explicit CTimerEdit(QWidget* parent = nullptr);

    void SetSeconds(unsigned value);
    unsigned GetSeconds() const { return seconds; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    int SelectionStart() const;
    unsigned seconds = 0;
};
