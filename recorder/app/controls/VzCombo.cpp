/*
 * Colours a combo box by writing its background and text colours into the palette. Enable and
 * SetBkColor go through RebuildBrush to ApplyPalette, which paints the colour DrawnBkColor picks:
 * the brush while enabled, the button face while disabled.
 */
#include "VzCombo.h"

#include "HouseColors.h"

#include <QEvent>

VzCombo::VzCombo(QWidget* parent)
    : QComboBox(parent),
      bkColour_(house::kNormalBk),
      textColour_(house::kText),
      brushColour_(house::kNormalBk)
{
    ApplyPalette();
}

void VzCombo::Enable(bool enable)
{
    // The brush is set first, so the change event that setEnabled raises already paints with it.
    RebuildBrush(enable ? bkColour_ : ui::SysColorButtonFace());
    setEnabled(enable);
}

void VzCombo::SetBkColor(ui::COLORREF colour)
{
    bkColour_ = colour;
    RebuildBrush(colour);
}

void VzCombo::RebuildBrush(ui::COLORREF colour)
{
    brushColour_ = colour;
    ApplyPalette();
}

ui::COLORREF VzCombo::DrawnBkColor() const { return isEnabled() ? brushColour_ : ui::SysColorButtonFace(); }

void VzCombo::changeEvent(QEvent* e)
{
    QComboBox::changeEvent(e);
    // ApplyPalette calls setPalette, which raises a change event of another type; reacting to
    // EnabledChange alone prevents a loop.
    if (e->type() == QEvent::EnabledChange)
        ApplyPalette();
}

void VzCombo::ApplyPalette()
{
    QPalette p = palette();
    const QColor bk = ui::FromColorRef(DrawnBkColor());
    const QColor text = ui::FromColorRef(textColour_);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (auto role : {QPalette::Base, QPalette::Button, QPalette::Window})
            p.setColor(group, role, bk);
        for (auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
            p.setColor(group, role, text);
    }
    setPalette(p);
    update();
}
