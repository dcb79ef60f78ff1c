/*
 * Moves stored window positions back onto a screen, adds command entries to a dialog's context
 * menu, and finds the control id that has the focus. The shorter PlaceOnScreen collects the
 * available areas of the current screens and leaves the decision to the longer one, which works on
 * plain rectangles.
 */
#include "ui/WindowPlacement.h"

#include "ui/ControlId.h"
#include "ui/Dialog.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <climits>

namespace ui {

namespace {

// The frame's title-bar corner must lie on a screen: the middle of this square.
constexpr int kGrip = 40;

} // namespace

QPoint PlaceOnScreen(QPoint topLeft, QSize frame, const std::vector<QRect>& screens)
{
    if (screens.empty())
        return topLeft;
    // For an 800 x 600 frame this point lies 20 pixels right of and below the corner; a frame
    // smaller than kGrip uses its own middle.
    const QPoint grip = topLeft + QPoint(std::min(kGrip, frame.width()) / 2, std::min(kGrip, frame.height()) / 2);
    for (const QRect& s : screens)
        if (s.contains(grip))
            return topLeft;
    // The nearest screen, measured from the frame's corner.
    const QRect* best = &screens.front();
    long long bestDistance = LLONG_MAX;
    for (const QRect& s : screens) {
        // Zero while the corner lies within the screen's horizontal span, else the distance to the
        // nearer edge.
        const int dx = std::max({s.left() - topLeft.x(), 0, topLeft.x() - s.right()});
        const int dy = std::max({s.top() - topLeft.y(), 0, topLeft.y() - s.bottom()});
        // Widened before multiplying, so the squares do not overflow int.
        const long long d = 1LL * dx * dx + 1LL * dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = &s;
        }
    }
    // On a screen from 0 to 1919, an 800-wide frame stored at 2500 moves to 1120. A frame wider
    // than the screen is aligned to its left edge, as the inner max keeps the clamp bounds in
    // order.
    const int x = std::clamp(topLeft.x(), best->left(), std::max(best->left(), best->right() + 1 - frame.width()));
    const int y = std::clamp(topLeft.y(), best->top(), std::max(best->top(), best->bottom() + 1 - frame.height()));
    return QPoint(x, y);
}

QPoint PlaceOnScreen(QPoint topLeft, QSize frame)
{
    std::vector<QRect> screens;
    for (QScreen* s : QGuiApplication::screens())
        screens.push_back(s->availableGeometry());
    return PlaceOnScreen(topLeft, frame, screens);
}

void AddSystemMenuItem(Dialog& dialog, int id, const QString& text)
{
    auto* separator = new QAction(&dialog);
    separator->setSeparator(true);
    auto* item = new QAction(text, &dialog);
    item->setData(id);
    QObject::connect(item, &QAction::triggered, &dialog, [&dialog, id] { dialog.RouteCommand(id); });
    dialog.setContextMenuPolicy(Qt::ActionsContextMenu);
    dialog.addAction(separator);
    dialog.addAction(item);
}

int FocusedControlId(const QWidget* root)
{
    const QWidget* w = QApplication::focusWidget();
    if (w == nullptr || !IsWithin(root, w))
        return 0;
    // Climbs from the focused widget and stops before root, so root's own id is never reported.
    for (; w != nullptr && w != root; w = w->parentWidget())
        if (const int id = GetDlgCtrlID(w); id != 0)
            return id;
    return 0;
}

} // namespace ui
