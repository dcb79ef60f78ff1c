/*
 * Builds a dialog window that shows the program's custom controls side by side in fixed,
 * hand-picked states, so that their drawing can be looked at or captured. One builder function per
 * group fills a layout, and Box wraps that layout in a titled frame. The constructor installs the
 * program's resources first, then places the six frames in a grid and adds a status bar after
 * them. The sample values are set once while building; no signal is connected and no live data is
 * read.
 */
#include "Gallery.h"

#include "controls/ButtonST.h"
#include "window_logic/ChannelPlan.h"
#include "controls/DigiStatic.h"
#include "controls/FmkStatusBar.h"
#include "res/HouseColors.h"
#include "controls/Label.h"
#include "controls/LedBitmaps.h"
#include "controls/LedButton.h"
#include "controls/MyListCtrl.h"
#include "controls/ProgramResources.h"
#include "controls/ProgressCtrlX.h"
#include "controls/TimerEdit.h"
#include "controls/VzCombo.h"
#include "controls/VzEdit.h"
#include "controls/VzIpAddr.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Setting the layout on the box also makes the box the parent of the widgets already added to it.
// That is why the builders can create their controls without a parent. The box itself gets its
// parent when the constructor adds it to the grid.
QGroupBox* Box(const char* title, QLayout* layout)
{
    auto* box = new QGroupBox(QString::fromLatin1(title));
    box->setLayout(layout);
    return box;
}

QLabel* Caption(const char* text) { return new QLabel(QString::fromLatin1(text)); }

} // namespace

// Stands outside the unnamed namespaces because the tests call it too. The size is worked out
// once, from the font the label has at this moment, so a later change of font, text or angle would
// need a new calculation.
CLabel* RotatedLabel(const QString& text, int degrees)
{
    auto* label = new CLabel;
    label->SetTextAngle(degrees, true).SetLabelText(text);
    // The text starts on its baseline at the label's centre and turns about
    // it, so each half of the label must hold the whole turned text.
    const QFontMetrics fm(label->LabelFont());
    // The angle may be negative, so the sines are taken without their sign: -30 needs as much room
    // as 30.
    const double a = qDegreesToRadians(static_cast<double>(degrees));
    const double w = fm.horizontalAdvance(text);
    // Reach of the turned text above or below the centre, and below that its reach to the side.
    // With a text 40 wide, ascent 10 and 30 degrees, up is 20 + 8.66 = 28.66 and across is 34.64 +
    // 5 = 39.64.
    const double up = std::abs(w * std::sin(a)) + fm.ascent() * std::cos(a);
    const double across = std::abs(w * std::cos(a)) + fm.ascent() * std::abs(std::sin(a));
    const int margin = 2;
    // Both reaches are doubled because the text starts at the centre and only one half of the
    // label holds it. Continuing the example with a descent of 3, the height is 2 * 32 + 4 = 68;
    // the width would be 2 * 40 + 4 = 84, so the floor of 220 wins, which matches the other
    // labels.
    label->setMinimumSize(std::max(220, 2 * static_cast<int>(std::ceil(across)) + 2 * margin),
                          2 * static_cast<int>(std::ceil(up + fm.descent())) + 2 * margin);
    return label;
}

