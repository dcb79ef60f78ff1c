#pragma once
// An up-down control that keeps a number in its buddy edit field within a
// range. The buddy may be typed into freely; GetPos reads it back limited
// to the range, and SetPos writes it.
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace ui {

class SpinButton : public QWidget {
public:
    explicit SpinButton(QWidget* parent = nullptr);

    void SetBuddy(QLineEdit* buddy);
    QLineEdit* GetBuddy() const { return buddy_; }
    void SetRange(int low, int high);
    int Lower() const { return low_; }
    int Upper() const { return high_; }
    // Limits to the range and writes the buddy's text.
    void SetPos(int pos);
    // The buddy's number limited to the range (the lower bound when it is
    // not a number).
    int GetPos() const;
    // Thousands separators in the buddy's text (off by default).
    void SetThousands(bool on) { thousands_ = on; }

    void Step(int delta);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QLineEdit* buddy_ = nullptr;
    QToolButton* up_;
    QToolButton* down_;
    int low_ = 0;
    int high_ = 100;
    bool thousands_ = false;
};

} // namespace ui
