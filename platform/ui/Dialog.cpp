/*
 * Gives a Qt dialog controls addressed by number, with handler tables for commands, selection,
 * focus, edits, notifications, timers and messages. AddControl records a widget and connects its
 * signals, which then look up the handler by id; buttons, menu entries and Qt's own accept and
 * reject all meet in RouteCommand. Text, check and enable calls try the control's own interface
 * before the plain Qt class. Handlers are copied before they run, because a handler may replace
 * its own table entry. DestroyWindow or the destructor stops the timers and detaches the message
 * port.
 */
#include "ui/Dialog.h"

#include "ui/MenuBar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

namespace {

// An id without a handler, or with an empty one, is passed over; calling an empty std::function
// would throw.
template <class F>
void CallIfSet(const std::map<int, F>& handlers, int id)
{
    auto it = handlers.find(id);
    if (it != handlers.end() && it->second) {
        auto handler = it->second; // the handler may change the table
        handler();
    }
}

} // namespace

Dialog::Dialog(QWidget* parent) : QDialog(parent)
{
    messagePort =
        std::make_shared<MessagePort>(this, [this](int msg, WPARAM w, LPARAM l) { return Dispatch(msg, w, l); });
    rootLayout = new QVBoxLayout(this);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);
    if (qApp != nullptr) {
        // The connection is kept so that the destructor can cut it before the base class hides the
        // window.
        focusConnection = connect(qApp, &QApplication::focusChanged, this,
                                  [this](QWidget* old, QWidget* now) { FocusChanged(old, now); });
    }
}

// OnDestroy is not run from here; it takes a call to DestroyWindow.
Dialog::~Dialog()
{
    // Hiding in the base destructor moves the focus; no handler may run then.
    disconnect(focusConnection);
    killFocus.clear();
    preTranslateKey = nullptr;
    timerHandler = nullptr;
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
    for (auto& [id, timer] : timers)
        timer->stop();
    // The port's callback captures this, so it is detached while the dialog still exists.
    messagePort->Detach();
}

int Dialog::DoModal()
{
    // Done before exec, so the controls are set up before the window is shown; the showEvent that
    // follows finds the work done.
    InitDialog();
    return exec();
}

// Goes straight to done, not through accept or reject, which would route the command again.
void Dialog::EndDialog(int result) { done(result); }

void Dialog::InitDialog()
{
    if (initialised)
        return;
    // Set before the call, so that an OnInitDialog which shows the window does not start itself a
    // second time.
    initialised = true;
    OnInitDialog();
}

void Dialog::DestroyWindow()
{
    if (windowDestroyed)
        return;
    // Set first, so that a DestroyWindow call from within OnDestroy returns at once. OnDestroy
    // runs while the timers and the message port still work.
    windowDestroyed = true;
    OnDestroy();
    for (auto& [id, timer] : timers)
        timer->stop();
    messagePort->Detach();
    hide();
}

void Dialog::showEvent(QShowEvent* e)
{
    InitDialog();
    QDialog::showEvent(e);
}

// ---- controls ---------------------------------------------------------------

void Dialog::AddControl(int id, QWidget* control)
{
    SetDlgCtrlID(control, id);
    // A later control with the same id takes this place in lookups, but the connections of the
    // earlier one stay.
    controls[id] = control;
    WireControl(id, control);
}

