/*
 * Joins four line edits into one address field; their texts are the only store of the address. A
 * key passes the event filter first, then the line edit, whose textEdited signal leads to
 * FieldEdited, which tidies the number and moves focus on after a third digit. autoMovedTo carries
 * that move to the next key press, where the filter decides whether the key was already answered
 * by it. Colours are stored once and painted on the fields and on the background behind them.
 */
#include "controls/VzIpAddr.h"

#include "res/HouseColors.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

#include <algorithm>

VzIpAddr::VzIpAddr(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The pattern allows an empty field and numbers up to 999; FieldEdited brings the number down
    // to 255.
    auto* validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
    for (int i = 0; i < 4; ++i) {
        auto* f = new QLineEdit(this);
        f->setFrame(false);
        f->setAlignment(Qt::AlignCenter);
        f->setValidator(validator);
        f->setMaxLength(3);
        f->installEventFilter(this);
        // textEdited, unlike textChanged, stays silent on setText, so the corrections in
        // FieldEdited do not call it again.
        connect(f, &QLineEdit::textEdited, this, [this, i] { FieldEdited(i); });
        fields[size_t(i)] = f;
    }
    setFocusProxy(fields[0]);
    setFocusPolicy(Qt::StrongFocus);
    resize(120, 21);
    ApplyColours();
}

std::array<int, 3> VzIpAddr::DotColumns(int width)
{
    // Width 120 gives a step of 30 and the columns 31, 61 and 91.
    const int step = width / 4;
    return {1 * step + 1, 2 * step + 1, 3 * step + 1};
}

void VzIpAddr::Enable(bool enable)
{
    if (enable) {
        colours.bk = house::kNormalBk;
        colours.text = house::kText;
    } else {
        // The stored colours themselves are replaced, because ApplyColours paints them without
        // looking at the enabled state.
        colours.bk = ui::SysColorButtonFace();
        colours.text = ui::SysColorGrayText();
    }
    RebuildBrush(colours.bk);
    setEnabled(enable);
}

void VzIpAddr::SetBkColor(ui::COLORREF colour)
{
    colours.bk = colour;
    RebuildBrush(colour);
}

void VzIpAddr::SetTextColor(ui::COLORREF colour)
{
    colours.text = colour;
    ApplyColours();
}

void VzIpAddr::RebuildBrush(ui::COLORREF colour)
{
    colours.brush = colour;
    ApplyColours();
}

void VzIpAddr::ApplyColours()
{
    // The fields take the stored colours, enabled or not.
    for (QLineEdit* f : fields)
        PaintHouseColours(*f, colours.bk, colours.text);
    update();
}

void VzIpAddr::SetAddress(std::uint8_t f0, std::uint8_t f1, std::uint8_t f2, std::uint8_t f3)
{
    const std::uint8_t v[4] = {f0, f1, f2, f3};
    for (int i = 0; i < 4; ++i)
        fields[size_t(i)]->setText(QString::number(v[i]));
}

void VzIpAddr::SetAddress(std::uint32_t a)
{
    // The casts keep the low eight bits of each shift: 0xC0A80001 becomes 192, 168, 0 and 1.
    SetAddress(std::uint8_t(a >> 24), std::uint8_t(a >> 16), std::uint8_t(a >> 8), std::uint8_t(a));
}

int VzIpAddr::GetAddress(std::uint8_t& f0, std::uint8_t& f1, std::uint8_t& f2, std::uint8_t& f3) const
{
    std::uint8_t* out[4] = {&f0, &f1, &f2, &f3};
    int nonBlank = 0;
    for (int i = 0; i < 4; ++i) {
        const QString t = fields[size_t(i)]->text();
        if (!t.isEmpty())
            ++nonBlank;
        *out[i] = std::uint8_t(std::min(t.toInt(), 255));
    }
    return nonBlank;
}

int VzIpAddr::GetAddress(std::uint32_t& address) const
{
    std::uint8_t f[4];
    const int n = GetAddress(f[0], f[1], f[2], f[3]);
    address = (std::uint32_t(f[0]) << 24) | (std::uint32_t(f[1]) << 16) | (std::uint32_t(f[2]) << 8) | f[3];
    return n;
}

void VzIpAddr::ClearAddress()
{
    for (QLineEdit* f : fields)
        f->clear();
}

bool VzIpAddr::IsBlank() const
{
    for (QLineEdit* f : fields)
        if (!f->text().isEmpty())
            return false;
    return true;
}

QString VzIpAddr::GetWindowText() const
{
    if (IsBlank())
        return QString();
    QStringList parts;
    for (QLineEdit* f : fields)
        parts << (f->text().isEmpty() ? QStringLiteral("0") : QString::number(std::min(f->text().toInt(), 255)));
    return parts.join(QLatin1Char('.'));
}

void VzIpAddr::SetWindowText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // A part that is missing, not a number or out of range leaves its field blank, and parts
        // after the fourth are ignored: "10.300.x" fills only the first field.
        const int v = i < parts.size() ? parts[i].trimmed().toInt(&ok) : 0;
        fields[size_t(i)]->setText(ok && v >= 0 && v <= 255 ? QString::number(v) : QString());
    }
}

