// The main window's controls and their arrangement: the input group above,
// the recording group below, then the button row and the status bar. Every
// control keeps its id; the layouts size them for the font in use, and
// DoDataExchange binds them to CKelvraDlg::Controls.
#include "KelvraDlg.h"
#include "KelvraDlgIds.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// PlainText stops QLabel from guessing the format, so a caption that looks like markup is still
// shown literally. The parent owns the label.
QLabel* Caption(const char* text, QWidget* parent)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Keeps a cell that holds several controls shown exactly while one of them
// is: a shown cell with nothing in it would keep its row's space.
class CellVisibility : public QObject {
public:
    // Only the direct children that exist at this moment get the filter, so the cell must be
    // filled before this object is made. As a child of the cell, the filter is deleted with it.
    explicit CellVisibility(QWidget* cell) : QObject(cell), cell(cell)
    {
        for (QWidget* w : cell->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            w->installEventFilter(this);
        Update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // These two events report that a child itself was shown or hidden, and they arrive even
        // while the cell is hidden. Plain Show and Hide events would not reach a child of a hidden
        // cell, and the cell could not come back.
        if (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent)
            Update();
        return QObject::eventFilter(watched, e);
    }

private:
    void Update()
    {
        bool any = false;
        // isHidden() tells whether the child itself is hidden. isVisible() would be false for
        // every child as long as the cell or the window is not on screen, and the cell would then
        // stay hidden for good.
        for (QWidget* w : cell->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            any = any || !w->isHidden();
        cell->setVisible(any);
    }

    QWidget* cell;
};

// The new object needs no variable, because the cell owns it. Call this after the last control has
// been put into the cell.
void ShownWithItsControls(QWidget* cell) { new CellVisibility(cell); }

// The window grows by itself to what a port's controls need; this brings it
// back to that size when they need less. It acts once the window's layout
// has taken in the change, and leaves a maximised or minimised window alone.
class FitToContents : public QObject {
public:
    explicit FitToContents(QWidget* window) : QObject(window), window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The filter sees the request before the window does. A direct call would measure the old
        // arrangement; the queued one runs after the window has handled the event.
        if (watched == window && e->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(
                this, [this] { Fit(); }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, e);
    }

private:
    void Fit()
    {
        if (window->windowState() != Qt::WindowNoState)
            return;
        // The inner layouts first, so that the window's own sees their sizes now.
        std::vector<std::pair<int, QLayout*>> layouts;
        // findChildren goes down through all levels but leaves out the window itself, whose own
        // layout is therefore activated separately at the end.
        for (QWidget* w : window->findChildren<QWidget*>()) {
            int depth = 0;
            // Counts the steps up to the window. The input group lies one step deeper than the
            // client area that holds it, and the cell with the IP address one deeper again.
            for (QWidget* p = w; p != window; p = p->parentWidget())
                ++depth;
            if (w->layout() != nullptr)
                layouts.emplace_back(depth, w->layout());
        }
        // Deepest first: an outer layout asks the widgets inside it for their sizes, so those must
        // be settled before it calculates its own.
        std::sort(layouts.begin(), layouts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [depth, layout] : layouts)
            layout->activate();
        window->layout()->activate();
        // Only the two sizes are compared, so a window that was enlarged by hand also goes back to
        // its minimum at the next layout request.
        if (window->size() != window->minimumSize())
            window->resize(window->minimumSize());
    }

    QWidget* window;
};

// The window's contents at the size they need, not the larger size their
// fields would like: the window keeps its compact look as it grows and shrinks.
class CompactArea : public QWidget {
public:
    using QWidget::QWidget;
    // For a widget with a layout, minimumSizeHint() is the layout's minimum, so the space the
    // contents prefer equals the space they need.
    QSize sizeHint() const override { return minimumSizeHint(); }
};

void DigitsOnly(QLineEdit* e)
{
    // The star also accepts an empty field, and there is no upper limit: "250" can be typed, "-5"
    // and "2.5" cannot. Code that reads such a field must expect an empty text and a very long
    // number. The validator belongs to the edit.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
}

} // namespace

// Makes a control of each kind the window shows and files it under its id.
struct CKelvraDlg::ControlMaker {
    // A reference, so the const functions below can still file controls in the dialog. The maker
    // must not outlive it.
    CKelvraDlg& dlg;

