/*
 * Polls with a timer while trigger runs, because a modal dialog holds its opener in a nested event
 * loop, where the timer still fires.
 */
#include "support/ModalDialogs.h"

#include <QApplication>
#include <QTimer>

namespace testsupport {

bool HandleNextModal(const QWidget* owner, const std::function<void()>& trigger, int result,
                     const std::function<void(ui::Dialog&)>& act)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* modal = dynamic_cast<ui::Dialog*>(QApplication::activeModalWidget());
        if (modal == nullptr || modal == owner)
            return;
        // Stopped first, so events that act runs cannot handle the dialog twice.
        poll.stop();
        seen = true;
        if (act)
            act(*modal);
        if (modal->isVisible())
            modal->EndDialog(result);
    });
    poll.start();
    trigger();
    return seen;
}

} // namespace testsupport
