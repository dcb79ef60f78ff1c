/*
 * Edits the PID filter settings in copies held by the dialog, so nothing outside changes until it
 * is closed with a valid expression. Initialisation loads the copies from the settings store;
 * click handlers keep the three flags current, and the expression is checked on leaving the edit
 * and again on closing. A successful close writes the profile and ends with IDOK, after which the
 * caller uses StoreSettings to pass the same values to the store. Two flags, checking and ending,
 * keep focus changes caused by the dialog itself from starting another check.
 */
#include "PIDFilteringDlg.h"

#include "res/HouseColors.h"
#include "PidExpressionCheck.h"
#include "controls/VzMultiLineEdit.h"
#include "WrappingStatic.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "ui/DialogTemplate.h"

#include <QApplication>

namespace {

using ui::ControlKind;

// The hidden enable box shares its rectangle with the drop-NULL box. It still carries the active
// flag: OnInitDialog sets it from the store and OnCloseButton reads it back, so the stored value
// survives a visit to the dialog.
const ui::ControlDef kControls[] = {
    {CPIDFilteringDlg::IDC_ENABLE, ControlKind::CheckBox, "Enable PID filtering", QRect(14, 10, 352, 22),
     ui::CTL_HIDDEN},
    {CPIDFilteringDlg::IDC_DROP_NULL, ControlKind::CheckBox, "Drop NULL packets after filtering",
     QRect(14, 10, 352, 22)},
    {-1, ControlKind::Static, "Enter here your list of PIDs.", QRect(14, 44, 352, 20)},
    {CPIDFilteringDlg::IDC_EXPRESSION, ControlKind::Custom, nullptr, QRect(14, 66, 352, 56)},
    {CPIDFilteringDlg::IDC_RANGE_EXAMPLE, ControlKind::Static,
     "Use \"-\" for a range of PIDs. Example: \"  101-120  3560  4100  4500-4600  \" selects the PIDs 101 to 120, "
     "3560, 4100 and 4500 to 4600.",
     QRect(14, 130, 352, 54)},
    {CPIDFilteringDlg::IDC_POSITIVE, ControlKind::CheckBox, "Check here for positive filtering",
     QRect(14, 192, 352, 22)},
    {CPIDFilteringDlg::IDC_HELP_TEXT, ControlKind::Static,
     "When positive filtering is checked, all listed PID will be filtered and replaced by NULL Packet. When "
     "unchecked (negative selection), all PIDs that do not belong to the list will be filtered and replaced by "
     "NULL Packets.",
     QRect(14, 222, 352, 96)},
    {CPIDFilteringDlg::IDC_CLOSE, ControlKind::DefaultButton, "Close", QRect(266, 328, 100, 28)},
};

} // namespace

CPIDFilteringDlg::CPIDFilteringDlg(QWidget* parent) : CPIDFilteringDlg(parent, Collaborators{}) {}

CPIDFilteringDlg::CPIDFilteringDlg(QWidget* parent, Collaborators collaborators)
    : ui::Dialog(parent),
      collaborators(collaborators)
{
    SetWindowText(QStringLiteral("PID Filtering Settings"));
    setFixedSize(380, 368);
    // The factory keeps the edit's pointer because CheckExpression colours its background; the
    // other controls go through MakeWrappingStatic.
    ui::CreateControls(*this, kControls, [this](const ui::ControlDef& d, QWidget* p) -> QWidget* {
        if (d.id == IDC_EXPRESSION)
            return edit = new VzMultiLineEdit(p);
        return MakeWrappingStatic(d, p);
    });
    OnCommand(IDC_ENABLE, [this] { OnEnableClicked(); });
    OnCommand(IDC_DROP_NULL, [this] { OnDropNullClicked(); });
    OnCommand(IDC_POSITIVE, [this] { OnPositiveClicked(); });
    OnCommand(IDC_CLOSE, [this] { OnCloseButton(); });
    OnKillFocus(IDC_EXPRESSION, [this] {
        // Leaving for "Close" is checked by Close itself: one message, not two.
        // A dialog that is ending checks nothing.
        if (!ending && QApplication::focusWidget() != GetDlgItem(IDC_CLOSE))
            CheckExpression();
    });
}

