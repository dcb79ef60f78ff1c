#pragma once
// An edit field in the house colours: light blue background, dark blue text,
// the button-face colour when disabled, light yellow when read-only.
#include "controls/HouseColourState.h"
#include "ui/ColorRef.h"
#include "ui/ControlId.h"

#include <QLineEdit>

class VzEdit : public QLineEdit, public ui::EnableControl {
public:
    explicit VzEdit(QWidget* parent = nullptr);

    // Disabling shows the button-face colour; the stored colour stays and
    // comes back on enabling.
    void Enable(bool enable) override;
    // Only a different colour changes anything (a red entry stays red).
    void SetBkColor(ui::COLORREF colour);
    // Forces the read-only or the normal background, whatever was set before.
    void SetReadOnly(bool on);
    void ResetTextColor();
    // Sets the text only when it differs, so an unchanged value causes no
    // change notification and no caret movement.
    void SetTextIfChanged(const QString& text);

    ui::COLORREF GetBkColor() const { return colours.bk; }
    ui::COLORREF GetTextColor() const { return colours.text; }
    ui::COLORREF GetBrushColor() const { return colours.brush; }
    bool IsReadOnlyFlag() const { return readOnly; }
    // The colour the field's background is drawn in now.
    ui::COLORREF DrawnBkColor() const;

protected:
    void SetTextColour(ui::COLORREF colour);
    void RebuildBrush(ui::COLORREF colour);
    void changeEvent(QEvent* e) override;

private:
    void ApplyPalette();

    HouseColourState colours;
    bool readOnly = false;
};
