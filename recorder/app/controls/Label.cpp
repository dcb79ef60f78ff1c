/*
 * Draws a text label that follows the Windows static control styles, with optional gradient,
 * rotation, raised text, blinking and link behaviour. The setters store their value, trigger a
 * redraw or frame update and mostly return the label, so calls can be chained; painting reads the
 * stored state afresh each time. The style bits have two jobs: they choose the text alignment, and
 * the notify bit decides whether the widget receives mouse clicks. Both blink modes share one
 * timer, one phase and one kind, so only one can be active.
 */
#include "Label.h"

#include "ui/Services.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>

CLabel::CLabel(QWidget* parent, unsigned staticStyle)
    : QFrame(parent),
      style_(staticStyle),
      textColour_(ui::SysColorWindowText()),
      defaultBrush_(ui::SysColorButtonFace()),
      font_(font())
{
    // The style given here already decides about mouse clicks, so the attribute is set before the
    // first event.
    UpdateClickThrough();
}

CLabel::~CLabel() { StopBlinkTimer(); }

CLabel& CLabel::SetBackground(ui::COLORREF colour, ui::COLORREF gradientColour, bool gradient)
{
    bkColour_ = colour;
    gradientColour_ = gradientColour;
    gradient_ = gradient;
    brush_.reset();
    // brush_ holds a plain colour only; for a gradient it stays empty and paintEvent fills bands
    // instead.
    if (!gradient)
        brush_ = colour;
    RedrawWithParent();
    return *this;
}

CLabel& CLabel::SetTextColor(ui::COLORREF colour)
{
    textColour_ = colour;
    RedrawWithParent();
    return *this;
}

CLabel& CLabel::SetLabelText(const QString& text)
{
    SetWindowText(text);
    return *this;
}

void CLabel::SetWindowText(const QString& text)
{
    text_ = text;
    RedrawWithParent();
}

CLabel& CLabel::SetBold(bool bold)
{
    font_.setWeight(bold ? QFont::Bold : QFont::Normal);
    RebuildFont();
    return *this;
}

CLabel& CLabel::SetFaceName(const QString& faceName, int)
{
    font_.setFamily(faceName.left(31));
    RebuildFont();
    return *this;
}

CLabel& CLabel::SetUnderline(bool underline)
{
    font_.setUnderline(underline);
    RebuildFont();
    return *this;
}

CLabel& CLabel::SetItalic(bool italic)
{
    font_.setItalic(italic);
    RebuildFont();
    return *this;
}

CLabel& CLabel::SetPointSize(int points)
{
    // Qt accepts only point sizes above 0, so smaller values become 1.
    font_.setPointSize(std::max(points, 1));
    RebuildFont();
    return *this;
}

CLabel& CLabel::SetSunkenEdge(bool sunken)
{
    sunken_ = sunken;
    UpdateFrame();
    return *this;
}

CLabel& CLabel::SetThinBorder(bool border)
{
    border_ = border;
    UpdateFrame();
    return *this;
}

CLabel& CLabel::SetTransparentMode(bool transparent)
{
    transparent_ = transparent;
    RedrawWithParent();
    return *this;
}

// Stops whatever blink is running first, so switching text blinking on ends a background blink,
// and passing false ends either kind. The phase starts at 0, the one in which the text is hidden.
CLabel& CLabel::BlinkText(bool blink)
{
    StopBlinkTimer();
    if (blink) {
        blinkPhase_ = 0;
        blinkTimer_ = startTimer(kBlinkMs);
        blinkKind_ = BLINK_TEXT;
    } else {
        blinkKind_ = BLINK_NONE;
    }
    return *this;
}

CLabel& CLabel::BlinkBackground(bool blink)
{
    StopBlinkTimer();
    if (blink) {
        blinkPhase_ = 0;
        blinkTimer_ = startTimer(kBlinkMs);
        blinkKind_ = BLINK_BACKGROUND;
    } else {
        blinkKind_ = BLINK_NONE;
    }
    return *this;
}

// Without link the label gets no clicks at all. With it, notify chooses what a left click does:
// true notifies through ui::SendNotify, false opens the label's own text as a link.
CLabel& CLabel::SetLinkMode(bool link, bool notify)
{
    notify_ = notify;
    if (link)
        style_ |= SS_NOTIFY;
    else
        style_ &= ~unsigned(SS_NOTIFY);
    UpdateClickThrough();
    return *this;
}

CLabel& CLabel::SetHoverCursor(Qt::CursorShape cursor)
{
    hoverCursor_ = cursor;
    setCursor(cursor);
    return *this;
}

CLabel& CLabel::SetRaisedText(bool raised, int direction)
{
    raised_ = raised;
    raisedDirection_ = direction;
    RedrawWithParent();
    return *this;
}

CLabel& CLabel::SetTextAngle(int degrees, bool rotate)
{
    // Kept in tenths of a degree: 45 becomes 450, and paintEvent turns it back into -45.0. Qt
    // rotates clockwise for positive angles, so a positive angle here turns the text
    // anticlockwise.
    angleTenths_ = degrees * 10;
    rotate_ = rotate;
    RebuildFont();
    return *this;
}

