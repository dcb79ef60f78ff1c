#pragma once
// "PID Filtering Settings": the PID expression, positive or negative
// filtering and the dropping of NULL packets. The expression's form is
// checked whenever the edit loses the focus and on "Close"; "Close" writes
// the four values into the profile and ends with IDOK. Escape and the close
// box end with IDCANCEL and write nothing.
//
// The main window runs it on the stack and hands the values on only after
// IDOK, so a cancelled dialog leaves the store and the worker as they were:
//     CPIDFilteringDlg dlg(this);
//     if (dlg.DoModal() == ui::IDOK) {
//         dlg.StoreSettings(GetSettingsStore());
//         // then have the worker parse the expression into the writer's table
//     }
#include "ui/Dialog.h"

#include <string>

class SettingsStore;
class VzMultiLineEdit;

class CPIDFilteringDlg : public ui::Dialog {
public:
    enum : int {
        IDC_POSITIVE = 1240,
        IDC_RANGE_EXAMPLE = 1243,
        IDC_HELP_TEXT = 1244,
        IDC_EXPRESSION = 1260,
        IDC_DROP_NULL = 1264,
        IDC_CLOSE = 1272,
        IDC_ENABLE = 1275,
    };

    struct Collaborators {
        SettingsStore* settings = nullptr; // null: GetSettingsStore()
    };

    explicit CPIDFilteringDlg(QWidget* parent = nullptr);
    CPIDFilteringDlg(QWidget* parent, Collaborators collaborators);
    ~CPIDFilteringDlg() override;

    void OnEnableClicked();
    void OnDropNullClicked();
    void OnPositiveClicked();
    void CheckExpression();
    void OnCloseButton();
    // Copies the four values into the store.
    void StoreSettings(SettingsStore& settings) const;

    const std::string& Expression() const { return expression; }
    bool Active() const { return active; }
    bool Positive() const { return positive; }
    bool DropNull() const { return dropNull; }
    bool ExpressionValid() const { return expressionValid; }

protected:
    void OnInitDialog() override;
    void OnOK() override { OnCloseButton(); }
    void OnCancel() override;

private:
    SettingsStore& Settings() const;

    Collaborators collaborators;
    VzMultiLineEdit* edit = nullptr;
    std::string expression;
    bool active = false;
    bool positive = false;
    bool dropNull = false;
    bool expressionValid = false;
    bool checking = false;
    bool ending = false;
};