namespace {

// Each row is one kind of control and each column one state. A state that a control is not shown
// in leaves its cell empty, so the columns stay lined up with the captions in row 0.
QGroupBox* Fields()
{
    auto* g = new QGridLayout;
    g->addWidget(Caption("normal"), 0, 1);
    g->addWidget(Caption("rejected"), 0, 2);
    g->addWidget(Caption("read-only"), 0, 3);
    g->addWidget(Caption("disabled"), 0, 4);

    g->addWidget(Caption("VzEdit"), 1, 0);
    auto* e1 = new VzEdit;
    e1->setText(QStringLiteral("474.000"));
    auto* e2 = new VzEdit;
    e2->setText(QStringLiteral("4a74"));
    // The rejected look is only a background colour set from here; the gallery does not run a
    // check on the text.
    e2->SetBkColor(house::kRejectedBk);
    auto* e3 = new VzEdit;
    e3->setText(QStringLiteral("38.100"));
    e3->SetReadOnly(true);
    auto* e4 = new VzEdit;
    e4->setText(QStringLiteral("6875000"));
    e4->Enable(false);
    g->addWidget(e1, 1, 1);
    g->addWidget(e2, 1, 2);
    g->addWidget(e3, 1, 3);
    g->addWidget(e4, 1, 4);

    g->addWidget(Caption("VzCombo"), 2, 0);
    for (int i = 0; i < 3; ++i) {
        auto* c = new VzCombo;
        // The names are string views, which need not end in a null character, so the length is
        // passed along with the pointer.
        for (std::string_view name : BandwidthNames)
            c->addItem(QString::fromLatin1(name.data(), int(name.size())));
        // Index 5 is the sixth name, so the list must be filled before this call.
        c->setCurrentIndex(5);
        if (i == 1)
            c->SetBkColor(house::kRejectedBk);
        if (i == 2)
            c->Enable(false);
        // The three combos go to columns 1, 2 and 4. Column 3, read-only, stays empty for this
        // control.
        g->addWidget(c, 2, i == 2 ? 4 : i + 1);
    }

    g->addWidget(Caption("VzIpAddr"), 3, 0);
    auto* ip1 = new VzIpAddr;
    ip1->SetAddress(239, 1, 2, 3);
    auto* ip2 = new VzIpAddr;
    // The mask keeps the low byte: 300 & 0xFF is 44, so the address is 10.0.0.44.
    ip2->SetAddress(10, 0, 0, 300 & 0xFF);
    ip2->SetBkColor(house::kRejectedBk);
    auto* ip3 = new VzIpAddr;
    ip3->SetAddress(192, 168, 0, 1);
    ip3->Enable(false);
    for (VzIpAddr* ip : {ip1, ip2, ip3})
        ip->setFixedSize(120, 21);
    g->addWidget(ip1, 3, 1);
    g->addWidget(ip2, 3, 2);
    g->addWidget(ip3, 3, 4);

    g->addWidget(Caption("CTimerEdit"), 4, 0);
    auto* t1 = new CTimerEdit;
    t1->SetSeconds(15 * 60);
    auto* t2 = new CTimerEdit;
    // 400000 seconds are 111 hours, 6 minutes and 40 seconds, a value well beyond one day. The
    // 3909 seconds below are 1:05:09.
    t2->SetSeconds(400000);
    t2->SetReadOnly(true);
    auto* t3 = new CTimerEdit;
    t3->SetSeconds(3909);
    t3->Enable(false);
    g->addWidget(t1, 4, 1);
    g->addWidget(t2, 4, 3);
    g->addWidget(t3, 4, 4);
    return Box("Input fields", g);
}

QGroupBox* Labels()
{
    auto* v = new QVBoxLayout;
    auto* plain = new CLabel;
    plain->SetLabelText(QStringLiteral("Plain label"));
    auto* gradient = new CLabel(nullptr, CLabel::SS_CENTER | CLabel::SS_CENTERIMAGE);
    // Colours are written as 0xBBGGRR, with red in the lowest byte. So 0x800000 is a dark blue,
    // 0xFF0000 on the link is blue, and 0x0000FF on the blinking label is red.
    gradient->SetBackground(0x800000, 0xFFC080, true).SetTextColor(0xFFFFFF).SetBold(true);
    gradient->SetLabelText(QStringLiteral("Gradient background"));
    auto* link = new CLabel;
    link->SetLabelText(QStringLiteral("http://www.vereze.com"))
        .SetLinkMode(true, false)
        .SetHoverCursor(Qt::PointingHandCursor)
        .SetTextColor(0xFF0000)
        .SetUnderline(true);
    auto* blink = new CLabel;
    // On a gradient the hidden phase shows black, so both phases can be seen.
    blink->SetBackground(0xFFF5E6, 0xFFC080, true).SetTextColor(0x0000FF);
    blink->SetLabelText(QStringLiteral("Blinking text (black / red)"));
    blink->BlinkText(true);
    auto* raised = new CLabel;
    raised->SetBackground(0xC0C0C0).SetRaisedText(true, 1).SetHighlightColor(0xFFFFFF).SetPointSize(12);
    raised->SetLabelText(QStringLiteral("Raised text"));
    auto* edge = new CLabel(nullptr, CLabel::SS_RIGHT);
    edge->SetSunkenEdge(true).SetItalic(true).SetLabelText(QStringLiteral("Sunken edge, right"));
    auto* border = new CLabel(nullptr, CLabel::SS_CENTER);
    border->SetThinBorder(true).SetLabelText(QStringLiteral("Thin border"));
    // The rotated label is left out of this loop, because the common minimum size would replace
    // the one worked out for its turned text.
    for (CLabel* l : {plain, gradient, link, blink, raised, edge, border}) {
        l->setMinimumSize(220, 22);
        v->addWidget(l);
    }
    v->addWidget(RotatedLabel(QStringLiteral("Rotated"), 30));
    return Box("CLabel", v);
}

QGroupBox* Leds()
{
    auto* g = new QGridLayout;
    struct Led {
        int bitmap;
        const char* text;
    };
    const Led leds[] = {{IDB_LED_GREEN_RED, "Signal"},
                        {IDB_LED_GREEN_RED, "TS Sync"},
                        {IDB_LED_GREEN_ORANGE, "Overflow"},
                        {IDB_LED_GREY_GREEN, "Grey & green"},
                        {IDB_LED_GREY_RED, "Grey & red"}};
    int row = 0;
    for (const Led& l : leds) {
        // The state is both the check value and the column, so off stands at the left and on at
        // the right.
        for (int state = 0; state < 2; ++state) {
            auto* b = new CLedButton;
            b->SetWindowText(QString::fromLatin1(l.text));
            b->LoadLedBitmap(l.bitmap);
            b->SetCheck(state);
            b->setFixedSize(110, 21);
            g->addWidget(b, row, state);
        }
        ++row;
    }
    // After the loop, row is one past the last LED pair, so this button gets a row of its own. It
    // shows how the control draws when no bitmap was loaded.
    auto* none = new CLedButton;
    none->SetWindowText(QStringLiteral("No bitmap"));
    none->setFixedSize(110, 21);
    g->addWidget(none, row, 0);
    return Box("CLedButton (off, on)", g);
}

QGroupBox* Buttons()
{
    auto* h = new QHBoxLayout;
    struct Icon {
        int id;
        const char* tip;
    };
    const Icon icons[] = {{IDI_ADAPTER_INFO, "Adapter information"},
                          {IDI_SET_FILE, "Set File"},
                          {IDI_RECORD, "Record"},
                          {IDI_STOP, "Stop"},
                          {IDI_SCHEDULE_OFF, "Schedule"},
                          {IDI_SCHEDULE_ON, "Schedule (on)"},
                          {IDI_SNMP_OFF, "SNMP Control"},
                          {IDI_SNMP_CONNECTED, "SNMP connected"},
                          {IDI_SNMP_WAITING, "SNMP waiting"},
                          {IDI_PID_OFF, "Pid Filtering Control"},
                          {IDI_PID_ON, "Pid filtering on"},
                          {IDI_PID_ON_DIM, "Pid filtering on (blink)"},
                          {IDI_SAVE_LIST, "Save Schedule"}};
    for (const Icon& i : icons) {
        auto* b = new CButtonST;
        b->SetIcon(i.id);
        b->SetTooltipText(QString::fromLatin1(i.tip));
        b->setFixedSize(36, 36);
        // The dimmed PID icon stays unpressed; only the two plain "on" icons are checked.
        if (i.id == IDI_SCHEDULE_ON || i.id == IDI_PID_ON)
            b->SetCheck(1);
        if (i.id == IDI_STOP)
            b->setEnabled(false);
        h->addWidget(b);
    }
    // Takes up the spare width, so the buttons stay packed at the left.
    h->addStretch();
    return Box("CButtonST (pressed: schedule on, PID on; disabled: Stop)", h);
}

QGroupBox* Displays()
{
    auto* g = new QGridLayout;
    // Unlit comes before lit in the arguments, both as 0xBBGGRR: 0x40C4FF is amber and 0x0000FF
    // red.
    auto digits = [](const char* text, ui::COLORREF unlit, ui::COLORREF lit) {
        auto* d = new CDigiStatic;
        d->SetBkColor(0x604000);
        d->SetColor(unlit, lit);
        d->SetText(QString::fromLatin1(text));
        d->setFixedSize(130, 30);
        return d;
    };
    g->addWidget(Caption("run time"), 0, 0);
    g->addWidget(digits("00:12:34", 0x0A3C50, 0x40C4FF), 0, 1);
    g->addWidget(Caption("size"), 1, 0);
    // The leading spaces pad this text and the alarm text to six characters each.
    g->addWidget(digits(" 12.50", 0x003700, 0x00FF00), 1, 1);
    g->addWidget(Caption("alarm"), 2, 0);
    g->addWidget(digits("  0.85", 0x0A3C50, 0x0000FF), 2, 1);

    auto* buffer = new CProgressCtrlX;
    buffer->SetRange(0, 100);
    buffer->SetTextFormat(QStringLiteral("%d%%"));
    buffer->SetGradientColors(0x00FF00, 0x0000FF);
    buffer->SetBkColor(0xE6FFFF);
    buffer->SetPos(65);
    auto* level = new CProgressCtrlX;
    // Both ends are negative, with the lower one first. Position -450 is 150 of 300 steps above
    // -600, exactly half way.
    level->SetRange(-600, -300);
    level->SetTextFormat(QStringLiteral("%d dBmV"));
    level->SetGradientColors(0x0096E6, 0x00FF00);
    level->SetBkColor(0xE6FFFF);
    level->SetPos(-450);
    for (CProgressCtrlX* b : {buffer, level})
        b->setFixedSize(200, 18);
    g->addWidget(Caption("buffer"), 3, 0);
    g->addWidget(buffer, 3, 1);
    g->addWidget(Caption("level"), 4, 0);
    g->addWidget(level, 4, 1);
    return Box("CDigiStatic, CProgressCtrlX", g);
}

QGroupBox* Schedules()
{
    auto* v = new QVBoxLayout;
    auto* list = new CMyListCtrl;
    list->InitColumns();
    const char* rows[][7] = {{"1", "One-Shot", "18/12/2026", "10:00:00", "11:00:00", "/home/rec/news.ts", "Keep"},
                             {"2", "Weekly", "Mo Tu We", "20:00:00", "20:15:00", "/home/rec/weather.ts", ""},
                             {"3", "Periodic", "every 2 days", "06:00:00", "06:30:00", "/home/rec/morning.ts", ""}};
    // Rows go in last to first, each at index 0, pushing the earlier ones down, so the list ends
    // up in the order 1, 2, 3. It also means that the row being filled is always row 0.
    for (int r = 2; r >= 0; --r) {
        list->InsertItem(0, QString::fromLatin1(rows[r][0]));
        for (int c = 1; c < 7; ++c)
            list->SetItemText(0, c, QString::fromLatin1(rows[r][c]));
    }
    // Selects the second row, the weekly entry.
    list->SetItemSelected(1, true);
    list->setFixedHeight(100);
    v->addWidget(list);

    auto* regions = new VzCombo;
    const ChannelPlan& plan = GetChannelPlan();
    // The number in front of each name equals its index in the combo. The name is filled in by the
    // last arg call, so a percent sign inside it is not taken for a placeholder.
    for (int k = 0; k < ChannelPlan::kRegionCount; ++k)
        regions->addItem(
            QStringLiteral("%1: %2").arg(k).arg(QString::fromStdString(plan.regions[size_t(k)].regionName)));
    regions->setCurrentIndex(2);
    v->addWidget(regions);
    return Box("CMyListCtrl, channel plan regions", v);
}

} // namespace

Gallery::Gallery()
{
    // Has to come before the builders, since they load LED bitmaps and button icons by resource
    // id.
    InstallProgramResources();
    setWindowTitle(QStringLiteral("KELVRA controls"));
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->addWidget(Fields(), 0, 0, 1, 2);
    grid->addWidget(Labels(), 1, 0);
    grid->addWidget(Leds(), 1, 1);
    grid->addWidget(Buttons(), 2, 0, 1, 2);
    grid->addWidget(Displays(), 3, 0);
    grid->addWidget(Schedules(), 3, 1);
    // The stretch of 1 gives spare room to the body, while the status bar, added without one,
    // keeps its own size.
    RootLayout()->addWidget(body, 1);

    statusBar = new CFmkStatusBar(this);
    const CFmkStatusBar::DeviceInfo device{122, "VZA-122", "DVB-ASI"};
    statusBar->ShowDevice(&device);
    // 4660 is 0x1234, which is easy to recognise if shown in hexadecimal.
    statusBar->ShowTid(true, 4660);
    statusBar->SetMessageText(QStringLiteral("Ready"));
    RootLayout()->addWidget(statusBar);
}