CLabel& CLabel::SetHighlightColor(ui::COLORREF colour)
{
    highlightColour_ = colour;
    RedrawWithParent();
    return *this;
}

void CLabel::SetStaticStyle(unsigned style)
{
    style_ = style;
    UpdateClickThrough();
    update();
}

void CLabel::UpdateClickThrough()
{
    // Without the notify style a static control lets clicks through.
    setAttribute(Qt::WA_TransparentForMouseEvents, (style_ & SS_NOTIFY) == 0);
}

void CLabel::UpdateFrame()
{
    // The sunken edge takes precedence when both flags are set; the thin border shows again once
    // the edge is switched off.
    if (sunken_) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
    } else if (border_) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
    setLineWidth(1);
}

void CLabel::RebuildFont() { RedrawWithParent(); }

void CLabel::RedrawWithParent()
{
    // The label is painted at once, while the parent's area is only scheduled. The parent has to
    // redraw too because a transparent label fills no background and would leave its old text
    // behind.
    repaint();
    if (QWidget* p = parentWidget())
        p->update(geometry());
}

void CLabel::StopBlinkTimer()
{
    if (blinkTimer_ != 0) {
        killTimer(blinkTimer_);
        blinkTimer_ = 0;
    }
}

ui::COLORREF CLabel::PaintedTextColor() const
{
    if (blinkKind_ == BLINK_TEXT && blinkPhase_ == 0)
        return brush_.value_or(0); // the text disappears into the background
    return textColour_;
}

// Splits the width into at most 100 bands, stepping the colour in 1/256 units to keep fractions.
// For width 250 and red from 0 to 255 there are 100 bands of 2 pixels, each step is 65280 / 100 =
// 652, and the last band has red 64548 / 256 = 252, just short of the end colour. A width of 0 or
// less gives no bands.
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
        // The last band takes the remainder of the division: for width 250 it runs from 198 to
        // 250, so no strip stays unpainted.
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
    if (!transparent_) {
        if (gradient_) {
            for (const Band& b : GradientBands(r.width(), bkColour_, gradientColour_))
                p.fillRect(QRect(r.left() + b.left, r.top(), b.right - b.left, r.height()), ui::FromColorRef(b.colour));
        } else {
            p.fillRect(r, ui::FromColorRef(brush_.value_or(defaultBrush_)));
        }
    }
    p.setFont(font_);
    p.setPen(ui::FromColorRef(PaintedTextColor()));

    const unsigned type = style_ & SS_TYPEMASK;
    int flags = Qt::AlignLeft | Qt::TextWordWrap;
    if (type == SS_CENTER)
        flags = Qt::AlignHCenter | Qt::TextWordWrap;
    else if (type == SS_RIGHT)
        flags = Qt::AlignRight | Qt::TextWordWrap;
    else if (type == SS_LEFTNOWORDWRAP)
        flags = Qt::AlignLeft;
    if (style_ & SS_CENTERIMAGE) {
        // This style replaces the alignment chosen above and drops the word wrap. Vertical
        // centring is added only for text without a CR LF line break.
        flags = Qt::AlignHCenter;
        if (!text_.contains(QLatin1String("\r\n")))
            flags |= Qt::AlignVCenter;
    }

    if (rotate_) {
        p.save();
        // The origin moves to the centre of the label and the text's baseline starts there. The
        // alignment flags and the raised copy do not apply to rotated text.
        p.translate(r.left() + r.width() / 2, r.top() + r.height() / 2);
        p.rotate(-angleTenths_ / 10.0);
        p.drawText(QPoint(0, 0), text_);
        p.restore();
    } else {
        p.drawText(r, flags, text_);
        if (raised_) {
            p.setPen(ui::FromColorRef(highlightColour_));
            const int d = raisedDirection_ != 0 ? 1 : -1;
            // The highlight copy is drawn over the normal text, one pixel down and right for a
            // non-zero direction, otherwise up and left.
            p.drawText(r.translated(d, d), flags, text_);
        }
    }
    // Must end before the base class paints the frame, as Qt allows only one active painter on a
    // widget.
    p.end();
    QFrame::paintEvent(e);
}

void CLabel::timerEvent(QTimerEvent* e)
{
    // The phase flips between 0 and 1. Other timers belong to the base class.
    if (e->timerId() == blinkTimer_) {
        blinkPhase_ ^= 1;
        repaint();
        return;
    }
    QFrame::timerEvent(e);
}

void CLabel::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        if (notify_)
            ui::SendNotify(this, kNotifyClicked);
        else
            ui::OpenLink(text_);
    }
    QFrame::mousePressEvent(e);
}

void CLabel::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange) {
        // The default background is cached, so it is fetched again when the palette changes; a
        // colour set through SetBackground stays.
        defaultBrush_ = ui::SysColorButtonFace();
        update();
    }
    QFrame::changeEvent(e);
}