    // Returns the pointer with its own type, so a control can be made, filed and stored in its
    // Controls field in one expression without a cast.
    template <class T>
    T* add(int id, T* w) const
    {
        dlg.AddControl(id, w);
        return w;
    }
    QLabel* label(int id, const char* text, QWidget* parent) const { return add(id, Caption(text, parent)); }
    VzCombo* combo(int id, QWidget* parent) const { return add(id, new VzCombo(parent)); }
    VzEdit* edit(int id, QWidget* parent) const { return add(id, new VzEdit(parent)); }
    QPushButton* button(int id, const char* text, QWidget* parent) const
    {
        auto* b = new QPushButton(QString::fromUtf8(text), parent);
        // In a QDialog a push button is autoDefault from the start and would take the Enter key on
        // getting the focus. The default button is meant to be Clear Alarm, set in BuildBufferRow.
        b->setAutoDefault(false);
        return add(id, b);
    }
    QCheckBox* check(int id, const char* text, QWidget* parent) const
    {
        return add(id, new QCheckBox(QString::fromUtf8(text), parent));
    }
    QRadioButton* radio(int id, const char* text, QWidget* parent) const
    {
        auto* b = new QRadioButton(QString::fromUtf8(text), parent);
        // The mode and the option radio buttons all have the recording group as parent, so Qt
        // would treat the five as one set, and choosing "Multiple Files" would clear "File Size".
        // With this off, Qt unchecks none of them, and the dialog's code has to keep each set
        // exclusive.
        b->setAutoExclusive(false);
        return add(id, b);
    }
    CLedButton* led(int id, const char* text, QWidget* parent) const
    {
        auto* b = new CLedButton(parent);
        b->SetWindowText(QString::fromUtf8(text));
        // Measured from the text just set, so the order matters. The width is not calculated again
        // when a later SetWindowText changes the text.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->GetWindowText()) + 32);
        return add(id, b);
    }
    CButtonST* iconButton(int id, QWidget* parent, int size) const
    {
        auto* b = new CButtonST(parent);
        b->setFixedSize(size, size);
        // The icon is 8 pixels smaller than the button each way: 36 in a 44 pixel button, 22 in a
        // 30 pixel one.
        b->setIconSize(QSize(size - 8, size - 8));
        return add(id, b);
    }
    CDigiStatic* digits(int id, QWidget* parent, int chars) const
    {
        auto* d = new CDigiStatic(parent);
        // Allows 15 pixels a character and 8 over: 8 characters give 128 pixels, 6 give 98.
        d->setMinimumSize(chars * 15 + 8, 30);
        d->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        return add(id, d);
    }
};

// Builds the whole window content, from the top group to the button row, inside one client area.
// Each builder makes its widgets, files them by id and returns the widget or layout to be placed
// here. This must have run before DoDataExchange, which looks the controls up by those ids.
void CKelvraDlg::BuildControls()
{
    auto* client = new CompactArea(this);
    auto* outer = new QVBoxLayout(client);
    outer->setContentsMargins(10, 8, 10, 6);
    outer->setSpacing(8);
    // Lives only for this call; the builders use it while they run and do not keep it.
    const ControlMaker make{*this};
    outer->addWidget(BuildInputGroup(make, client));
    outer->addWidget(BuildRecordingGroup(make, client));
    outer->addLayout(BuildButtonRow(make, client));
    RootLayout()->addWidget(client, 1);
    new FitToContents(this);
}

QWidget* CKelvraDlg::BuildInputGroup(const ControlMaker& make, QWidget* client)
{
    // The labels' column is as wide as its widest text, so that neither it
    // nor the adapter list changes width from port to port.
    auto* input = make.add(IDC_INPUT_GROUP, new QGroupBox(QStringLiteral("Input"), client));
    auto* iv = new QVBoxLayout(input);
    iv->setSpacing(6);
    int labelColumn = 0;
    // Two of these texts, "Output TS PID:" and "Sample Rate:", belong to no label made here, yet
    // they count, so the column has room for them too. A label text that is longer than all of
    // these must be added to the list: the adapter label gets this width as a fixed one, while the
    // grid column could still grow beyond it, and the two would no longer line up.
    for (const char* text : {"Adapter:", "IP Addr:", "Channel:", "Symbol Rate:", "Output TS PID:", "Sample Rate:"})
        labelColumn = std::max(labelColumn, input->fontMetrics().horizontalAdvance(QString::fromUtf8(text)) + 4);
    iv->addLayout(BuildAdapterRow(make, input, labelColumn));

    auto* ig = new QGridLayout;
    iv->addLayout(ig);
    ig->setHorizontalSpacing(8);
    ig->setVerticalSpacing(6);
    ig->setColumnMinimumWidth(0, labelColumn);
    // Spare width goes to the two field columns in the ratio 3 to 2: of 100 extra pixels, column 1
    // gets 60 and column 4 gets 40.
    ig->setColumnStretch(1, 3);
    ig->setColumnStretch(4, 2);
    // The tuning rows take grid rows 1 to 5 and the signal row takes 6 and 7. Both write into the
    // same grid, so a new row must not reuse one of these numbers.
    BuildTuningRows(make, input, ig);
    BuildSignalRow(make, input, ig);
    return input;
}

QLayout* CKelvraDlg::BuildAdapterRow(const ControlMaker& make, QWidget* input, int labelColumn)
{
    auto* adapterRow = new QHBoxLayout;
    adapterRow->setSpacing(8);
    auto* adapterLabel = Caption("Adapter:", input);
    // Fixed, because this row is a layout of its own outside the grid; the shared width is what
    // aligns the adapter list with the fields below it.
    adapterLabel->setFixedWidth(labelColumn);
    adapterRow->addWidget(adapterLabel);
    controls.adapterCombo = make.combo(IDC_ADAPTER, input);
    // The list asks for room for 30 characters and an icon, whatever its entries are. A long
    // adapter name thus cannot widen the window; the stretch below gives the list the row's spare
    // width.
    controls.adapterCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    controls.adapterCombo->setMinimumContentsLength(30);
    adapterRow->addWidget(controls.adapterCombo, 1);
    controls.adapterInfoButton = make.iconButton(IDC_ADAPTER_INFO, input, 30);
    adapterRow->addWidget(controls.adapterInfoButton);
    return adapterRow;
}

void CKelvraDlg::BuildTuningRows(const ControlMaker& make, QWidget* input, QGridLayout* ig)
{
    // One place beside "IP Addr:" or "Mod:" for the controls that no port
    // shows together: the address, the field no input uses, the modulation
    // list, the SDI check box.
    ig->addWidget(make.label(IDC_IP_LABEL, "IP Addr:", input), 1, 0);
    auto* ipCell = new QWidget(input);
    auto* ipStack = new QHBoxLayout(ipCell);
    ipStack->setContentsMargins(0, 0, 0, 0);
    controls.ipAddress = new VzIpAddr(ipCell);
    controls.ipAddress->setMinimumSize(150, 24);
    make.add(IDC_IP_ADDRESS, controls.ipAddress);
    controls.unusedIpEdit = make.edit(IDC_UNUSED_IP_EDIT, ipCell);
    // Hidden explicitly, so that showing the window does not show it as well. The SDI check box is
    // treated the same way.
    controls.unusedIpEdit->hide();
    controls.modulationCombo = make.combo(IDC_MODULATION, ipCell);
    auto* sdi = make.check(IDC_SDI_CHECK, "SDI", ipCell);
    sdi->hide();
    // The casts give the braced list a single element type; with pointers to different classes the
    // loop would not compile.
    for (QWidget* w : {static_cast<QWidget*>(controls.ipAddress), static_cast<QWidget*>(controls.unusedIpEdit),
                       static_cast<QWidget*>(controls.modulationCombo), static_cast<QWidget*>(sdi)})
        ipStack->addWidget(w);
    // Comes after all four controls are in the cell, since a control added later would not be
    // watched.
    ShownWithItsControls(ipCell);
    ig->addWidget(ipCell, 1, 1);
    controls.modulationOptionCombo = make.combo(IDC_MODULATION_OPTION, input);
    // Covers columns 2 to 4, so the list ends where the frequency field in the next row ends.
    ig->addWidget(controls.modulationOptionCombo, 1, 2, 1, 3);

    ig->addWidget(make.label(IDC_CHANNEL_LABEL, "Channel:", input), 2, 0);
    controls.channelCombo = make.combo(IDC_CHANNEL, input);
    ig->addWidget(controls.channelCombo, 2, 1);
    ig->addWidget(make.label(IDC_PORT_LABEL, "Port:", input), 2, 2, Qt::AlignRight);
    controls.frequencyEdit = make.edit(IDC_FREQUENCY, input);
    ig->addWidget(controls.frequencyEdit, 2, 3, 1, 2);
    ig->addWidget(make.label(IDC_MHZ_LABEL, "Mhz", input), 2, 5);

    ig->addWidget(make.label(IDC_SYMBOL_RATE_LABEL, "Symbol Rate:", input), 3, 0);
    controls.symbolRateEdit = make.edit(IDC_SYMBOL_RATE, input);
    ig->addWidget(controls.symbolRateEdit, 3, 1);
    ig->addWidget(make.label(IDC_SYMBOL_RATE_UNIT, "baud", input), 3, 2);
    ig->addWidget(make.check(IDC_APSK, "Enable APSK", input), 3, 3, 1, 2);
    auto* defaults = new QWidget(input);
    auto* dh = new QHBoxLayout(defaults);
    dh->setContentsMargins(0, 0, 0, 0);
    dh->addWidget(make.button(IDC_DEFAULT, "Default", defaults));
    dh->addWidget(make.button(IDC_AUTO, "Auto", defaults));
    // With both buttons hidden the cell disappears too; with one of them shown it stays.
    ShownWithItsControls(defaults);
    ig->addWidget(defaults, 3, 5, 1, 2);

    ig->addWidget(make.label(IDC_PLP_LABEL, "PLP:", input), 4, 0);
    auto* plpCell = new QWidget(input);
    auto* plpRow = new QHBoxLayout(plpCell);
    plpRow->setContentsMargins(0, 0, 0, 0);
    controls.plpCombo = make.combo(IDC_PLP, plpCell);
    controls.plpEdit = make.edit(IDC_PLP_EDIT, plpCell);
    controls.plpEdit->setMaximumWidth(60);
    // The list takes all the width when it is shown. When only the edit is shown, it stops at 60
    // pixels and the stretch at the end fills the rest, which keeps it at the left.
    plpRow->addWidget(controls.plpCombo, 1);
    plpRow->addWidget(controls.plpEdit);
    plpRow->addStretch();
    ShownWithItsControls(plpCell);
    ig->addWidget(plpCell, 4, 1);
    ig->addWidget(make.label(IDC_DATA_SLICE_LABEL, "Dataslice:", input), 4, 2, Qt::AlignRight);
    controls.dataSliceCombo = make.combo(IDC_DATA_SLICE, input);
    ig->addWidget(controls.dataSliceCombo, 4, 3, 1, 2);

    ig->addWidget(make.label(IDC_BIT_RATE_LABEL, "Bit Rate:", input), 5, 0);
    controls.bitRateEdit = make.edit(IDC_BIT_RATE, input);
    ig->addWidget(controls.bitRateEdit, 5, 1);
    ig->addWidget(make.label(IDC_BIT_RATE_UNIT, "Mbps", input), 5, 2);
    ig->addWidget(make.label(IDC_PACKET_SIZE_LABEL, "Packet Size:", input), 5, 3, Qt::AlignRight);
    controls.packetSizeEdit = make.edit(IDC_PACKET_SIZE, input);
    ig->addWidget(controls.packetSizeEdit, 5, 4);
    ig->addWidget(make.label(IDC_PACKET_SIZE_UNIT, "Byte", input), 5, 5);
}

void CKelvraDlg::BuildSignalRow(const ControlMaker& make, QWidget* input, QGridLayout* ig)
{
    // This cell gets no CellVisibility, so it stays in the row even if both LEDs are hidden.
    auto* leds = new QWidget(input);
    auto* lh = new QHBoxLayout(leds);
    lh->setContentsMargins(0, 0, 0, 0);
    controls.signalLed = make.led(IDC_SIGNAL_LED, "Signal", leds);
    controls.tsSyncLed = make.led(IDC_TS_SYNC_LED, "TS Sync", leds);
    lh->addWidget(controls.signalLed);
    lh->addWidget(controls.tsSyncLed);
    lh->addStretch();
    ig->addWidget(leds, 6, 0, 1, 2);
    auto* levelLabel = make.label(IDC_RF_LEVEL_LABEL, "Level:", input);
    levelLabel->hide();
    ig->addWidget(levelLabel, 6, 2, Qt::AlignRight);
    controls.rfLevelBar = new CProgressCtrlX(input);
    controls.rfLevelBar->setMinimumHeight(20);
    make.add(IDC_RF_LEVEL, controls.rfLevelBar);
    ig->addWidget(controls.rfLevelBar, 6, 3, 1, 4);

    // Entry fields and lists that the input set-up shows only for some ports.
    controls.hiddenEdit = make.edit(IDC_HIDDEN_EDIT, input);
    controls.bandwidthCombo = make.combo(IDC_BANDWIDTH, input);
    controls.constellationCombo = make.combo(IDC_CONSTELLATION, input);
    for (QWidget* w : {static_cast<QWidget*>(controls.hiddenEdit), static_cast<QWidget*>(controls.bandwidthCombo),
                       static_cast<QWidget*>(controls.constellationCombo)})
        w->hide();
    // A grid row whose widgets are all hidden takes no height, so row 7 costs nothing until one of
    // the three is shown. Each has columns of its own, so they can also appear together.
    ig->addWidget(controls.hiddenEdit, 7, 1);
    ig->addWidget(controls.bandwidthCombo, 7, 3, 1, 2);
    ig->addWidget(controls.constellationCombo, 7, 5, 1, 2);
}

// The widgets get the group as parent when they are made, but the layouts come back from the
// builders without one. They belong to the group's layout only once addLayout has taken them, so
// each returned layout has to be added.
QWidget* CKelvraDlg::BuildRecordingGroup(const ControlMaker& make, QWidget* client)
{
    auto* rec = make.add(IDC_RECORDING_GROUP, new QGroupBox(QStringLiteral("Recording"), client));
    auto* rv = new QVBoxLayout(rec);
    rv->setSpacing(8);
    rv->addLayout(BuildRecordFileRow(make, rec));
    auto* columns = new QHBoxLayout;
    columns->setSpacing(18);
    columns->addLayout(BuildRecordModeColumn(make, rec));
    columns->addLayout(BuildRecordOptionColumn(make, rec));
    columns->addLayout(BuildEstimateColumn(make, rec));
    rv->addLayout(columns);
    rv->addLayout(BuildRunDisplays(make, rec));
    rv->addLayout(BuildBufferRow(make, rec));
    return rec;
}

QLayout* CKelvraDlg::BuildRecordFileRow(const ControlMaker& make, QWidget* rec)
{
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(Caption("Record File:", rec));
    controls.recordFileEdit = make.edit(IDC_RECORD_FILE, rec);
    controls.recordFileEdit->setMinimumWidth(360);
    fileRow->addWidget(controls.recordFileEdit, 1);
    // Made by hand, because iconButton would fix it to a square and this button has to be as wide
    // as its text.
    controls.saveAsButton = new CButtonST(rec);
    controls.saveAsButton->setText(QStringLiteral("Save As"));
    controls.saveAsButton->setMinimumHeight(28);
    make.add(IDC_SAVE_AS, controls.saveAsButton);
    fileRow->addWidget(controls.saveAsButton);
    return fileRow;
}

QLayout* CKelvraDlg::BuildRecordModeColumn(const ControlMaker& make, QWidget* rec)
{
    auto* mode = new QGridLayout;
    mode->setVerticalSpacing(6);
    mode->addWidget(make.radio(IDC_MODE_DURATION, "File Duration", rec), 0, 0);
    controls.fileDurationEdit = new CTimerEdit(rec);
    // The sample text gives the width in the font in use, with 24 pixels over for the frame and
    // margins.
    controls.fileDurationEdit->setMinimumWidth(
        controls.fileDurationEdit->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 24);
    make.add(IDC_FILE_DURATION, controls.fileDurationEdit);
    mode->addWidget(controls.fileDurationEdit, 0, 1, 1, 2);
    mode->addWidget(make.radio(IDC_MODE_SIZE, "File Size", rec), 1, 0);
    controls.fileSizeEdit = make.edit(IDC_FILE_SIZE, rec);
    // Keeps out signs, points and letters while typing, but lets the field be emptied.
    DigitsOnly(controls.fileSizeEdit);
    controls.fileSizeEdit->setMaximumWidth(90);
    mode->addWidget(controls.fileSizeEdit, 1, 1);
    mode->addWidget(make.label(IDC_FILE_SIZE_MB_LABEL, "MB", rec), 1, 2);
    mode->addWidget(make.radio(IDC_MODE_MANUAL, "Manual Recording", rec), 2, 0, 1, 3);
    // Row 3 holds nothing and takes all spare height, so the rows above stay together at the top
    // when a neighbouring column is taller. The option column has four rows and therefore does
    // this with row 4; a row added to a column must move its stretch down.
    mode->setRowStretch(3, 1);
    return mode;
}

QLayout* CKelvraDlg::BuildRecordOptionColumn(const ControlMaker& make, QWidget* rec)
{
    auto* option = new QGridLayout;
    option->setVerticalSpacing(6);
    option->addWidget(make.radio(IDC_OPTION_SINGLE, "Single File Recording", rec), 0, 0);
    option->addWidget(make.check(IDC_LOOP_FILE, "Loop File", rec), 0, 1, 1, 2);
    option->addWidget(make.radio(IDC_OPTION_MULTIPLE, "Multiple Files", rec), 1, 0, 1, 3);
    option->addWidget(make.check(IDC_ERASE_MAX_FILES, "Auto-erase with max. number of Files", rec), 2, 0);
    // A field of its own beside the check box: the limit is typed here, and the check box is filed
    // separately under its own id.
    controls.maxFilesEdit = make.edit(IDC_MAX_FILES, rec);
    DigitsOnly(controls.maxFilesEdit);
    controls.maxFilesEdit->setMaximumWidth(70);
    option->addWidget(controls.maxFilesEdit, 2, 1);
    option->addWidget(make.label(IDC_FILE_LABEL, "File", rec), 2, 2);
    option->addWidget(make.check(IDC_ERASE_AFTER, "Auto-erase after", rec), 3, 0);
    controls.eraseHoursEdit = make.edit(IDC_ERASE_HOURS, rec);
    DigitsOnly(controls.eraseHoursEdit);
    controls.eraseHoursEdit->setMaximumWidth(70);
    option->addWidget(controls.eraseHoursEdit, 3, 1);
    option->addWidget(make.label(IDC_HOUR_LABEL, "Hour", rec), 3, 2);
    option->setRowStretch(4, 1);
    return option;
}

QLayout* CKelvraDlg::BuildEstimateColumn(const ControlMaker& make, QWidget* rec)
{
    auto* estimate = new QGridLayout;
    estimate->setVerticalSpacing(6);
    estimate->addWidget(make.label(IDC_DURATION_ESTIMATE_LABEL, "File Duration", rec), 0, 0);
    controls.durationDisplay = new CTimerEdit(rec);
    // One digit more than the entry field's sample, so that an estimate of 100 hours or more has
    // room.
    controls.durationDisplay->setMinimumWidth(
        controls.durationDisplay->fontMetrics().horizontalAdvance(QStringLiteral("000:00:00")) + 24);
    make.add(IDC_DURATION_ESTIMATE, controls.durationDisplay);
    estimate->addWidget(controls.durationDisplay, 0, 1);
    estimate->addWidget(make.label(IDC_SIZE_ESTIMATE_LABEL, "File Size", rec), 1, 0);
    controls.sizeDisplay = make.edit(IDC_SIZE_ESTIMATE, rec);
    estimate->addWidget(controls.sizeDisplay, 1, 1);
    estimate->addWidget(make.label(IDC_SIZE_ESTIMATE_UNIT, "MB", rec), 1, 2);
    estimate->addWidget(make.label(IDC_REQUIRED_SIZE_LABEL, "Required Total Size", rec), 2, 0);
    // A CTimerEdit although its unit is MB. DoDataExchange binds it with the same class, so a
    // change of class has to be made in both places.
    controls.requiredSizeDisplay = new CTimerEdit(rec);
    make.add(IDC_REQUIRED_SIZE, controls.requiredSizeDisplay);
    estimate->addWidget(controls.requiredSizeDisplay, 2, 1);
    estimate->addWidget(make.label(IDC_REQUIRED_SIZE_UNIT, "MB", rec), 2, 2);
    estimate->setRowStretch(3, 1);
    return estimate;
}

// The run displays: times, sizes and free space.
QLayout* CKelvraDlg::BuildRunDisplays(const ControlMaker& make, QWidget* rec)
{
    auto* displays = new QGridLayout;
    displays->setHorizontalSpacing(10);
    displays->setVerticalSpacing(2);
    struct Display {
        const char* caption;
        int id;
        // 0 means that the display has no unit label and takes one grid column instead of two.
        int unitId;
        int chars;
    };
    // Eight characters are the length of a time such as 00:00:00; the MB values get six. A new
    // entry needs no change to the loop, only a binding below it.
    const Display shown[] = {{"Task Run Time", IDC_TASK_RUN_TIME, 0, 8},
                             {"File Run Time", IDC_FILE_RUN_TIME, 0, 8},
                             {"Actual File Size", IDC_FILE_SIZE_DISPLAY, IDC_FILE_SIZE_UNIT, 6},
                             {"Disk Used Space", IDC_USED_SPACE_DISPLAY, IDC_USED_SPACE_UNIT, 6},
                             {"Disk Available", IDC_FREE_SPACE_DISPLAY, IDC_FREE_SPACE_UNIT, 6}};
    int column = 0;
    for (const Display& d : shown) {
        // The caption spans the display and its unit label, so a long caption does not push the
        // two apart.
        displays->addWidget(Caption(d.caption, rec), 0, column, 1, d.unitId ? 2 : 1);
        displays->addWidget(make.digits(d.id, rec, d.chars), 1, column);
        if (d.unitId)
            displays->addWidget(make.label(d.unitId, "MB", rec), 1, column + 1);
        // The displays land in columns 0, 1, 2, 4 and 6, and the unit labels of the last three in
        // 3, 5 and 7.
        column += d.unitId ? 2 : 1;
    }
    // The loop files the displays by id but does not keep their pointers, so they are fetched once
    // all of them exist.
    controls.taskRunTimeDisplay = Item<CDigiStatic>(IDC_TASK_RUN_TIME);
    controls.fileRunTimeDisplay = Item<CDigiStatic>(IDC_FILE_RUN_TIME);
    controls.fileSizeDisplay = Item<CDigiStatic>(IDC_FILE_SIZE_DISPLAY);
    controls.usedSpaceDisplay = Item<CDigiStatic>(IDC_USED_SPACE_DISPLAY);
    controls.freeSpaceDisplay = Item<CDigiStatic>(IDC_FREE_SPACE_DISPLAY);
    return displays;
}

QLayout* CKelvraDlg::BuildBufferRow(const ControlMaker& make, QWidget* rec)
{
    auto* bufferRow = new QHBoxLayout;
    bufferRow->addWidget(Caption("Buffer:", rec));
    controls.bufferBar = new CProgressCtrlX(rec);
    controls.bufferBar->setMinimumHeight(20);
    make.add(IDC_BUFFER_LOAD, controls.bufferBar);
    bufferRow->addWidget(controls.bufferBar, 1);
    // The LED also shows other alarms: the thread reports change its text to "File error",
    // "Overflow" or "Reorder failed". Its minimum width stays that of the text given here.
    controls.overflowLed = make.led(IDC_OVERFLOW_LED, "Buffer overflow", rec);
    bufferRow->addWidget(controls.overflowLed);
    controls.clearAlarmButton = new CButtonST(rec);
    controls.clearAlarmButton->setText(QStringLiteral("Clear Alarm"));
    // In a QDialog, Enter presses the default button, here the one that clears an alarm.
    controls.clearAlarmButton->setDefault(true);
    controls.clearAlarmButton->setMinimumHeight(28);
    make.add(IDC_CLEAR_ALARM, controls.clearAlarmButton);
    bufferRow->addWidget(controls.clearAlarmButton);
    return bufferRow;
}

QLayout* CKelvraDlg::BuildButtonRow(const ControlMaker& make, QWidget* client)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    controls.recordButton = make.iconButton(IDC_RECORD, client, 44);
    controls.stopButton = make.iconButton(IDC_STOP, client, 44);
    controls.scheduleButton = make.iconButton(IDC_SCHEDULE, client, 44);
    controls.remoteControlButton = make.iconButton(IDC_REMOTE_CONTROL, client, 44);
    controls.pidFilterButton = make.iconButton(IDC_PID_FILTER, client, 44);
    // Only these five can stay pressed; the adapter info button comes from the same iconButton but
    // remains an ordinary one. Qt toggles a checkable button on each click, so the code has to set
    // the look it wants afterwards, as OnReorderDone does for Record and Stop.
    for (CButtonST* b : {controls.recordButton, controls.stopButton, controls.scheduleButton,
                         controls.remoteControlButton, controls.pidFilterButton})
        b->setCheckable(true);
    row->addWidget(controls.recordButton);
    row->addWidget(controls.stopButton);
    row->addSpacing(16);
    row->addWidget(controls.scheduleButton);
    row->addWidget(controls.remoteControlButton);
    row->addWidget(controls.pidFilterButton);
    row->addStretch();
    return row;
}

