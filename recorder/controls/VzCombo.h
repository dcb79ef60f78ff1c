/*
 * A combo box that stores its own background, text and brush colours and derives the drawn
 * background from them and the enabled state.
 */
#pragma once
// A combo box in the house colours (see VzEdit).
#include "controls/HouseColourState.h"
#include "ui/ColorRef.h"
#include "ui/ControlId.h"

#include <QComboBox>

class VzCombo : public QComboBox, public ui::EnableControl {
public:
    explicit VzCombo(QWidget* parent = nullptr);

    void Enable(bool enable) override;
    void SetBkColor(ui::COLORREF colour);
    // Changes the brush colour alone; unlike SetBkColor it leaves what GetBkColor returns.
    void RebuildBrush(ui::COLORREF colour);

    ui::COLORREF GetBkColor() const { return colours.bk; }
    ui::COLORREF GetTextColor() const { return colours.text; }
    ui::COLORREF GetBrushColor() const { return colours.brush; }
    ui::COLORREF DrawnBkColor() const;

protected:
    void changeEvent(QEvent* e) override;

private:
    void ApplyPalette();

    HouseColourState colours;
};
