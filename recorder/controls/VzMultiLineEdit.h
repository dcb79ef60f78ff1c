#pragma once
// A multi-line edit field in the house colours, as VzEdit: light blue
// background, dark blue text, the button-face colour when disabled. Lines do
// not wrap (a long one scrolls sideways); Enter belongs to the dialog's
// default button and Tab moves on, as in a single-line field.
#include "controls/HouseColourState.h"
#include "ui/ColorRef.h"
#include "ui/ControlId.h"

#include <QPlainTextEdit>

class VzMultiLineEdit : public QPlainTextEdit, public ui::EnableControl {
public:
    explicit VzMultiLineEdit(QWidget* parent = nullptr);

    void Enable(bool enable) override;
    // Only a different colour changes anything (a red entry stays red).
    void SetBkColor(ui::COLORREF colour);

    ui::COLORREF GetBkColor() const { return colours.bk; }
    ui::COLORREF GetTextColor() const { return colours.text; }
    // The colour the field's background is drawn in now.
    ui::COLORREF DrawnBkColor() const { return colours.Drawn(isEnabled()); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void ApplyPalette();

    HouseColourState colours;
};
