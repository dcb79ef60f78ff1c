#pragma once
// Answering the modal dialog that a command opens, as the operator would.
#include "ui/Dialog.h"

#include <functional>

namespace testsupport {

// Runs trigger; the first modal dialog other than owner that opens meanwhile
// is handed to act and then closed with result, unless act closed it
// already. True when a dialog was handled.
bool HandleNextModal(const QWidget* owner, const std::function<void()>& trigger, int result,
                     const std::function<void(ui::Dialog&)>& act = {});

// The same for a dialog of class Dlg only; true when the dialog was a Dlg.
template <class Dlg>
bool HandleNextModalOf(const QWidget* owner, const std::function<void()>& trigger, int result,
                       const std::function<void(Dlg&)>& act = {})
{
    bool wanted = false;
    HandleNextModal(owner, trigger, result, [&](ui::Dialog& modal) {
        if (auto* dlg = dynamic_cast<Dlg*>(&modal)) {
            wanted = true;
            if (act)
                act(*dlg);
        }
    });
    return wanted;
}

} // namespace testsupport
