#include "VzEdit.h"

#include "HouseColors.h"

#include <QEvent>

VzEdit::VzEdit(QWidget* parent)
    : QLineEdit(parent),
      bkColour_(house::kNormalBk),
      textColour_(house::kText),
      brushColour_(house::kNormalBk)
{
    ApplyPalette();
}

void VzEdit::Enable(bool enable)
{
    RebuildBrush(enable ? bkColour_ : ui::SysColorButtonFace());
    setEnabled(enable);
}

void VzEdit::SetBkColor(ui::COLORREF colour)
{
    if (colour == bkColour_)
        return;
    bkColour_ = colour;
    RebuildBrush(colour);
}

void VzEdit::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    bkColour_ = readOnly ? house::kReadOnlyBk : house::kNormalBk;
    textColour_ = house::kText;
    RebuildBrush(bkColour_);
    setReadOnly(readOnly);
}

void VzEdit::ResetTextColor()
{
    if (textColour_ != house::kText)
        SetTextColour(house::kText);
}

void VzEdit::SetTextIfChanged(const QString& text)
{
    if (this->text() != text)
        setText(text);
}

ui::COLORREF VzEdit::DrawnBkColor() const { return isEnabled() ? brushColour_ : ui::SysColorButtonFace(); }

void VzEdit::SetTextColour(ui::COLORREF colour)
{
    textColour_ = colour;
    ApplyPalette();
}

void VzEdit::RebuildBrush(ui::COLORREF colour)
{
    brushColour_ = colour;
    ApplyPalette();
}

void VzEdit::changeEvent(QEvent* e)
{
    QLineEdit::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        ApplyPalette();
}

void VzEdit::ApplyPalette()
{
    QPalette p = palette();
    const QColor bk = ui::FromColorRef(DrawnBkColor());
    const QColor text = ui::FromColorRef(textColour_);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, bk);
        p.setColor(group, QPalette::Text, text);
    }
    setPalette(p);
    update();
}