// Handlers registered in the constructor capture this, so the window is destroyed here, while the
// members they use still exist.
CPIDFilteringDlg::~CPIDFilteringDlg() { DestroyWindow(); }

SettingsStore& CPIDFilteringDlg::Settings() const
{
    return collaborators.settings != nullptr ? *collaborators.settings : GetSettingsStore();
}

void CPIDFilteringDlg::OnInitDialog()
{
    const SettingsStore& s = Settings();
    expression = s.GetPidFilterString();
    active = s.GetPidFilterActive();
    dropNull = s.GetPidFilterDropNull();
    positive = s.GetPidFilterPositive();
    CheckDlgButton(IDC_ENABLE, active ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    CheckDlgButton(IDC_DROP_NULL, dropNull ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    SetDlgItemText(IDC_EXPRESSION, QString::fromStdString(expression));
    CheckDlgButton(IDC_POSITIVE, positive ? ui::BST_CHECKED : ui::BST_UNCHECKED);
}

// Taking the focus off the edit during the base call must not bring up an error on a dialog being
// cancelled. The flag is cleared afterwards so that a later run of the same object checks again.
void CPIDFilteringDlg::OnCancel()
{
    ending = true;
    ui::Dialog::OnCancel();
    ending = false;
}

void CPIDFilteringDlg::OnEnableClicked() { active = IsDlgButtonChecked(IDC_ENABLE) == ui::BST_CHECKED; }

void CPIDFilteringDlg::OnDropNullClicked() { dropNull = IsDlgButtonChecked(IDC_DROP_NULL) == ui::BST_CHECKED; }

void CPIDFilteringDlg::OnPositiveClicked() { positive = IsDlgButtonChecked(IDC_POSITIVE) == ui::BST_CHECKED; }

void CPIDFilteringDlg::CheckExpression()
{
    // The message box takes the focus from the edit; that is no second check.
    if (checking)
        return;
    checking = true;
    expression = GetDlgItemText(IDC_EXPRESSION).toStdString();
    // Stays false while the message box is open, so a close attempted then finds checking set,
    // gets no new verdict and returns.
    expressionValid = false;
    const PidExpressionCheck check = CheckPidExpression(expression);
    if (check.correct) {
        expressionValid = true;
        edit->SetBkColor(house::kNormalBk);
    } else {
        edit->SetBkColor(house::kRejectedBk);
        ui::MessageBox(QString::fromStdString(check.error), QString(), ui::MB_ICONERROR, this);
    }
    checking = false;
}

// Runs the check afresh, because leaving the edit for the Close button skips it; a refused
// expression keeps the dialog open and writes nothing.
void CPIDFilteringDlg::OnCloseButton()
{
    CheckExpression();
    if (!expressionValid)
        return;
    active = IsDlgButtonChecked(IDC_ENABLE) == ui::BST_CHECKED;
    expression = GetDlgItemText(IDC_EXPRESSION).toStdString();
    positive = IsDlgButtonChecked(IDC_POSITIVE) == ui::BST_CHECKED;
    ProfileSection::WriteString(ResString(IDS_PID_FILTER_STRING), expression);
    ProfileSection::WriteInt(ResString(IDS_PID_FILTER_ACTIVE), active ? 1 : 0);
    // This flag comes from OnDropNullClicked or the initial load; the other values were just read
    // from the controls.
    ProfileSection::WriteInt(ResString(IDS_PID_FILTER_DROP_NULL), dropNull ? 1 : 0);
    ProfileSection::WriteInt(ResString(IDS_PID_FILTER_POSITIVE), positive ? 1 : 0);
    ending = true;
    EndDialog(ui::IDOK);
    ending = false;
}

void CPIDFilteringDlg::StoreSettings(SettingsStore& settings) const
{
    settings.SetPidFilterString(expression);
    settings.SetPidFilterActive(active);
    settings.SetPidFilterPositive(positive);
    settings.SetPidFilterDropNull(dropNull);
}
