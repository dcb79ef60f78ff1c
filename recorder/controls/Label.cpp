/*
 * Draws a static text label from stored settings: setters record a value, and paintEvent later
 * turns the values into pixels, background first, then the text and its highlight copy, then the
 * frame. The style word in staticStyle decides both the text alignment and whether mouse clicks
 * reach the label. Text and background blinking share one timer and one phase bit, so starting one
 * kind ends the other. Setters return the label itself so that calls can be chained.
 */
#include "controls/Label.h"

#include "ui/Services.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>

// The text colour and the fallback background come from the system colours, and labelFont starts
// as a copy of the widget's font that the font setters then edit. The style must be stored before
// UpdateClickThrough reads it.
CLabel::CLabel(QWidget* parent, unsigned staticStyle)
    : QFrame(parent),
      staticStyle(staticStyle),
      textColour(ui::SysColorWindowText()),
      defaultBrush(ui::SysColorButtonFace()),
      labelFont(font())
{
    UpdateClickThrough();
}

CLabel::~CLabel() { StopBlinkTimer(); }

// Keeps either a solid colour or a gradient. The brush is optional because colour 0 is a valid
// black, so an empty brush is the only sign that no solid background was given; paintEvent then
// falls back to defaultBrush.
CLabel& CLabel::SetBackground(ui::COLORREF colour, ui::COLORREF gradientTo, bool useGradient)
{
    bkColour = colour;
    gradientColour = gradientTo;
    gradient = useGradient;
    brush.reset();
    if (!useGradient)
        brush = colour;
    RedrawWithParent();
    return *this;
}

CLabel& CLabel::SetTextColor(ui::COLORREF colour)
{
    textColour = colour;
    RedrawWithParent();
    return *this;
}

CLabel& CLabel::SetLabelText(const QString& value)
{
    SetWindowText(value);
    return *this;
}

void CLabel::SetWindowText(const QString& value)
{
    text = value;
    RedrawWithParent();
}

CLabel& CLabel::SetBold(bool bold)
{
    labelFont.setWeight(bold ? QFont::Bold : QFont::Normal);
    RebuildFont();
    return *this;
}

// Cuts the family name to 31 characters and ignores the second argument.
CLabel& CLabel::SetFaceName(const QString& faceName, int)
{
    labelFont.setFamily(faceName.left(31));
    RebuildFont();
    return *this;
}

CLabel& CLabel::SetUnderline(bool underline)
{
    labelFont.setUnderline(underline);
    RebuildFont();
    return *this;
}

CLabel& CLabel::SetItalic(bool italic)
{
    labelFont.setItalic(italic);
    RebuildFont();
    return *this;
}

CLabel& CLabel::SetPointSize(int points)
{
    // Qt refuses a point size of zero or less, so the smallest size stored is 1.
    labelFont.setPointSize(std::max(points, 1));
    RebuildFont();
    return *this;
}

CLabel& CLabel::SetSunkenEdge(bool on)
{
    sunken = on;
    UpdateFrame();
    return *this;
}

CLabel& CLabel::SetThinBorder(bool on)
{
    border = on;
    UpdateFrame();
    return *this;
}

CLabel& CLabel::SetTransparentMode(bool on)
{
    transparent = on;
    RedrawWithParent();
    return *this;
}

CLabel& CLabel::BlinkText(bool blink)
{
    // The old timer has to go first: startTimer overwrites blinkTimer, and an id lost that way
    // could no longer be killed or recognised in timerEvent.
    StopBlinkTimer();
    if (blink) {
        blinkPhase = 0;
        blinkTimer = startTimer(kBlinkMs);
        blinkKind = BLINK_TEXT;
    } else {
        blinkKind = BLINK_NONE;
    }
    return *this;
}

CLabel& CLabel::BlinkBackground(bool blink)
{
    StopBlinkTimer();
    if (blink) {
        blinkPhase = 0;
        blinkTimer = startTimer(kBlinkMs);
        blinkKind = BLINK_BACKGROUND;
    } else {
        blinkKind = BLINK_NONE;
    }
    return *this;
}

// Switches the notify bit, which lets clicks through to mousePressEvent. There sendNotify selects
// between telling the parent and opening the text as a link. With link false the label ignores the
// mouse again.
CLabel& CLabel::SetLinkMode(bool link, bool sendNotify)
{
    notify = sendNotify;
    if (link)
        staticStyle |= SS_NOTIFY;
    else
        staticStyle &= ~unsigned(SS_NOTIFY);
    UpdateClickThrough();
    return *this;
}

CLabel& CLabel::SetHoverCursor(Qt::CursorShape cursor)
{
    hoverCursor = cursor;
    setCursor(cursor);
    return *this;
}

CLabel& CLabel::SetRaisedText(bool on, int direction)
{
    raised = on;
    raisedDirection = direction;
    RedrawWithParent();
    return *this;
}

CLabel& CLabel::SetTextAngle(int degrees, bool on)
{
    // The angle is held in tenths of a degree: 45 is stored as 450, and paintEvent divides it back
    // to 45.0.
    angleTenths = degrees * 10;
    rotate = on;
    RebuildFont();
    return *this;
}

CLabel& CLabel::SetHighlightColor(ui::COLORREF colour)
{
    highlightColour = colour;
    RedrawWithParent();
    return *this;
}

void CLabel::SetStaticStyle(unsigned style)
{
    staticStyle = style;
    UpdateClickThrough();
    update();
}

void CLabel::UpdateClickThrough()
{
    // Without the notify style a static control lets clicks through.
    setAttribute(Qt::WA_TransparentForMouseEvents, (staticStyle & SS_NOTIFY) == 0);
}

