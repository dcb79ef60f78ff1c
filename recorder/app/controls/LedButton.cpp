/*
 * Draws a push button with a state picture at its left and word-wrapped text beside it.
 * LoadLedBitmap loads the pictures and moves the text clear of them, SetCheck picks the one shown,
 * and paintEvent draws from that stored state. The text lives in text_, which is also what
 * sizeHint measures.
 */
#include "LedButton.h"

#include <QPainter>

CLedButton::CLedButton(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
}

bool CLedButton::LoadLedBitmap(int resourceId)
{
    if (!images_.Load(resourceId, palette()))
        return false;
    ledX_ = 1;
    // The offset can grow here but not shrink: a 16-pixel image with an offset below 16 moves the
    // text to 21.
    if (textOffset_ < images_.ImageWidth())
        textOffset_ = images_.ImageWidth() + 5;
    update();
    return true;
}

int CLedButton::SetCheck(int state)
{
    if (state != state_) {
        state_ = state;
        ++redraws_;
        // repaint draws at once instead of waiting for the event loop; an unchanged state skips
        // it.
        repaint();
    }
    return state_;
}

void CLedButton::SetWindowText(const QString& text)
{
    text_ = text;
    updateGeometry();
    update();
}

// Both halves are integer divisions: height 21 and image height 12 give 11 - 6 = 5.
int CLedButton::LedTop(int clientHeight, int imageHeight) { return (clientHeight + 1) / 2 - imageHeight / 2; }

QPoint CLedButton::LedPosition() const
{
    const int imageHeight = images_.IsLoaded() ? images_.ImageHeight() : 0;
    return QPoint(ledX_, LedTop(height(), imageHeight));
}

QSize CLedButton::sizeHint() const
{
    const QSize text = fontMetrics().size(0, text_);
    return QSize(textOffset_ + text.width() + 4, std::max(21, text.height() + 4));
}

void CLedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect client = rect();
    p.fillRect(client, palette().color(QPalette::Button));
    // Nothing is drawn for the LED until a bitmap is loaded.
    if (images_.IsLoaded())
        p.drawPixmap(LedPosition(), images_.Pixmap(), images_.Source(state_));
    if (text_.isEmpty())
        return;
    QRect textRect = client.adjusted(textOffset_, 0, -2, 0);
    const QRect measured = p.fontMetrics().boundingRect(textRect, Qt::TextWordWrap, text_);
    const int top = client.top() + int((client.height() - measured.height()) * 0.5 + 0.5);
    textRect.setTop(top);
    textRect.setHeight(measured.height());
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text_);
}
