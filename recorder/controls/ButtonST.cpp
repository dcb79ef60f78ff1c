/*
 * Runs an icon button whose pressed look follows SetCheck and whose icon is resized with the
 * button.
 */
#include "controls/ButtonST.h"

#include "ui/IconTable.h"

#include <algorithm>

CButtonST::CButtonST(QWidget* parent) : QPushButton(parent)
{
    // setChecked has no effect on a button that is not checkable.
    setCheckable(true);
    setAutoDefault(false);
}

void CButtonST::SetIcon(int id)
{
    iconId = id;
    setIcon(ui::LoadIcon(id));
}

void CButtonST::SetIcon(const QIcon& icon)
{
    // Marks an icon that was not loaded by id.
    iconId = 0;
    setIcon(icon);
}

void CButtonST::SetTooltipText(const QString& text) { setToolTip(text); }

int CButtonST::SetCheck(int state)
{
    setChecked(state != 0);
    return GetCheck();
}

void CButtonST::resizeEvent(QResizeEvent* e)
{
    QPushButton::resizeEvent(e);
    // A 40 by 30 button gets a 22-pixel icon; the side never falls below 16.
    const int side = std::max(16, std::min(width(), height()) - 8);
    setIconSize(QSize(side, side));
}
