#include "ui/SpinButton.h"

#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

#include <algorithm>

namespace ui {

SpinButton::SpinButton(QWidget* parent) : QWidget(parent)
{
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    up_->setAutoRepeat(true);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    down_->setAutoRepeat(true);
    connect(up_, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
    resize(16, 22);
}

void SpinButton::SetBuddy(QLineEdit* buddy) { buddy_ = buddy; }

void SpinButton::SetRange(int low, int high)
{
    low_ = std::min(low, high);
    high_ = std::max(low, high);
}

void SpinButton::SetPos(int pos)
{
    pos = std::clamp(pos, low_, high_);
    if (buddy_ != nullptr)
        buddy_->setText(thousands_ ? QLocale().toString(pos) : QString::number(pos));
}

int SpinButton::GetPos() const
{
    if (buddy_ == nullptr)
        return low_;
    QString text = buddy_->text().trimmed();
    text.remove(QLocale().groupSeparator());
    bool ok = false;
    const long long v = text.toLongLong(&ok);
    if (!ok)
        return low_;
    return int(std::clamp<long long>(v, low_, high_));
}

void SpinButton::Step(int delta) { SetPos(GetPos() + delta); }

void SpinButton::resizeEvent(QResizeEvent*)
{
    const int h = height() / 2;
    up_->setGeometry(0, 0, width(), h);
    down_->setGeometry(0, h, width(), height() - h);
}

} // namespace ui
