#pragma once
// The dialog window of the program: controls found by numeric id, one
// command routing for buttons and menu items, timers by id, and a mailbox
// that other threads post window messages into.
#include "ui/ControlId.h"
#include "ui/MessagePort.h"
#include "ui/Services.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPoint>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
class QTimer;
class QVBoxLayout;

namespace ui {

class MenuBar;

// Check states of buttons.
enum : int { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };
// Combo and list results.
enum : int { CB_ERR = -1, LB_ERR = -1 };

class Dialog : public QDialog, public NotifyTarget {
public:
    explicit Dialog(QWidget* parent = nullptr);
    ~Dialog() override;

    // Runs the dialog modally; the result is IDOK, IDCANCEL or EndDialog's value.
    int DoModal();
    void EndDialog(int result);
    // Runs OnInitDialog once (DoModal and the first show do it as well).
    void InitDialog();
    // Ends the window's life: runs OnDestroy, stops the timers and cuts the
    // mailbox off; the object itself may live on. A derived dialog whose
    // handlers use its own members calls it from its destructor.
    void DestroyWindow();

    // Controls by id.
    void AddControl(int id, QWidget* control);
    QWidget* GetDlgItem(int id) const;
    template <class T>
    T* Item(int id) const
    {
        return dynamic_cast<T*>(GetDlgItem(id));
    }

    void EnableWindow(int id, bool enable);
    bool IsWindowEnabled(int id) const;
    void ShowWindow(int id, bool show);
    bool IsWindowVisible(int id) const; // not hidden (the window itself may be)
    void SetDlgItemText(int id, const QString& text);
    QString GetDlgItemText(int id) const;
    void SetDlgItemInt(int id, long long value);
    // Leading blanks skipped; *ok false when the text is not a number.
    long long GetDlgItemInt(int id, bool* ok = nullptr) const;
    void CheckDlgButton(int id, int check);
    int IsDlgButtonChecked(int id) const;
    // Checks checkId and unchecks the others of first..last; a checkId
    // outside the range leaves all of them unchecked.
    void CheckRadioButton(int first, int last, int checkId);
    // The checked id of first..last, 0 when none is.
    int GetCheckedRadioButton(int first, int last) const;

    // Combo boxes (program-made changes never reach OnSelChange handlers).
    int ComboAddString(int id, const QString& text);
    int ComboInsertString(int id, int index, const QString& text);
    void ComboResetContent(int id);
    int ComboSetCurSel(int id, int index); // CB_ERR for an index out of range (selection cleared)
    int ComboGetCurSel(int id) const;
    int ComboGetCount(int id) const;
    QString ComboGetLBText(int id, int index) const;
    int ComboFindStringExact(int id, const QString& text) const;
    bool ComboGetDroppedState(int id) const;

    // List boxes.
    int ListAddString(int id, const QString& text);
    void ListResetContent(int id);
    int ListGetCount(int id) const;
    QString ListGetText(int id, int index) const;
    int ListGetCurSel(int id) const;
    int ListSetCurSel(int id, int index);
    int ListDeleteString(int id, int index);

    // Command routing.
    void OnCommand(int id, std::function<void()> handler);
    void OnCommandRange(int first, int last, std::function<void(int id)> handler);
    // Runs the handler of id; IDOK and IDCANCEL fall back to OnOK and OnCancel.
    bool RouteCommand(int id);
    // The user changed the selection of a combo or list box.
    void OnSelChange(int id, std::function<void()> handler);
    // Focus left the control (the whole control, for composite ones), also
    // when nothing was changed.
    void OnKillFocus(int id, std::function<void()> handler);
    // The user edited the text of an edit field.
    void OnEditChange(int id, std::function<void()> handler);
    // A notification code from control id.
    void OnNotify(int id, int code, std::function<void()> handler);
    void OnControlNotify(int id, int code, QWidget* control) override;

    // Timers by id; setting a running id again restarts it.
    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    bool IsTimerRunning(int id) const;
    void OnTimer(std::function<void(int id)> handler);

    // Window messages.
    void OnMessage(int msg, std::function<LRESULT(WPARAM, LPARAM)> handler);
    bool PostMessage(int msg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(int msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // The mailbox, for holders on other threads; it outlives the dialog.
    std::shared_ptr<MessagePort> Port() const { return messagePort; }

    // Keys before the dialog's own handling; true when consumed.
    void SetPreTranslateKey(std::function<bool(QKeyEvent*)> hook);

    // Radio buttons first..last form one group: a click checks one and
    // unchecks the rest. The program may still leave all of them unchecked.
    void SetRadioGroup(int first, int last);

    void SetMenu(MenuBar* menu);
    MenuBar* GetMenu() const { return menuBar; }
    // The layout under the menu bar; controls and bars go into it.
    QVBoxLayout* RootLayout() const { return rootLayout; }

    void SetWindowText(const QString& text);
    QString GetWindowText() const;
    // Top-left corner of the window frame in its normal (restored) placement.
    QPoint GetRestoredPosition() const;
    // Moves the frame to (x, y), raises it and shows it.
    void SetWindowPos(int x, int y);
    void FlashWindow(int count);

protected:
    virtual void OnInitDialog() {}
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    virtual void OnDestroy() {}

    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void reject() override;
    void accept() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    LRESULT Dispatch(int msg, WPARAM wParam, LPARAM lParam);
    void WireControl(int id, QWidget* control);
    void FocusChanged(QWidget* old, QWidget* now);
    void RadioClicked(int id);
    void KeepFrameAtPlacement();

    std::map<int, QWidget*> controls;
    std::map<int, std::function<void()>> commands;
    struct Range {
        int first, last;
        std::function<void(int)> handler;
    };
    std::vector<Range> commandRanges;
    std::map<int, std::function<void()>> selChange;
    std::map<int, std::function<void()>> killFocus;
    std::map<int, std::function<void()>> editChange;
    std::map<std::pair<int, int>, std::function<void()>> notify;
    std::map<int, QTimer*> timers;
    std::function<void(int)> timerHandler;
    std::map<int, std::function<LRESULT(WPARAM, LPARAM)>> messages;
    std::function<bool(QKeyEvent*)> preTranslateKey;
    std::vector<std::pair<int, int>> radioGroups;
    bool programListChange = false;
    std::shared_ptr<MessagePort> messagePort;
    std::optional<QPoint> normalPosition; // frame position when last moved in the normal state
    std::optional<QPoint> placedFrame;    // where SetWindowPos puts the frame, until the window is framed
    QElapsedTimer placementDeadline;
    QTimer* placementTimer = nullptr;
    QVBoxLayout* rootLayout = nullptr;
    MenuBar* menuBar = nullptr;
    QMetaObject::Connection focusConnection;
    bool initialised = false;
    bool windowDestroyed = false;
};

} // namespace ui
