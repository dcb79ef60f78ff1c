/*
 * Paints a button as an LED image with a caption beside it, using its own state and caption
 * instead of those of QPushButton. Loading a bitmap may move the text to the right, SetCheck
 * selects which part of the image is shown, and paintEvent puts both together.
 */
#include "controls/LedButton.h"

#include <QPainter>

CLedButton::CLedButton(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
}

bool CLedButton::LoadLedBitmap(int resourceId)
{
    if (!images.Load(resourceId, palette()))
        return false;
    ledX = 1;
    // Text moves only if the image would reach past it: an image 30 wide shifts the offset from 20
    // to 35, one 15 wide leaves it at 20.
    if (textOffset < images.ImageWidth())
        textOffset = images.ImageWidth() + 5;
    update();
    return true;
}

int CLedButton::SetCheck(int value)
{
    if (value != state) {
        state = value;
        ++redraws;
        repaint();
    }
    return state;
}

void CLedButton::SetWindowText(const QString& text)
{
    caption = text;
    updateGeometry();
    update();
}

// Centres the image with integer halves: a height of 21 and an image of 15 give 11 - 7 = 4.
int CLedButton::LedTop(int clientHeight, int imageHeight) { return (clientHeight + 1) / 2 - imageHeight / 2; }

QPoint CLedButton::LedPosition() const
{
    const int imageHeight = images.IsLoaded() ? images.ImageHeight() : 0;
    return QPoint(ledX, LedTop(height(), imageHeight));
}

QSize CLedButton::sizeHint() const
{
    const QSize text = fontMetrics().size(0, caption);
    return QSize(textOffset + text.width() + 4, std::max(21, text.height() + 4));
}

void CLedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect client = rect();
    p.fillRect(client, palette().color(QPalette::Button));
    // Nothing is drawn for the LED until a bitmap is loaded.
    if (images.IsLoaded())
        p.drawPixmap(LedPosition(), images.Pixmap(), images.Source(state));
    if (caption.isEmpty())
        return;
    QRect textRect = client.adjusted(textOffset, 0, -2, 0);
    const QRect measured = p.fontMetrics().boundingRect(textRect, Qt::TextWordWrap, caption);
    // Centres the wrapped text block, rounding half pixels down the client area: 5 spare rows give
    // a top of 3.
    const int top = client.top() + int((client.height() - measured.height()) * 0.5 + 0.5);
    textRect.setTop(top);
    textRect.setHeight(measured.height());
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, caption);
}