void CLabel::UpdateFrame()
{
    // The sunken edge wins when both flags are set; the thin border comes back once the edge is
    // switched off, since its flag is kept.
    if (sunken) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
    } else if (border) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
    setLineWidth(1);
}

// The setters have already edited labelFont, and paintEvent hands it to the painter, so a redraw
// is enough.
void CLabel::RebuildFont() { RedrawWithParent(); }

// Repaints the label at once and queues the parent's area beneath it. A transparent label does not
// fill its own background, so old pixels go away only when the parent draws there too. geometry()
// is already in the parent's coordinates.
void CLabel::RedrawWithParent()
{
    repaint();
    if (QWidget* p = parentWidget())
        p->update(geometry());
}

void CLabel::StopBlinkTimer()
{
    if (blinkTimer != 0) {
        killTimer(blinkTimer);
        blinkTimer = 0;
    }
}

ui::COLORREF CLabel::PaintedTextColor() const
{
    if (blinkKind == BLINK_TEXT && blinkPhase == 0)
        return brush.value_or(0); // the text disappears into the background
    return textColour;
}

// Splits the width into equal bands and steps the three channels in 1/256 units, which keeps the
// fractions without floating point. From 0 to 255 over 100 bands the step is 65280 / 100 = 652, so
// the last band has 99 * 652 / 256 = 252, just short of the end colour. A width of zero or less
// gives no bands.
std::vector<CLabel::Band> CLabel::GradientBands(int width, ui::COLORREF start, ui::COLORREF end)
{
    std::vector<Band> bands;
    const int count = std::min(width, 100);
    if (count <= 0)
        return bands;
    const int divisor = std::max(count, 1);
    const int s[3] = {int(ui::GetRValue(start)), int(ui::GetGValue(start)), int(ui::GetBValue(start))};
    const int e[3] = {int(ui::GetRValue(end)), int(ui::GetGValue(end)), int(ui::GetBValue(end))};
    int value[3], step[3];
    for (int c = 0; c < 3; ++c) {
        step[c] = ((e[c] - s[c]) * 256) / divisor;
        value[c] = s[c] * 256;
    }
    const int bandWidth = width / divisor;
    int left = 0;
    for (int i = 0; i < count; ++i) {
        // The last band takes what the integer division left over: at width 250 there are 99 bands
        // of 2 pixels, and the last runs from 198 to 250.
        const int right = i == count - 1 ? width : left + bandWidth;
        bands.push_back(
            {left, right, ui::RGB(unsigned(value[0] / 256), unsigned(value[1] / 256), unsigned(value[2] / 256))});
        for (int c = 0; c < 3; ++c)
            value[c] += step[c];
        left = right;
    }
    return bands;
}

void CLabel::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    const QRect r = contentsRect();
    if (!transparent) {
        if (gradient) {
            for (const Band& b : GradientBands(r.width(), bkColour, gradientColour))
                p.fillRect(QRect(r.left() + b.left, r.top(), b.right - b.left, r.height()), ui::FromColorRef(b.colour));
        } else {
            p.fillRect(r, ui::FromColorRef(brush.value_or(defaultBrush)));
        }
    }
    p.setFont(labelFont);
    p.setPen(ui::FromColorRef(PaintedTextColor()));

    // The type is a number within the mask and not a set of flags, so it is compared whole; 0xC
    // must not be tested bit by bit.
    const unsigned type = staticStyle & SS_TYPEMASK;
    int flags = Qt::AlignLeft | Qt::TextWordWrap;
    if (type == SS_CENTER)
        flags = Qt::AlignHCenter | Qt::TextWordWrap;
    else if (type == SS_RIGHT)
        flags = Qt::AlignRight | Qt::TextWordWrap;
    else if (type == SS_LEFTNOWORDWRAP)
        flags = Qt::AlignLeft;
    // This style replaces the alignment chosen above and drops word wrap. Text with a line break
    // stays at the top; other text is also centred vertically.
    if (staticStyle & SS_CENTERIMAGE) {
        flags = Qt::AlignHCenter;
        if (!text.contains(QLatin1String("\r\n")))
            flags |= Qt::AlignVCenter;
    }

    if (rotate) {
        p.save();
        // Moving the origin to the centre before rotating makes the text turn about that point. Qt
        // rotates clockwise for positive angles, so the minus sign makes positive degrees run
        // counterclockwise. The text's baseline starts at the centre, and the alignment flags and
        // the raised copy do not apply here.
        p.translate(r.left() + r.width() / 2, r.top() + r.height() / 2);
        p.rotate(-angleTenths / 10.0);
        p.drawText(QPoint(0, 0), text);
        p.restore();
    } else {
        p.drawText(r, flags, text);
        if (raised) {
            p.setPen(ui::FromColorRef(highlightColour));
            // The highlight copy lies one pixel down and right of the text, or up and left when
            // the direction is 0.
            const int d = raisedDirection != 0 ? 1 : -1;
            p.drawText(r.translated(d, d), flags, text);
        }
    }
    // The base class opens its own painter to draw the frame, and a widget may have only one
    // active painter, so this one must end first.
    p.end();
    QFrame::paintEvent(e);
}

void CLabel::timerEvent(QTimerEvent* e)
{
    // Only the blink timer flips the phase between 0 and 1; other timer ids go on to the base
    // class.
    if (e->timerId() == blinkTimer) {
        blinkPhase ^= 1;
        repaint();
        return;
    }
    QFrame::timerEvent(e);
}

void CLabel::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        if (notify)
            ui::SendNotify(this, kNotifyClicked);
        else
            ui::OpenLink(text);
    }
    QFrame::mousePressEvent(e);
}

void CLabel::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange) {
        // The system colour was copied at construction, so it has to be read again when the
        // palette changes.
        defaultBrush = ui::SysColorButtonFace();
        update();
    }
    QFrame::changeEvent(e);
}
