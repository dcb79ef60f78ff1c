/*
 * Shows the adapter's information tree in a modeless window that is filled only while it is
 * visible. ShowInfo and the periodic refresh both end in RefreshInfo, which has the kept model
 * rebuilt or updated and then passes it to the tree control.
 */
#include "AdapterInfoDlg.h"

#include "InfoTreeCtrl.h"
#include "controls/ProgramResources.h"
#include "engine/adapters/AdapterManager.h"
#include "ui/BitmapTable.h"
#include "ui/DialogTemplate.h"

#include <QLabel>

namespace {

using ui::ControlKind;

const ui::ControlDef kControls[] = {
    {CAdapterInfoDlg::IDC_BITMAP, ControlKind::Custom, nullptr, QRect(12, 12, 32, 32)},
    {CAdapterInfoDlg::IDC_INFO_TREE, ControlKind::Custom, nullptr, QRect(54, 12, 320, 226)},
    {ui::IDOK, ControlKind::DefaultButton, "Close", QRect(274, 248, 100, 28)},
};

} // namespace

CAdapterInfoDlg::CAdapterInfoDlg(QWidget* parent) : CAdapterInfoDlg(parent, Collaborators{}) {}

CAdapterInfoDlg::CAdapterInfoDlg(QWidget* parent, Collaborators collaborators)
    : ui::Dialog(parent),
      collaborators(std::move(collaborators))
{
    SetWindowText(QStringLiteral("Adapter Information"));
    setModal(false);
    setFixedSize(386, 288);
    ui::CreateControls(*this, kControls, [this](const ui::ControlDef& d, QWidget* p) -> QWidget* {
        if (d.id == IDC_INFO_TREE)
            return tree = new InfoTreeCtrl(p);
        if (d.id == IDC_BITMAP)
            return ui::CreatePictureStatic(p, IDB_ADAPTER_INFO);
        return nullptr;
    });
}

CAdapterInfoDlg::~CAdapterInfoDlg() { DestroyWindow(); }

void CAdapterInfoDlg::OnInitDialog()
{
    tree->SetTextColor(kTreeTextColour);
    // Does nothing when the dialog is initialised while hidden; ShowInfo then does the first fill.
    RefreshInfo(true);
}

void CAdapterInfoDlg::RefreshInfo(bool fullRebuild)
{
    if (!isVisible())
        return;
    // The same model is passed each time, so an update (false) works on what the last call left.
    if (collaborators.build)
        collaborators.build(model, fullRebuild);
    else
        AdapterManager::GetInstance().BuildAdapterInfoTree(model, fullRebuild);
    tree->Show(model);
}

void CAdapterInfoDlg::ShowInfo()
{
    InitDialog();
    // Must come before RefreshInfo, which returns at once for a hidden window.
    show();
    raise();
    RefreshInfo(true);
}
