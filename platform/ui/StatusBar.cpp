/*
 * Keeps a row of sunken labels inside one stretching child widget, with a Pane record for each
 * label. SetIndicators rebuilds both together, and ApplyPane turns a pane's style and width into
 * label sizes whenever either is set. Pane indexes are checked, and one out of range changes
 * nothing.
 */
#include "ui/StatusBar.h"

#include "ui/StringTable.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace ui {

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    row = new QWidget(this);
    rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(2);
    addWidget(row, 1);
}

bool StatusBar::SetIndicators(const std::vector<unsigned>& ids)
{
    // Deleting a label also takes it out of the layout.
    for (Pane& p : panes)
        delete p.label;
    panes.clear();
    for (unsigned id : ids) {
        auto* label = new QLabel(row);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        // Id 0 makes a pane that starts without text.
        label->setText(id != 0 ? LoadString(id) : QString());
        rowLayout->addWidget(label);
        panes.push_back(Pane{id, SBPS_NORMAL, 0, label});
        ApplyPane(panes.back());
    }
    return true;
}

// 0 is the answer both for a bad index and for a pane whose id is 0.
unsigned StatusBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? panes[size_t(index)].id : 0;
}

// With duplicate ids the first pane wins.
int StatusBar::CommandToIndex(unsigned id) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (panes[size_t(i)].id == id)
            return i;
    return -1;
}

namespace {

// Pane widths are given for the small system font, in which "DVB-ASI" is
// about 38 pixels wide; a wider font widens the panes alike so that their
// texts stay readable.
int Scaled(const QWidget* w, int width)
{
    // If the sample text measures 57 pixels the ratio is 1.5, and a width of 100 becomes 150. A
    // narrower font never shrinks a pane.
    const double ratio = std::max(1.0, w->fontMetrics().horizontalAdvance(QStringLiteral("DVB-ASI")) / 38.0);
    return int(width * ratio + 0.5);
}

} // namespace

void StatusBar::ApplyPane(const Pane& pane)
{
    const bool stretch = (pane.style & SBPS_STRETCH) != 0;
    rowLayout->setStretchFactor(pane.label, stretch ? 1 : 0);
    if (stretch) {
        pane.label->setMinimumWidth(Scaled(pane.label, pane.width));
        // Lifts the maximum that setFixedWidth left behind if the pane was fixed before.
        pane.label->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        pane.label->setFixedWidth(Scaled(pane.label, pane.width) + 2 * pane.label->frameWidth() + 4);
    }
}

// The label keeps its text, even when the id changes.
void StatusBar::SetPaneInfo(int index, unsigned id, unsigned style, int width)
{
    if (index < 0 || index >= GetCount())
        return;
    Pane& p = panes[size_t(index)];
    p.id = id;
    p.style = style;
    p.width = width;
    ApplyPane(p);
}

bool StatusBar::GetPaneInfo(int index, unsigned& id, unsigned& style, int& width) const
{
    if (index < 0 || index >= GetCount())
        return false;
    const Pane& p = panes[size_t(index)];
    id = p.id;
    style = p.style;
    width = p.width;
    return true;
}

bool StatusBar::SetPaneText(int index, const QString& text, bool update)
{
    if (index < 0 || index >= GetCount())
        return false;
    QLabel* label = panes[size_t(index)].label;
    label->setText(text);
    // Paints at once, so the text appears even if the caller keeps the event loop busy.
    if (update)
        label->repaint();
    return true;
}

QString StatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < GetCount() ? panes[size_t(index)].label->text() : QString();
}

} // namespace ui