void Dialog::WireControl(int id, QWidget* control)
{
    // Radio buttons are tested before QAbstractButton, their base class, which would otherwise
    // take them as plain buttons.
    if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        // Qt would group all radio buttons of one parent; here the groups are the id ranges given
        // to SetRadioGroup.
        radio->setAutoExclusive(false);
        connect(radio, &QAbstractButton::clicked, this, [this, id] { RadioClicked(id); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        connect(button, &QAbstractButton::clicked, this, [this, id] { RouteCommand(id); });
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // activated comes from the user's choice only, so ComboSetCurSel does not run the handler.
        connect(combo, &QComboBox::activated, this, [this, id](int) { CallIfSet(selChange, id); });
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        // Unlike a combo's activated, this signal also fires when the program moves the row, so
        // the list methods raise programListChange around their changes.
        connect(list, &QListWidget::currentRowChanged, this, [this, id](int) {
            if (!programListChange)
                CallIfSet(selChange, id);
        });
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // textEdited, not textChanged: text set through SetDlgItemText does not run the handler.
        connect(edit, &QLineEdit::textEdited, this, [this, id](const QString&) { CallIfSet(editChange, id); });
    }
}

QWidget* Dialog::GetDlgItem(int id) const
{
    auto it = controls.find(id);
    return it != controls.end() ? it->second : nullptr;
}

void Dialog::EnableWindow(int id, bool enable)
{
    QWidget* w = GetDlgItem(id);
    // A cast of a null widget gives null, so an unknown id falls through both branches and nothing
    // happens.
    if (auto* own = dynamic_cast<EnableControl*>(w))
        own->Enable(enable);
    else if (w != nullptr)
        w->setEnabled(enable);
}

bool Dialog::IsWindowEnabled(int id) const
{
    QWidget* w = GetDlgItem(id);
    return w != nullptr && w->isEnabled();
}

void Dialog::ShowWindow(int id, bool show)
{
    if (QWidget* w = GetDlgItem(id))
        w->setVisible(show);
}

bool Dialog::IsWindowVisible(int id) const
{
    QWidget* w = GetDlgItem(id);
    // Tests the control's own hidden state; isVisible would be false for each control while the
    // dialog itself is not shown.
    return w != nullptr && !w->isHidden();
}

void Dialog::SetDlgItemText(int id, const QString& text)
{
    QWidget* w = GetDlgItem(id);
    if (w == nullptr)
        return;
    // The own interface comes first, because such a control may also derive from one of the Qt
    // classes below and would be caught there.
    if (auto* own = dynamic_cast<TextControl*>(w))
        own->SetWindowText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setPlainText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // A combo with a fixed list ignores the text; its selection is changed through
        // ComboSetCurSel.
        if (combo->isEditable())
            combo->setEditText(text);
    } else
        w->setWindowTitle(text);
}

QString Dialog::GetDlgItemText(int id) const
{
    QWidget* w = GetDlgItem(id);
    if (w == nullptr)
        return QString();
    if (auto* own = dynamic_cast<TextControl*>(w))
        return own->GetWindowText();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return plain->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    return w->windowTitle();
}

void Dialog::SetDlgItemInt(int id, long long value) { SetDlgItemText(id, QString::number(value)); }

long long Dialog::GetDlgItemInt(int id, bool* ok) const
{
    bool good = false;
    // " 42 " gives 42, while "12a", an empty text or a number too large gives 0 with ok false; ok
    // is what tells a real 0 from a failure.
    const long long v = GetDlgItemText(id).trimmed().toLongLong(&good);
    if (ok != nullptr)
        *ok = good;
    return good ? v : 0;
}

void Dialog::CheckDlgButton(int id, int check)
{
    QWidget* w = GetDlgItem(id);
    if (auto* own = dynamic_cast<CheckControl*>(w)) {
        own->SetCheck(check);
    } else if (auto* box = qobject_cast<QCheckBox*>(w); box != nullptr && check == BST_INDETERMINATE) {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setCheckable(true);
        // A button that is not a QCheckBox has no third state, so BST_INDETERMINATE shows as
        // checked there.
        button->setChecked(check != BST_UNCHECKED);
    }
}

int Dialog::IsDlgButtonChecked(int id) const
{
    QWidget* w = GetDlgItem(id);
    if (auto* own = dynamic_cast<CheckControl*>(w))
        return own->GetCheck();
    // Tested before isChecked, which is also true for a partially checked box.
    if (auto* box = qobject_cast<QCheckBox*>(w); box != nullptr && box->checkState() == Qt::PartiallyChecked)
        return BST_INDETERMINATE;
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    return BST_UNCHECKED;
}

