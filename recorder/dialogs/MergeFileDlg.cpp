/*
 * Lets the operator pick files and joins them into one new file beside the first, on a thread of
 * its own while the window keeps showing progress. OnMerge checks the list and reports the
 * outcome; MergeFiles runs the copy thread and waits for it in a nested event loop. During that
 * wait the merging flag keeps the dialog from closing and a second merge from starting. The copy
 * thread reaches the widgets only through calls queued to the window.
 */
#include "MergeFileDlg.h"

#include "controls/ProgressCtrlX.h"
#include "SortedListBox.h"
#include "ui/DialogTemplate.h"
#include "ui/StringTable.h"

#include <QCloseEvent>
#include <QEventLoop>

#include <thread>

namespace {

using ui::ControlKind;

const ui::ControlDef kControls[] = {
    {-1, ControlKind::GroupBox, "Select Files", QRect(10, 8, 540, 64)},
    {CMergeFileDlg::IDC_SELECT, ControlKind::Button, "Select", QRect(24, 32, 100, 28)},
    {CMergeFileDlg::IDC_RESET, ControlKind::Button, "Reset", QRect(134, 32, 100, 28)},
    {-1, ControlKind::GroupBox, "Selected Files", QRect(10, 80, 540, 200)},
    {CMergeFileDlg::IDC_FILE_LIST, ControlKind::Custom, nullptr, QRect(24, 104, 512, 128)},
    {CMergeFileDlg::IDC_PROGRESS_TEXT, ControlKind::Static, "00/00 000.0%", QRect(24, 244, 110, 22)},
    {CMergeFileDlg::IDC_PROGRESS, ControlKind::Custom, nullptr, QRect(140, 244, 396, 22)},
    {CMergeFileDlg::IDC_MERGE, ControlKind::DefaultButton, "Merge", QRect(340, 292, 100, 28)},
    {CMergeFileDlg::IDC_CLOSE, ControlKind::DefaultButton, "Close", QRect(450, 292, 100, 28)},
};

const char* const kError = "error";

} // namespace

CMergeFileDlg::CMergeFileDlg(QWidget* parent) : CMergeFileDlg(parent, Collaborators{}) {}

CMergeFileDlg::CMergeFileDlg(QWidget* parent, Collaborators collaborators)
    : ui::Dialog(parent),
      collaborators(std::move(collaborators))
{
    SetWindowText(QStringLiteral("Merge Files"));
    setFixedSize(560, 330);
    ui::CreateControls(*this, kControls, [this](const ui::ControlDef& d, QWidget* p) -> QWidget* {
        if (d.id == IDC_FILE_LIST)
            return list = new SortedListBox(p);
        if (d.id == IDC_PROGRESS)
            return progress = new CProgressCtrlX(p);
        return nullptr;
    });
    OnCommand(IDC_SELECT, [this] { OnSelectFiles(); });
    OnCommand(IDC_MERGE, [this] { OnMerge(); });
    OnCommand(IDC_RESET, [this] { OnReset(); });
    // Goes through OnOK, so the Close button too is refused while a merge runs.
    OnCommand(IDC_CLOSE, [this] { OnOK(); });
}

CMergeFileDlg::~CMergeFileDlg() { DestroyWindow(); }

void CMergeFileDlg::OnInitDialog()
{
    // A plain bar: the text beside it tells the file and the percent.
    progress->SetTextFormat(QString());
    progress->SetGradientColors(ui::RGB(0, 84, 180), ui::RGB(0, 120, 215));
    progress->SetRange(0, 100);
    progress->SetPos(0);
}

// The copy thread must end before the dialog does.
void CMergeFileDlg::OnOK()
{
    if (!merging)
        ui::Dialog::OnOK();
}

void CMergeFileDlg::OnCancel()
{
    if (!merging)
        ui::Dialog::OnCancel();
}

void CMergeFileDlg::closeEvent(QCloseEvent* e)
{
    // Closing by the window frame arrives here and not through the buttons, so disabling them is
    // not enough.
    if (merging)
        e->ignore();
    else
        ui::Dialog::closeEvent(e);
}

