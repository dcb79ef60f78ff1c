/*
 * Paints a progress bar with a colour gradient and a text that changes colour where the bar passes
 * under it. Range and position stay in QProgressBar, while colours and text are kept here. The
 * text is either a fixed string or a format filled with the current position, and paintEvent works
 * out the filled width afresh each time.
 */
#include "controls/ProgressCtrlX.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRegion>

#include <algorithm>

CProgressCtrlX::CProgressCtrlX(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
}

void CProgressCtrlX::SetRange(int low, int high)
{
    setRange(low, high);
    // With the position at 50, a new range of 60 to 200 makes Qt reset the value to 59, and this
    // lifts it to 60.
    if (value() < low)
        setValue(low); // Qt marks "no progress" below the range; the bar starts at its low end
}

int CProgressCtrlX::SetPos(int pos)
{
    const int old = value();
    // QProgressBar ignores a value outside its range, so it is clamped first: 150 in a range of 0
    // to 100 shows as 100. The previous position is returned.
    setValue(std::clamp(pos, minimum(), maximum()));
    return old;
}

void CProgressCtrlX::SetGradientColors(ui::COLORREF from, ui::COLORREF to)
{
    start = from;
    end = to;
    update();
}

void CProgressCtrlX::SetBkColor(ui::COLORREF colour)
{
    bk = colour;
    update();
}

void CProgressCtrlX::SetTextColor(ui::COLORREF colour) { SetTextColor(colour, colour); }

void CProgressCtrlX::SetTextColor(ui::COLORREF overBar, ui::COLORREF overBackground)
{
    textColour = overBar;
    textBkColour = overBackground;
    update();
}

void CProgressCtrlX::SetTextFormat(const QString& format)
{
    textFormat = format;
    update();
}

void CProgressCtrlX::SetWindowText(const QString& text)
{
    fixedText = text;
    update();
}

// Scans once from left to right, so "%d%%" at 42 becomes "42%". A percent sign at the very end has
// no partner and is copied.
QString CProgressCtrlX::FormatText(const QString& format, int pos)
{
    // Only the two forms the program uses; anything else is kept as written.
    QString out;
    for (int i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size()) {
            if (format[i + 1] == QLatin1Char('d')) {
                out += QString::number(pos);
                ++i;
                continue;
            }
            if (format[i + 1] == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

// The fixed text wins over the format until it is set to an empty string.
QString CProgressCtrlX::text() const { return fixedText.isEmpty() ? FormatText(textFormat, value()) : fixedText; }

void CProgressCtrlX::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect().adjusted(1, 1, -1, -1);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    p.fillRect(r, ui::FromColorRef(bk));
    const int span = maximum() - minimum();
    // Widening to long long keeps the product from overflowing with large ranges. At 25 of 0 to
    // 100 and 200 pixels it gives 50; an empty range gives 0 and avoids a division by zero.
    const int filled = span > 0 ? int((long long)(value() - minimum()) * r.width() / span) : 0;
    if (filled > 0) {
        // The gradient spans the full width and not just the filled part, so growth uncovers more
        // of it instead of stretching it.
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, ui::FromColorRef(start));
        g.setColorAt(1, ui::FromColorRef(end));
        p.fillRect(QRect(r.left(), r.top(), filled, r.height()), g);
    }
    if (isTextVisible()) {
        const QRect bar(r.left(), r.top(), std::max(filled, 0), r.height());
        p.save();
        // The same text is drawn twice in the same place, clipped first to the bar and then to the
        // rest, so a letter on the boundary is split between the two colours.
        p.setClipRect(bar);
        p.setPen(ui::FromColorRef(textColour));
        p.drawText(r, Qt::AlignCenter, text());
        p.setClipRegion(QRegion(r).subtracted(QRegion(bar)));
        p.setPen(ui::FromColorRef(textBkColour));
        p.drawText(r, Qt::AlignCenter, text());
        p.restore();
    }
}
