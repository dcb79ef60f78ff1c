#pragma once
// The colour state every input field of the house keeps: the background it
// was given, its text colour and the brush it draws with now. Disabling
// draws the button face without forgetting the background.
#include "res/HouseColors.h"
#include "ui/ColorRef.h"

class QWidget;

struct HouseColourState {
    ui::COLORREF bk = house::kNormalBk;
    ui::COLORREF text = house::kText;
    ui::COLORREF brush = house::kNormalBk;

    // The background drawn now.
    ui::COLORREF Drawn(bool enabled) const { return enabled ? brush : ui::SysColorButtonFace(); }
    // The brush for an enable change: the background, or the button face.
    void Enable(bool enable) { brush = enable ? bk : ui::SysColorButtonFace(); }
};

// Gives a widget's palette the background and text colour in every colour
// group (the disabled one too, so that the house colours show through);
// withButtonRoles also for the roles a combo box draws with.
void PaintHouseColours(QWidget& widget, ui::COLORREF background, ui::COLORREF text, bool withButtonRoles = false);