// Fetches the controls again by id and class, so it needs the finished result of BuildControls.
// The class named here must match the one the control was made with. Labels, radio buttons, check
// boxes and the Default and Auto buttons have no field in Controls and are reached by id alone.
void CKelvraDlg::DoDataExchange()
{
    // The controls were made with their classes; binding checks each one.
    controls.adapterCombo = Item<VzCombo>(IDC_ADAPTER);
    controls.adapterInfoButton = Item<CButtonST>(IDC_ADAPTER_INFO);
    controls.ipAddress = Item<VzIpAddr>(IDC_IP_ADDRESS);
    controls.unusedIpEdit = Item<VzEdit>(IDC_UNUSED_IP_EDIT);
    controls.modulationCombo = Item<VzCombo>(IDC_MODULATION);
    controls.modulationOptionCombo = Item<VzCombo>(IDC_MODULATION_OPTION);
    controls.channelCombo = Item<VzCombo>(IDC_CHANNEL);
    controls.frequencyEdit = Item<VzEdit>(IDC_FREQUENCY);
    controls.packetSizeEdit = Item<VzEdit>(IDC_PACKET_SIZE);
    controls.symbolRateEdit = Item<VzEdit>(IDC_SYMBOL_RATE);
    controls.plpCombo = Item<VzCombo>(IDC_PLP);
    controls.dataSliceCombo = Item<VzCombo>(IDC_DATA_SLICE);
    controls.plpEdit = Item<VzEdit>(IDC_PLP_EDIT);
    controls.bitRateEdit = Item<VzEdit>(IDC_BIT_RATE);
    controls.hiddenEdit = Item<VzEdit>(IDC_HIDDEN_EDIT);
    controls.bandwidthCombo = Item<VzCombo>(IDC_BANDWIDTH);
    controls.constellationCombo = Item<VzCombo>(IDC_CONSTELLATION);
    controls.rfLevelBar = Item<CProgressCtrlX>(IDC_RF_LEVEL);
    controls.recordButton = Item<CButtonST>(IDC_RECORD);
    controls.stopButton = Item<CButtonST>(IDC_STOP);
    controls.scheduleButton = Item<CButtonST>(IDC_SCHEDULE);
    controls.remoteControlButton = Item<CButtonST>(IDC_REMOTE_CONTROL);
    controls.pidFilterButton = Item<CButtonST>(IDC_PID_FILTER);
    controls.recordFileEdit = Item<VzEdit>(IDC_RECORD_FILE);
    controls.saveAsButton = Item<CButtonST>(IDC_SAVE_AS);
    controls.fileDurationEdit = Item<CTimerEdit>(IDC_FILE_DURATION);
    controls.fileSizeEdit = Item<VzEdit>(IDC_FILE_SIZE);
    controls.maxFilesEdit = Item<VzEdit>(IDC_MAX_FILES);
    controls.eraseHoursEdit = Item<VzEdit>(IDC_ERASE_HOURS);
    controls.durationDisplay = Item<CTimerEdit>(IDC_DURATION_ESTIMATE);
    controls.sizeDisplay = Item<VzEdit>(IDC_SIZE_ESTIMATE);
    controls.requiredSizeDisplay = Item<CTimerEdit>(IDC_REQUIRED_SIZE);
    controls.signalLed = Item<CLedButton>(IDC_SIGNAL_LED);
    controls.tsSyncLed = Item<CLedButton>(IDC_TS_SYNC_LED);
    controls.bufferBar = Item<CProgressCtrlX>(IDC_BUFFER_LOAD);
    controls.overflowLed = Item<CLedButton>(IDC_OVERFLOW_LED);
    controls.clearAlarmButton = Item<CButtonST>(IDC_CLEAR_ALARM);
    // BuildRunDisplays has already bound these five; the same ids give the same objects again.
    controls.taskRunTimeDisplay = Item<CDigiStatic>(IDC_TASK_RUN_TIME);
    controls.fileRunTimeDisplay = Item<CDigiStatic>(IDC_FILE_RUN_TIME);
    controls.fileSizeDisplay = Item<CDigiStatic>(IDC_FILE_SIZE_DISPLAY);
    controls.usedSpaceDisplay = Item<CDigiStatic>(IDC_USED_SPACE_DISPLAY);
    controls.freeSpaceDisplay = Item<CDigiStatic>(IDC_FREE_SPACE_DISPLAY);
}
