/*
 * Stores a control's id as a dynamic property and uses the parent chain to deliver notifications
 * and to test containment.
 */
#include "ui/ControlId.h"

#include <QVariant>
#include <QWidget>

namespace ui {

namespace {
constexpr const char* kIdProperty = "kelvraCtrlId";
}

void SetDlgCtrlID(QWidget* control, int id)
{
    control->setProperty(kIdProperty, id);
    control->setObjectName(QString::number(id));
}

int GetDlgCtrlID(const QWidget* control)
{
    if (control == nullptr)
        return 0;
    const QVariant v = control->property(kIdProperty);
    return v.isValid() ? v.toInt() : 0;
}

bool SendNotify(QWidget* control, int code)
{
    // The search starts at the parent, so a control that is itself a NotifyTarget does not receive
    // its own code; the first target found ends it.
    for (QWidget* w = control != nullptr ? control->parentWidget() : nullptr; w != nullptr; w = w->parentWidget()) {
        if (auto* target = dynamic_cast<NotifyTarget*>(w)) {
            target->OnControlNotify(GetDlgCtrlID(control), code, control);
            return true;
        }
    }
    return false;
}

bool IsWithin(const QWidget* root, const QWidget* w)
{
    if (root == nullptr)
        return false;
    for (; w != nullptr; w = w->parentWidget())
        if (w == root)
            return true;
    return false;
}

} // namespace ui
