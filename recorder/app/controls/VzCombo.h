/*
 * Declares a combo box that keeps its chosen background apart from the brush it last painted with.
 */
#pragma once
// A combo box in the house colours (see VzEdit).
#include "ui/ColorRef.h"
#include "ui/ControlId.h"

#include <QComboBox>

class VzCombo : public QComboBox, public ui::EnableControl {
public:
    explicit VzCombo(QWidget* parent = nullptr);

    void Enable(bool enable) override;
    void SetBkColor(ui::COLORREF colour);
    // Leaves bkColour_ alone, so the colour given here lasts until Enable(true) or SetBkColor sets
    // the brush again.
    void RebuildBrush(ui::COLORREF colour);

    ui::COLORREF GetBkColor() const { return bkColour_; }
    ui::COLORREF GetTextColor() const { return textColour_; }
    ui::COLORREF GetBrushColor() const { return brushColour_; }
    ui::COLORREF DrawnBkColor() const;

protected:
    void changeEvent(QEvent* e) override;

private:
    void ApplyPalette();

    ui::COLORREF bkColour_;
    ui::COLORREF textColour_;
    ui::COLORREF brushColour_;
};