void CMergeFileDlg::OnSelectFiles()
{
    ui::FileDialogRequest request;
    request.multiSelect = true;
    request.title = QStringLiteral("Select files to merge");
    request.filter = QStringLiteral("TS Files (*.ts;*.trp)|*.ts;*.trp|IQ Files (*.iq)|*.iq|All Files (*.*)|*.*||");
    request.parent = this;
    const QStringList paths = ui::FileDialog(request);
    if (paths.isEmpty())
        return;
    bool warn = false;
    for (const QString& path : paths) {
        list->AddString(path);
        const std::string ext = MergeExtension(path.toStdString());
        // A name without an extension neither sets the merged file's extension nor counts as a
        // mismatch.
        if (ext.empty())
            continue;
        // The first extension found is kept for the target's name; later ones are compared without
        // regard to case, so .TS beside .ts gives no warning.
        if (extension.empty())
            extension = ext;
        else if (QString::compare(QString::fromStdString(ext), QString::fromStdString(extension),
                                  Qt::CaseInsensitive) != 0)
            warn = true;
    }
    // Counts lines from earlier selections too, and going over the limit empties the whole list,
    // not just the last selection.
    if (list->count() > kMaxFiles) {
        list->clear();
        ui::MessageBox(QStringLiteral("Maximum 5 files can be merged together. Retry selection"),
                       QString::fromLatin1(kError), ui::MB_ICONERROR, this);
    }
    if (warn)
        ui::MessageBox(QStringLiteral("Warning: All file extensions are not identical. The resulting merge file "
                                      "might not be correct."),
                       QString(), ui::MB_OK, this);
}

void CMergeFileDlg::OnMerge()
{
    if (merging)
        return;
    if (list->count() < 2) {
        ui::MessageBox(QStringLiteral("No Merge possible. You should select at least two files"),
                       QString::fromLatin1(kError), ui::MB_ICONERROR, this);
        return;
    }
    const int result = MergeFiles();
    if (result != kMergeOk) {
        QString text = ui::LoadString(unsigned(result));
        if (!refusal.empty())
            text += QStringLiteral(": ") + QString::fromStdString(refusal);
        ui::MessageBox(text, QString::fromLatin1(kError), ui::MB_ICONERROR, this);
        return;
    }
    ui::MessageBox(QStringLiteral("Merge file is created in the same folder."), QStringLiteral("finished"),
                   ui::MB_ICONINFORMATION, this);
    // Only after success: a failed merge leaves the list as it was for another try.
    list->clear();
}

int CMergeFileDlg::MergeFiles()
{
    // MergeFilesInto writes here through its why pointer only for some failures, so an old text
    // would otherwise be shown with a later one.
    refusal.clear();
    std::vector<std::string> sources;
    for (const QString& line : list->Lines())
        sources.push_back(line.toStdString());
    if (sources.empty())
        return kMergeSourceOpenFailed;
    const std::time_t now = collaborators.now ? collaborators.now() : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string target = MergeTargetName(sources.front(), extension, local, sources);

    MergeOptions options = collaborators.copy;
    // Queued to the window; the copy ends before the dialog does.
    options.progress = [this](int file, int files, double percent) {
        QMetaObject::invokeMethod(
            this, [this, file, files, percent] { ShowProgress(file, files, percent); }, Qt::QueuedConnection);
    };

    SetBusy(true);
    QEventLoop loop;
    int result = kMergeOk;
    std::thread copier([&] {
        result = MergeFilesInto(sources, target, options, &refusal);
        // Queued, so that a copy which ends before exec() starts still ends the loop: the call
        // waits in the event queue, whereas a direct quit() would be lost. It is posted after the
        // last progress call and so handled after it.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The thread may still be returning when the loop ends; result and refusal are read only after
    // the join.
    copier.join();
    SetBusy(false);
    if (result == kMergeOk)
        lastMerged = target;
    return result;
}

void CMergeFileDlg::SetBusy(bool busy)
{
    merging = busy;
    for (int id : {IDC_SELECT, IDC_RESET, IDC_MERGE, IDC_CLOSE})
        EnableWindow(id, !busy);
}

QString CMergeFileDlg::ProgressText(int fileNumber, int files, double percent)
{
    // File 2 of 5 at 37.5 percent gives "02/05  37.5%"; the percent is padded to five characters,
    // so the text keeps its length up to 100.0.
    return QString::asprintf("%02d/%02d %5.1f%%", fileNumber, files, percent);
}

void CMergeFileDlg::ShowProgress(int fileNumber, int files, double percent)
{
    // The bar shows the current file, not the whole job: with the default piece size a source of
    // 20971520 bytes moves it to 0, 50 and 100, and the next source starts at 0 again. Fractions
    // are cut off, so 99.9 gives 99.
    progress->SetPos(int(percent));
    SetDlgItemText(IDC_PROGRESS_TEXT, ProgressText(fileNumber, files, percent));
}

void CMergeFileDlg::OnReset() { list->clear(); }
