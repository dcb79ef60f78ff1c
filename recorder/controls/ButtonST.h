#pragma once
// An icon button with a tooltip. Its pressed look is its check state, which
// only the program sets; a click does not toggle it.
#include "ui/ControlId.h"

#include <QPushButton>

class CButtonST : public QPushButton, public ui::CheckControl {
public:
    explicit CButtonST(QWidget* parent = nullptr);

    // An icon of the program's icon table.
    void SetIcon(int id);
    void SetIcon(const QIcon& icon);
    int GetIconId() const { return iconId; }
    void SetTooltipText(const QString& text);
    int SetCheck(int state) override;
    int GetCheck() const override { return isChecked() ? 1 : 0; }

protected:
    void nextCheckState() override {}
    void resizeEvent(QResizeEvent* e) override;

private:
    int iconId = 0;
};
