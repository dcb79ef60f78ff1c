/*
 * Paints a text as seven-segment characters. The setters store the text and colours and request a
 * repaint. paintEvent then sizes the cells to fit the widget, centres the row, and asks
 * SegmentMask which of a cell's seven hexagons are lit. Colons and points take a narrower cell and
 * are drawn as dots.
 */
#include "controls/DigiStatic.h"

#include <QPainter>
#include <QPolygonF>

namespace {

bool IsNarrow(QChar c) { return c == QLatin1Char(':') || c == QLatin1Char('.'); }

// One segment as a hexagon from p to q (horizontal or vertical), t thick.
QPolygonF Segment(QPointF p, QPointF q, double t)
{
    // p must be the left or upper end. From (0,10) to (20,10) with t 4, the tips lie at x 2 and 18
    // and the long edges at y 8 and 12, from x 4 to 16. Stopping h short of each end leaves a gap
    // between segments that meet at a corner.
    const double h = t / 2;
    if (p.y() == q.y()) {
        return QPolygonF({QPointF(p.x() + h, p.y()), QPointF(p.x() + t, p.y() - h), QPointF(q.x() - t, q.y() - h),
                          QPointF(q.x() - h, q.y()), QPointF(q.x() - t, q.y() + h), QPointF(p.x() + t, p.y() + h)});
    }
    return QPolygonF({QPointF(p.x(), p.y() + h), QPointF(p.x() + h, p.y() + t), QPointF(q.x() + h, q.y() - t),
                      QPointF(q.x(), q.y() - h), QPointF(q.x() - h, q.y() - t), QPointF(p.x() - h, p.y() + t)});
}

} // namespace

CDigiStatic::CDigiStatic(QWidget* parent) : QWidget(parent) { setMinimumSize(40, 16); }

void CDigiStatic::SetBkColor(ui::COLORREF colour)
{
    bk = colour;
    update();
}

void CDigiStatic::SetColor(ui::COLORREF unlitColour, ui::COLORREF litColour)
{
    unlit = unlitColour;
    lit = litColour;
    update();
}

void CDigiStatic::SetText(const QString& value)
{
    text = value;
    update();
}

unsigned CDigiStatic::SegmentMask(QChar c)
{
    static const unsigned digits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // isDigit also accepts digits of other scripts, whose codes would index past the table; the
    // limit of 128 keeps them out.
    if (c.isDigit() && c.unicode() < 128)
        return digits[c.unicode() - '0'];
    switch (c.toUpper().unicode()) {
    case '-':
        return 0x40;
    case 'A':
        return 0x77;
    // B and D get lower-case shapes, which differ from 8 and 0: 0x7C is the 6 without its top bar.
    case 'B':
        return 0x7C;
    case 'C':
        return 0x39;
    case 'D':
        return 0x5E;
    case 'E':
        return 0x79;
    case 'F':
        return 0x71;
    default:
        return 0;
    }
}

void CDigiStatic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), ui::FromColorRef(bk));
    // Past this point units is at least 0.4, so the division by it is defined.
    if (text.isEmpty())
        return;
    double units = 0;
    for (QChar c : text)
        units += IsNarrow(c) ? 0.4 : 1.0;
    const double margin = 3;
    const double cellH = height() - 2 * margin;
    // "12:30" is 4.4 units. A 226 by 106 widget gives cellH 100 and cellW 220 / 4.4 = 50, below
    // the cap of 60. At width 446 the cap applies, and the 176 pixels left over are split between
    // both sides.
    const double cellW = std::min((width() - 2 * margin) / units, cellH * 0.6);
    const double t = std::max(1.5, cellW * 0.16);
    const QColor on = ui::FromColorRef(lit);
    const QColor off = ui::FromColorRef(unlit);
    double x = margin + ((width() - 2 * margin) - units * cellW) / 2;
    p.setPen(Qt::NoPen);
    for (QChar c : text) {
        if (IsNarrow(c)) {
            const double w = 0.4 * cellW;
            const double r = t * 0.55;
            p.setBrush(on);
            const double cx = x + w / 2;
            if (c == QLatin1Char(':')) {
                p.drawEllipse(QPointF(cx, margin + cellH * 0.32), r, r);
                p.drawEllipse(QPointF(cx, margin + cellH * 0.68), r, r);
            } else {
                p.drawEllipse(QPointF(cx, margin + cellH - r), r, r);
            }
            x += w;
            continue;
        }
        const unsigned mask = SegmentMask(c);
        const double l = x + cellW * 0.15, r = x + cellW * 0.85;
        const double top = margin + t / 2, mid = margin + cellH / 2, bottom = margin + cellH - t / 2;
        // The order must match the mask bits: top, upper right, lower right, bottom, lower left,
        // upper left, middle. The digit 1 is 0x06, bits 1 and 2, the two right-hand segments.
        const QPolygonF segs[7] = {Segment({l, top}, {r, top}, t),    Segment({r, top}, {r, mid}, t),
                                   Segment({r, mid}, {r, bottom}, t), Segment({l, bottom}, {r, bottom}, t),
                                   Segment({l, mid}, {l, bottom}, t), Segment({l, top}, {l, mid}, t),
                                   Segment({l, mid}, {r, mid}, t)};
        for (int s = 0; s < 7; ++s) {
            // A character with mask 0, such as a space, still shows its seven unlit segments.
            p.setBrush((mask >> s) & 1u ? on : off);
            p.drawPolygon(segs[s]);
        }
        x += cellW;
    }
}
