#pragma once
// What the options pages share: controls from a table, edit fields in the
// house colours, and one page size for all of them.
#include "ui/DialogTemplate.h"
#include "ui/PropertySheet.h"

#include <span>

class VzEdit;

class OptionPage : public ui::PropertyPage {
public:
    OptionPage(const char* caption, std::span<const ui::ControlDef> controls);
    ~OptionPage() override;

    VzEdit* Edit(int id) const;

protected:
    // Shows the page's values in its controls: when the page is shown, and
    // again when it is left or the sheet closes with OK.
    virtual void ShowValues() = 0;
    // Takes what the edits show before the page is left; false keeps it.
    virtual bool TakeEdits() { return true; }

    void OnInitDialog() override { ShowValues(); }
    bool OnSetActive() override;
    bool OnKillActive() override;

    // Disabled edits show the button-face colour.
    void EnableEdit(int id, bool enable);
    void Check(int id, bool on) { CheckDlgButton(id, on ? ui::BST_CHECKED : ui::BST_UNCHECKED); }
    bool Checked(int id) const { return IsDlgButtonChecked(id) == ui::BST_CHECKED; }
};
