/*
 * Two auto-repeating arrow buttons step a number whose only store is the buddy's text: Step reads
 * it with GetPos and writes it back with SetPos. Without a buddy, SetPos does nothing and GetPos
 * gives the lower bound.
 */
#include "ui/SpinButton.h"

#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

#include <algorithm>

namespace ui {

SpinButton::SpinButton(QWidget* parent) : QWidget(parent)
{
    up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    up->setAutoRepeat(true);
    down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    down->setAutoRepeat(true);
    connect(up, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
    resize(16, 22);
}

void SpinButton::SetBuddy(QLineEdit* edit) { buddy = edit; }

void SpinButton::SetRange(int from, int to)
{
    // Accepts the bounds in either order, since std::clamp needs low <= high.
    low = std::min(from, to);
    high = std::max(from, to);
}

void SpinButton::SetPos(int pos)
{
    pos = std::clamp(pos, low, high);
    if (buddy != nullptr)
        buddy->setText(thousands ? QLocale().toString(pos) : QString::number(pos));
}

int SpinButton::GetPos() const
{
    if (buddy == nullptr)
        return low;
    QString text = buddy->text().trimmed();
    text.remove(QLocale().groupSeparator());
    bool ok = false;
    // Parsed wider than int, so 3000000000 is limited to the upper bound instead of failing and
    // giving the lower one.
    const long long v = text.toLongLong(&ok);
    if (!ok)
        return low;
    return int(std::clamp<long long>(v, low, high));
}

void SpinButton::Step(int delta) { SetPos(GetPos() + delta); }

void SpinButton::resizeEvent(QResizeEvent*)
{
    const int h = height() / 2;
    up->setGeometry(0, 0, width(), h);
    down->setGeometry(0, h, width(), height() - h);
}

} // namespace ui