void Dialog::CheckRadioButton(int first, int last, int checkId)
{
    // Through CheckDlgButton, so that controls with a check state of their
    // own read back what was set here.
    for (int id = first; id <= last; ++id)
        CheckDlgButton(id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
}

int Dialog::GetCheckedRadioButton(int first, int last) const
{
    // Both ends belong to the range. The lowest checked id wins, an indeterminate one does not
    // count, and 0 means that none is checked.
    for (int id = first; id <= last; ++id)
        if (IsDlgButtonChecked(id) == BST_CHECKED)
            return id;
    return 0;
}

void Dialog::SetRadioGroup(int first, int last) { radioGroups.emplace_back(first, last); }

void Dialog::RadioClicked(int id)
{
    bool grouped = false;
    // With a group 100 to 102, a click on 101 clears 100 and 102 and checks 101. The first group
    // that holds the id is used, so groups should not overlap.
    for (auto [first, last] : radioGroups) {
        if (id >= first && id <= last) {
            CheckRadioButton(first, last, id);
            grouped = true;
            break;
        }
    }
    // With auto-exclusion off, a click on a checked radio button clears it; this sets it again.
    if (!grouped)
        CheckDlgButton(id, BST_CHECKED);
    // Runs last, so that the command's handler reads the new check states.
    RouteCommand(id);
}

// ---- combo and list boxes -------------------------------------------------------

int Dialog::ComboAddString(int id, const QString& text)
{
    auto* c = Item<QComboBox>(id);
    if (c == nullptr)
        return CB_ERR;
    c->addItem(text);
    return c->count() - 1;
}

int Dialog::ComboInsertString(int id, int index, const QString& text)
{
    auto* c = Item<QComboBox>(id);
    if (c == nullptr)
        return CB_ERR;
    // An index outside the list means the end: with 3 entries, both -1 and 9 insert at 3, and 3 is
    // returned.
    if (index < 0 || index > c->count())
        index = c->count();
    c->insertItem(index, text);
    return index;
}

void Dialog::ComboResetContent(int id)
{
    if (auto* c = Item<QComboBox>(id))
        c->clear();
}

int Dialog::ComboSetCurSel(int id, int index)
{
    auto* c = Item<QComboBox>(id);
    if (c == nullptr)
        return CB_ERR;
    // An index out of range clears the selection and still returns CB_ERR, so a caller that passes
    // -1 on purpose gets CB_ERR too.
    if (index < 0 || index >= c->count()) {
        c->setCurrentIndex(-1);
        return CB_ERR;
    }
    c->setCurrentIndex(index);
    return index;
}

int Dialog::ComboGetCurSel(int id) const
{
    auto* c = Item<QComboBox>(id);
    return c != nullptr ? c->currentIndex() : CB_ERR;
}

int Dialog::ComboGetCount(int id) const
{
    auto* c = Item<QComboBox>(id);
    return c != nullptr ? c->count() : CB_ERR;
}

QString Dialog::ComboGetLBText(int id, int index) const
{
    auto* c = Item<QComboBox>(id);
    if (c == nullptr || index < 0 || index >= c->count())
        return QString();
    return c->itemText(index);
}

int Dialog::ComboFindStringExact(int id, const QString& text) const
{
    auto* c = Item<QComboBox>(id);
    if (c == nullptr)
        return CB_ERR;
    // Whole texts are compared without regard to case, so "com1" finds "COM1" but not "COM10"; the
    // first match wins.
    for (int i = 0; i < c->count(); ++i)
        if (c->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return CB_ERR;
}

bool Dialog::ComboGetDroppedState(int id) const
{
    auto* c = Item<QComboBox>(id);
    return c != nullptr && c->view() != nullptr && c->view()->isVisible();
}

int Dialog::ListAddString(int id, const QString& text)
{
    auto* l = Item<QListWidget>(id);
    if (l == nullptr)
        return LB_ERR;
    programListChange = true;
    // The count before the addition is the index of an appended line; an ordered list reports its
    // own place instead.
    int at = l->count();
    if (auto* ordered = dynamic_cast<OrderedList*>(l))
        at = ordered->AddString(text);
    else
        l->addItem(text);
    programListChange = false;
    return at;
}

void Dialog::ListResetContent(int id)
{
    if (auto* l = Item<QListWidget>(id)) {
        // Clearing takes the current row away, which would otherwise reach the handler as a change
        // of selection.
        programListChange = true;
        l->clear();
        programListChange = false;
    }
}

int Dialog::ListGetCount(int id) const
{
    auto* l = Item<QListWidget>(id);
    return l != nullptr ? l->count() : LB_ERR;
}

QString Dialog::ListGetText(int id, int index) const
{
    auto* l = Item<QListWidget>(id);
    if (l == nullptr || index < 0 || index >= l->count())
        return QString();
    return l->item(index)->text();
}

int Dialog::ListGetCurSel(int id) const
{
    auto* l = Item<QListWidget>(id);
    return l != nullptr ? l->currentRow() : LB_ERR;
}

int Dialog::ListSetCurSel(int id, int index)
{
    auto* l = Item<QListWidget>(id);
    if (l == nullptr)
        return LB_ERR;
    programListChange = true;
    // As in the combo, an index out of range removes the selection and returns LB_ERR.
    const bool inRange = index >= 0 && index < l->count();
    l->setCurrentRow(inRange ? index : -1);
    programListChange = false;
    return inRange ? index : LB_ERR;
}

int Dialog::ListDeleteString(int id, int index)
{
    auto* l = Item<QListWidget>(id);
    if (l == nullptr || index < 0 || index >= l->count())
        return LB_ERR;
    programListChange = true;
    // takeItem hands the item over to the caller, so it has to be deleted here. The result is the
    // number of lines left: deleting one of 3 returns 2.
    delete l->takeItem(index);
    programListChange = false;
    return l->count();
}

// ---- routing --------------------------------------------------------------------

void Dialog::OnCommand(int id, std::function<void()> handler) { commands[id] = std::move(handler); }

void Dialog::OnCommandRange(int first, int last, std::function<void(int)> handler)
{
    // Ranges add up and are searched in the order they were added, whereas a second OnCommand for
    // an id replaces the first.
    commandRanges.push_back(Range{first, last, std::move(handler)});
}

// An exact handler goes before a range, and a range before the built-in OK and Cancel; a handler
// for IDOK or IDCANCEL therefore replaces the default action. False means that nobody took the id.
bool Dialog::RouteCommand(int id)
{
    auto it = commands.find(id);
    if (it != commands.end() && it->second) {
        auto handler = it->second;
        handler();
        return true;
    }
    for (const Range& r : commandRanges) {
        if (id >= r.first && id <= r.last && r.handler) {
            // The handler may add a range and so move the vector's storage; the copy stays valid,
            // and r is not used after the call.
            auto handler = r.handler;
            handler(id);
            return true;
        }
    }
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

void Dialog::OnSelChange(int id, std::function<void()> handler) { selChange[id] = std::move(handler); }

void Dialog::OnKillFocus(int id, std::function<void()> handler) { killFocus[id] = std::move(handler); }

void Dialog::OnEditChange(int id, std::function<void()> handler) { editChange[id] = std::move(handler); }

void Dialog::OnNotify(int id, int code, std::function<void()> handler) { notify[{id, code}] = std::move(handler); }

void Dialog::OnControlNotify(int id, int code, QWidget*)
{
    // Keyed by id and code together, so one control can have a handler for each code; a pair
    // without a handler is dropped.
    auto it = notify.find({id, code});
    if (it != notify.end() && it->second) {
        auto handler = it->second;
        handler();
    }
}

void Dialog::FocusChanged(QWidget* old, QWidget* now)
{
    // No old widget means that no control lost the focus.
    if (old == nullptr || killFocus.empty())
        return;
    // The handlers are collected first and run after the loop, since one of them may change
    // killFocus or move the focus again.
    std::vector<std::function<void()>> due;
    for (const auto& [id, handler] : killFocus) {
        QWidget* control = GetDlgItem(id);
        // A move between parts of one control, such as a combo and its line edit, is no loss. When
        // the focus leaves the application, now is null and the loss counts.
        if (control != nullptr && handler && IsWithin(control, old) && !IsWithin(control, now))
            due.push_back(handler);
    }
    for (auto& handler : due)
        handler();
}

// ---- timers ---------------------------------------------------------------------

void Dialog::SetTimer(int id, int milliseconds)
{
    // A reference into the map: a new id gets a null entry, and the timer made below is stored
    // through it.
    QTimer*& timer = timers[id];
    if (timer == nullptr) {
        timer = new QTimer(this);
        // Connected once, when the timer is made; KillTimer only stops it, so a later SetTimer
        // reuses it without a second connection.
        connect(timer, &QTimer::timeout, this, [this, id] {
            if (timerHandler) {
                auto handler = timerHandler;
                handler(id);
            }
        });
    }
    // On a running timer this starts the wait afresh with the new interval.
    timer->start(milliseconds);
}

void Dialog::KillTimer(int id)
{
    auto it = timers.find(id);
    if (it != timers.end())
        it->second->stop();
}

bool Dialog::IsTimerRunning(int id) const
{
    auto it = timers.find(id);
    return it != timers.end() && it->second->isActive();
}

void Dialog::OnTimer(std::function<void(int)> handler) { timerHandler = std::move(handler); }

// ---- messages -------------------------------------------------------------------

void Dialog::OnMessage(int msg, std::function<LRESULT(WPARAM, LPARAM)> handler) { messages[msg] = std::move(handler); }

bool Dialog::PostMessage(int msg, WPARAM wParam, LPARAM lParam) { return messagePort->Post(msg, wParam, lParam); }

LRESULT Dialog::SendMessage(int msg, WPARAM wParam, LPARAM lParam) { return messagePort->Send(msg, wParam, lParam); }

LRESULT Dialog::Dispatch(int msg, WPARAM wParam, LPARAM lParam)
{
    auto it = messages.find(msg);
    // 0 is also what a handler may return, so the sender cannot tell a missing handler by the
    // result.
    if (it == messages.end() || !it->second)
        return 0;
    auto handler = it->second;
    return handler(wParam, lParam);
}

bool Dialog::event(QEvent* e)
{
    // Posted messages arrive as events of the port's type; they are handled here and kept from
    // QDialog.
    if (e->type() == MessagePort::EventType()) {
        messagePort->DeliverOne();
        return true;
    }
    // Not every platform keeps the normal geometry of a maximised window.
    if (e->type() == QEvent::Move && isWindow() &&
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) == 0)
        normalPosition = pos();
    // A paint may come soon after the window is framed, so the placement is checked here as well
    // as by the timer.
    if (e->type() == QEvent::Paint)
        KeepFrameAtPlacement();
    return QDialog::event(e);
}

// ---- keys -----------------------------------------------------------------------

void Dialog::SetPreTranslateKey(std::function<bool(QKeyEvent*)> hook)
{
    preTranslateKey = std::move(hook);
    if (qApp != nullptr) {
        // A filter on the application sees the events of all its objects, so it stays installed
        // only while a hook is set.
        qApp->removeEventFilter(this);
        if (preTranslateKey)
            qApp->installEventFilter(this);
    }
}

bool Dialog::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && preTranslateKey) {
        // A key travels up from the focus widget; look at it once, on its
        // first stop, and only when it is meant for this dialog.
        auto* w = qobject_cast<QWidget*>(watched);
        // Without a focus widget the dialog itself counts as the first stop.
        QWidget* focus = QApplication::focusWidget();
        const bool first = focus != nullptr ? w == focus : w == this;
        // Parent chains cross window borders, so IsWithin alone would also accept keys of a child
        // dialog; the window test leaves those out.
        if (first && IsWithin(this, w) && w->window() == this) {
            auto hook = preTranslateKey;
            // True from the hook consumes the key, so the focus widget does not see it.
            if (hook(static_cast<QKeyEvent*>(e)))
                return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// Escape and the close box arrive here through Qt. They take the IDCANCEL route, so the window
// closes only if that handler or OnCancel ends the dialog; an IDCANCEL handler must not call
// reject, which would lead back to itself.
void Dialog::reject() { RouteCommand(IDCANCEL); }

// The same holds for IDOK: its handler ends the dialog with EndDialog, not with accept.
void Dialog::accept() { RouteCommand(IDOK); }

// ---- window ---------------------------------------------------------------------

void Dialog::SetMenu(MenuBar* menu)
{
    menuBar = menu;
    rootLayout->setMenuBar(menu);
    // Menu entries share the button route, so one OnCommand serves both for the same id. The menu
    // must not be null.
    menu->SetCommandHandler([this](int id) { RouteCommand(id); });
}

void Dialog::SetWindowText(const QString& text) { setWindowTitle(text); }

QString Dialog::GetWindowText() const { return windowTitle(); }

QPoint Dialog::GetRestoredPosition() const
{
    if (isMinimized() || isMaximized() || isFullScreen()) {
        const QRect normal = normalGeometry();
        if (normal.isValid()) {
            // normalGeometry is the client area, while pos and move count from the frame. With the
            // client 8 right of and 31 below the frame's corner, a normal client at (108, 131)
            // gives (100, 100).
            const QPoint frameOffset = geometry().topLeft() - frameGeometry().topLeft();
            return normal.topLeft() - frameOffset;
        }
        // The fallback is the last position that event noted while the window was in its normal
        // state.
        if (normalPosition)
            return *normalPosition;
    }
    return pos();
}

void Dialog::SetWindowPos(int x, int y)
{
    move(x, y);
    // Before a window manager has framed the window, a move puts its client
    // area there; the frame is put there once the window is framed. Framing
    // can come after the first paint on a busy machine, so it is looked for
    // a while; without a window manager the client area is the frame.
    placedFrame = QPoint(x, y);
    // Each call starts the wait anew, so a second placement gets the full time.
    placementDeadline.start();
    // Made on first use and kept, so repeated placements do not add connections.
    if (!placementTimer) {
        placementTimer = new QTimer(this);
        placementTimer->setInterval(50);
        connect(placementTimer, &QTimer::timeout, this, [this] { KeepFrameAtPlacement(); });
    }
    placementTimer->start();
    raise();
    show();
}

void Dialog::KeepFrameAtPlacement()
{
    constexpr int kFramingWaitMs = 10000;
    // After 10 seconds the wish is dropped, so that a frame found later does not pull the window
    // back from where the user has moved it.
    if (placedFrame && placementDeadline.elapsed() > kFramingWaitMs)
        placedFrame.reset();
    // A frame shows itself by its corner lying apart from the client's corner.
    const bool framed = isVisible() && frameGeometry().topLeft() != geometry().topLeft();
    if (placedFrame && framed) {
        const QPoint wanted = *placedFrame;
        // Cleared before the move, so that the correction happens once and later moves are left
        // alone.
        placedFrame.reset();
        // If (100, 100) was wanted and the client went there, the frame may sit at (92, 69); the
        // move puts the frame at (100, 100) and the client at (108, 131).
        if (frameGeometry().topLeft() != wanted)
            move(wanted);
    }
    // Nothing is left to wait for, whether the frame was placed or the time ran out.
    if (!placedFrame && placementTimer)
        placementTimer->stop();
}

// The qualifier is needed, as the plain name would find this member and not the free function.
void Dialog::FlashWindow(int count) { ui::FlashWindow(this, count); }

} // namespace ui
