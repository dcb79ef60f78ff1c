/*
 * Shows the disk monitor options and takes the three levels from their edits. Each level is
 * committed when its edit loses the focus, and TakeEdits() commits what is still pending. Both go
 * through Commit(), which colours the edit and can show the refusal. The reported map remembers a
 * text already refused, so that the user doesn't get the same message twice in a row.
 */
#include "dialogs/options/OptionDiskMonPage.h"

#include "res/HouseColors.h"
#include "controls/VzEdit.h"
#include "ui/Services.h"

namespace {

using ui::ControlDef;
using ui::ControlKind;
using C = COptionDiskMonPropertyPage;

const ControlDef kControls[] = {
    {-1, ControlKind::GroupBox, "Disk Monitor during recording", QRect(10, 10, 580, 226)},
    {C::IDC_ENABLE, ControlKind::CheckBox, "Activate Disk Monitoring", QRect(24, 34, 300, 24)},
    {-1, ControlKind::Static,
     "Generate information (INFO) message when the available disk space is less than:", QRect(24, 64, 556, 20)},
    {C::IDC_INFO, ControlKind::Edit, nullptr, QRect(40, 86, 100, 24), ui::CTL_NUMBER},
    {-1, ControlKind::Static, "MB", QRect(146, 86, 40, 24)},
    {-1, ControlKind::Static,
     "Generate warning (WARN) message when the available disk space is less than:", QRect(24, 118, 556, 20)},
    {C::IDC_WARN, ControlKind::Edit, nullptr, QRect(40, 140, 100, 24), ui::CTL_NUMBER},
    {-1, ControlKind::Static, "MB", QRect(146, 140, 40, 24)},
    {-1, ControlKind::Static,
     "Generate error (ERR) message and stop the record when available disk space is less than:",
     QRect(24, 172, 556, 20)},
    {C::IDC_ERROR, ControlKind::Edit, nullptr, QRect(40, 194, 100, 24), ui::CTL_NUMBER},
    {-1, ControlKind::Static, "MB", QRect(146, 194, 40, 24)},
    {-1, ControlKind::GroupBox, "Disk Check when starting recording", QRect(10, 246, 580, 64)},
    {C::IDC_CANCEL_START, ControlKind::CheckBox, "Cancel start of recording if not enough overall disk space",
     QRect(24, 272, 556, 24)},
};

// The handlers and loops below run over this list; LevelOf and ValueOf treat any id other than the
// first two as the error level.
constexpr int kLevelIds[] = {C::IDC_INFO, C::IDC_WARN, C::IDC_ERROR};

DiskLevel LevelOf(int id)
{
    return id == C::IDC_INFO ? DiskLevel::Info : id == C::IDC_WARN ? DiskLevel::Warn : DiskLevel::Error;
}

std::int32_t ValueOf(const DiskLevels& l, int id)
{
    return id == C::IDC_INFO ? l.infoMb : id == C::IDC_WARN ? l.warnMb : l.errorMb;
}

} // namespace

COptionDiskMonPropertyPage::COptionDiskMonPropertyPage() : OptionPage("Disk Monitor", kControls)
{
    for (int id : kLevelIds) {
        Edit(id)->setMaxLength(kDiskLevelMaxDigits);
        OnKillFocus(id, [this, id] {
            // Keeps the refused text, which TakeEdits() compares to decide whether to stay silent.
            if (!Commit(id, true))
                reported[id] = GetDlgItemText(id);
        });
        // A changed text is a new entry, so its refusal may be reported again.
        OnEditChange(id, [this, id] { reported.erase(id); });
    }
    OnCommand(IDC_ENABLE, [this] {
        enabled = Checked(IDC_ENABLE);
        UpdateEnabling();
    });
    OnCommand(IDC_CANCEL_START, [this] { cancelStart = Checked(IDC_CANCEL_START); });
}

bool COptionDiskMonPropertyPage::TakeEdits()
{
    for (int id : kLevelIds) {
        // Disabled edits are passed over, so a bad text in them can't block the page; a text equal
        // to the stored level needs no commit.
        if (!Edit(id)->isEnabled() || GetDlgItemText(id) == QString::number(ValueOf(levels, id)))
            continue;
        const bool alreadyReported = reported.count(id) != 0 && reported[id] == GetDlgItemText(id);
        // Silence lasts for one attempt: a second TakeEdits() with the same text shows the
        // message.
        reported.erase(id);
        if (!Commit(id, !alreadyReported)) {
            // Stops at the first refused edit and selects its text for retyping; levels accepted
            // earlier in the loop stay stored.
            Edit(id)->setFocus();
            Edit(id)->selectAll();
            return false;
        }
    }
    return true;
}

bool COptionDiskMonPropertyPage::Commit(int id, bool report)
{
    VzEdit* edit = Edit(id);
    bool number = false;
    long long n = GetDlgItemInt(id, &number);
    // The 0 is then refused by CheckDiskLevel with the "superior to 0" text. It also means
    // SetDiskLevel can't fail on range, so refusal is set whenever the message box is reached.
    if (!number || n > INT32_MAX)
        n = 0; // an empty edit is no level
    // Compared with the stored levels, not the other edits: from 2000, 200 and 100, an Info of 150
    // is refused until Warn has been stored as 150 or less.
    const char* refusal = CheckDiskLevel(levels, LevelOf(id), n);
    if (refusal == nullptr && SetDiskLevel(levels, LevelOf(id), n)) {
        edit->SetBkColor(house::kNormalBk);
        return true;
    }
    edit->SetBkColor(house::kRejectedBk);
    if (report)
        ui::MessageBox(QString::fromUtf8(refusal), QString(), ui::MB_OK | ui::MB_ICONERROR, this);
    return false;
}

void COptionDiskMonPropertyPage::ShowValues()
{
    Check(IDC_ENABLE, enabled);
    Check(IDC_CANCEL_START, cancelStart);
    for (int id : kLevelIds) {
        Edit(id)->SetTextIfChanged(QString::number(ValueOf(levels, id)));
        // The edits now show stored levels, so a red left from a refused text has to go.
        Edit(id)->SetBkColor(house::kNormalBk);
    }
    UpdateEnabling();
}

void COptionDiskMonPropertyPage::UpdateEnabling()
{
    for (int id : kLevelIds)
        EnableEdit(id, enabled);
}
