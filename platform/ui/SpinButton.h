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

    void SetBuddy(QLineEdit* edit);
    QLineEdit* GetBuddy() const { return buddy; }
    void SetRange(int from, int to);
    int Lower() const { return low; }
    int Upper() const { return high; }
    // Limits to the range and writes the buddy's text.
    void SetPos(int pos);
    // The buddy's number limited to the range (the lower bound when it is
    // not a number).
    int GetPos() const;
    // Thousands separators in the buddy's text (off by default).
    void SetThousands(bool on) { thousands = on; }

    void Step(int delta);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QLineEdit* buddy = nullptr;
    QToolButton* up;
    QToolButton* down;
    int low = 0;
    int high = 100;
    bool thousands = false;
};

} // namespace ui
