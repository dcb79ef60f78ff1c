/*
 * Edits four values that the page holds as public members, which its owner fills before the page
 * is shown and reads afterwards. The check boxes update their members on a click, the two edits
 * when they lose the focus, and TakeEdits reads both edits once more before the page is left.
 * UpdateEnabling derives from the two switches which controls are usable.
 */
#include "dialogs/options/OptionLogPage.h"

#include "controls/VzEdit.h"
#include "engine/recording/PathParts.h"
#include "ui/Services.h"

namespace {

using ui::ControlDef;
using ui::ControlKind;
using C = COptionLogPropertyPage;

const ControlDef kControls[] = {
    {-1, ControlKind::GroupBox, "Message Logging", QRect(10, 10, 580, 200)},
    {C::IDC_ENABLE, ControlKind::CheckBox, "Enable Message Logging", QRect(24, 36, 300, 24)},
    {-1, ControlKind::Static, "Log File Name:", QRect(24, 72, 110, 24)},
    {C::IDC_FILE_NAME, ControlKind::Edit, nullptr, QRect(140, 72, 430, 24)},
    {C::IDC_USE_RECORD_DIRECTORY, ControlKind::CheckBox, "Use the recording directory", QRect(24, 108, 300, 24)},
    {-1, ControlKind::Static, "Log Directory:", QRect(24, 144, 110, 24)},
    {C::IDC_DIRECTORY, ControlKind::Edit, nullptr, QRect(140, 144, 430, 24)},
    {C::IDC_BROWSE, ControlKind::Button, "Browse", QRect(480, 174, 90, 28)},
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

COptionLogPropertyPage::COptionLogPropertyPage() : OptionPage("Message Logging", kControls)
{
    OnCommand(IDC_ENABLE, [this] {
        enabled = Checked(IDC_ENABLE);
        UpdateEnabling();
    });
    OnCommand(IDC_USE_RECORD_DIRECTORY, [this] {
        useRecordDirectory = Checked(IDC_USE_RECORD_DIRECTORY);
        UpdateEnabling();
    });
    OnKillFocus(IDC_FILE_NAME, [this] { fileName = GetDlgItemText(IDC_FILE_NAME).toStdString(); });
    OnKillFocus(IDC_DIRECTORY, [this] { directory = GetDlgItemText(IDC_DIRECTORY).toStdString(); });
    OnCommand(IDC_BROWSE, [this] { Browse(); });
}

bool COptionLogPropertyPage::TakeEdits()
{
    // An edit that still has the focus may not have run its focus handler yet, so its text would
    // be lost without this second reading.
    fileName = GetDlgItemText(IDC_FILE_NAME).toStdString();
    directory = GetDlgItemText(IDC_DIRECTORY).toStdString();
    return true;
}

void COptionLogPropertyPage::ShowValues()
{
    Check(IDC_ENABLE, enabled);
    Check(IDC_USE_RECORD_DIRECTORY, useRecordDirectory);
    Edit(IDC_FILE_NAME)->SetTextIfChanged(Q(fileName));
    Edit(IDC_DIRECTORY)->SetTextIfChanged(Q(directory));
    UpdateEnabling();
}

void COptionLogPropertyPage::UpdateEnabling()
{
    EnableEdit(IDC_FILE_NAME, enabled);
    EnableWindow(IDC_USE_RECORD_DIRECTORY, enabled);
    // The directory matters only with logging on and the recording directory not chosen; otherwise
    // its edit and Browse are disabled together.
    const bool ownDirectory = enabled && !useRecordDirectory;
    EnableEdit(IDC_DIRECTORY, ownDirectory);
    EnableWindow(IDC_BROWSE, ownDirectory);
}

void COptionLogPropertyPage::Browse()
{
    ui::FileDialogRequest request;
    request.save = true;
    request.title = QStringLiteral("Select Message Logging file");
    request.filter = QStringLiteral("*.*");
    std::string start = directory;
    // Joins folder and name with one slash: "/var/log" and "a.txt" give "/var/log/a.txt". An empty
    // directory stays empty, so that the name does not turn into a path from the root.
    if (!start.empty() && start.back() != '/')
        start += '/';
    request.initialPath = Q(start + fileName);
    request.parent = this;
    const QStringList chosen = ui::FileDialog(request);
    if (chosen.isEmpty())
        return;
    // A choice that cannot be split or has no file name leaves both values as they were.
    PathParts parts;
    if (!PathParts::Split(parts, chosen.front().toStdString().c_str()) || parts.fname.empty())
        return;
    // The logger writes to the name as given, so the extension stays.
    fileName = parts.fname + parts.ext;
    directory = parts.drive + parts.dir;
    // The edits must follow the members here, or TakeEdits would later read the old texts back
    // over the choice.
    Edit(IDC_FILE_NAME)->SetTextIfChanged(Q(fileName));
    Edit(IDC_DIRECTORY)->SetTextIfChanged(Q(directory));
}