void VzIpAddr::FieldEdited(int index)
{
    QLineEdit* f = fields[size_t(index)];
    // An octet never holds a leading zero: "012" is 12, as the field reads it.
    const QString text = f->text();
    qsizetype zeros = 0;
    // The last digit is kept even when it is zero: "000" becomes "0", and "012" with the caret at
    // 3 becomes "12" with the caret at 2.
    while (zeros + 1 < text.size() && text[zeros] == QLatin1Char('0'))
        ++zeros;
    if (zeros > 0) {
        const int caret = f->cursorPosition();
        f->setText(text.mid(zeros));
        f->setCursorPosition(std::max(0, caret - int(zeros)));
    }
    bool ok = false;
    const int v = f->text().toInt(&ok);
    // 300 becomes 255, and setText leaves the caret at the end, so the test below moves focus on
    // as well.
    if (ok && v > 255)
        f->setText(QStringLiteral("255"));
    // The caret must stand behind the third digit, so completing a number in its middle keeps
    // focus here.
    if (f->text().size() == 3 && f->cursorPosition() == 3 && index < 3) {
        fields[size_t(index + 1)]->setFocus(Qt::TabFocusReason);
        fields[size_t(index + 1)]->selectAll();
        autoMovedTo = index + 1;
    }
}

namespace {

bool IsDigitKey(const QKeyEvent& key)
{
    return key.text().size() == 1 && key.text()[0] >= QLatin1Char('0') && key.text()[0] <= QLatin1Char('9');
}

bool IsModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

} // namespace

bool VzIpAddr::eventFilter(QObject* watched, QEvent* e)
{
    // A click chooses a place by hand, so the next key no longer relates to the automatic move.
    if (e->type() == QEvent::MouseButtonPress)
        autoMovedTo = -1;
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        for (int i = 0; i < 4; ++i) {
            if (watched != fields[size_t(i)])
                continue;
            QLineEdit* f = fields[size_t(i)];
            // A modifier arrives as a key press of its own ahead of the key it modifies and must
            // not use up autoMovedTo.
            if (IsModifierKey(key->key()))
                break;
            // Read and cleared before any branch, so the automatic move affects one key only;
            // FieldEdited may set it again below.
            const bool afterAutoMove = autoMovedTo == i;
            autoMovedTo = -1;
            // The move by itself already was the one a separator or Tab
            // asks for.
            if (afterAutoMove && key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier)
                return true;
            // Nothing typed here yet: Backspace means the digit just typed
            // in the octet left.
            if (afterAutoMove && key->key() == Qt::Key_Backspace) {
                // FieldEdited sets autoMovedTo to at least 1, so i - 1 is a valid field. Typing
                // "192" and then Backspace leaves "19" with focus back in that field.
                QLineEdit* prev = fields[size_t(i - 1)];
                prev->setFocus(Qt::BacktabFocusReason);
                prev->setCursorPosition(int(prev->text().size()));
                prev->backspace();
                return true;
            }
            if (key->text() == QLatin1String(".") || key->text() == QLatin1String(" ")) {
                // After "10" the separator moves focus; after "192" focus has already moved, so it
                // is only swallowed. It is swallowed too in an empty field and in the last one.
                if (!afterAutoMove && i < 3 && !f->text().isEmpty()) {
                    fields[size_t(i + 1)]->setFocus(Qt::TabFocusReason);
                    fields[size_t(i + 1)]->selectAll();
                }
                return true;
            }
            // A field showing only "0" holds no number typed yet: a digit
            // takes its place, wherever the caret stands.
            if (f->text() == QLatin1String("0") && IsDigitKey(*key)) {
                // setText does not emit textEdited, so FieldEdited is called by hand.
                f->setText(key->text());
                FieldEdited(i);
                return true;
            }
            if (key->key() == Qt::Key_Right && i < 3 && f->cursorPosition() == f->text().size()) {
                fields[size_t(i + 1)]->setFocus(Qt::TabFocusReason);
                fields[size_t(i + 1)]->setCursorPosition(0);
                return true;
            }
            // At the left edge Backspace only moves and deletes nothing. With a selection the key
            // goes to the line edit, so Backspace can delete the selected text.
            if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Backspace) && i > 0 && f->cursorPosition() == 0 &&
                !f->hasSelectedText()) {
                QLineEdit* prev = fields[size_t(i - 1)];
                prev->setFocus(Qt::BacktabFocusReason);
                prev->setCursorPosition(prev->text().size());
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, e);
}

void VzIpAddr::LayoutFields()
{
    // At width 120 the first field covers columns 3 to 27 and the second starts at 33, which
    // leaves the dot at 31 uncovered.
    const int step = width() / 4;
    const int h = height();
    for (int i = 0; i < 4; ++i)
        fields[size_t(i)]->setGeometry(i * step + 3, 2, std::max(step - 5, 8), std::max(h - 4, 8));
}

void VzIpAddr::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    LayoutFields();
}

void VzIpAddr::paintEvent(QPaintEvent* e)
{
    {
        // The inner block ends this painter before QFrame::paintEvent opens its own, as a widget
        // takes one active painter at a time. The frame then lies over the fill.
        QPainter p(this);
        p.fillRect(rect(), ui::FromColorRef(colours.brush));
        p.setPen(ui::FromColorRef(colours.text));
        for (int x : DotColumns(width())) {
            p.drawPoint(x, 11);
            p.drawPoint(x, 12);
        }
    }
    QFrame::paintEvent(e);
}
