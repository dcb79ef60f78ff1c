/*
 * Builds the fixed-size About box from a table of controls and fills in what depends on the
 * program when the dialog opens. The constructor makes the logo, the wrapping texts and the link
 * label; OnInitDialog then gives the link its address and look and turns the version label into
 * the full version line.
 */
#include "AboutDlg.h"

#include "controls/Label.h"
#include "controls/ProgramResources.h"
#include "VersionLine.h"
#include "WrappingStatic.h"
#include "res/StringIds.h"
#include "ui/BitmapTable.h"
#include "ui/DialogTemplate.h"
#include "ui/StringTable.h"

#include <QLabel>

namespace {

using ui::ControlKind;

const ui::ControlDef kControls[] = {
    {CAboutDlg::IDC_PRODUCT, ControlKind::Static, "KELVRA Advanced TS/SDI Capturing Software", QRect(16, 92, 328, 22)},
    {CAboutDlg::IDC_VERSION, ControlKind::Static, "Version", QRect(16, 116, 328, 22)},
    {CAboutDlg::IDC_NOTICE, ControlKind::Static, "Copyright (C) VEREZE Broadcast Systems. All rights reserved.",
     QRect(16, 142, 328, 40)},
    {CAboutDlg::IDC_NOTICE_CENTRED, ControlKind::Static,
     "This program is protected by copyright law and international treaties.", QRect(16, 186, 328, 40)},
    {CAboutDlg::IDC_LINK, ControlKind::Custom, nullptr, QRect(16, 232, 328, 22)},
    {ui::IDOK, ControlKind::DefaultButton, "OK", QRect(130, 266, 100, 28)},
};

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : ui::Dialog(parent)
{
    SetWindowText(QStringLiteral("About KELVRA"));
    setFixedSize(360, 306);
    logo = ui::CreatePictureStatic(this, IDB_PRODUCT_LOGO);
    logo->setGeometry(16, 14, 328, 68);
    ui::CreateControls(*this, kControls, [this](const ui::ControlDef& d, QWidget* p) -> QWidget* {
        if (d.id == IDC_LINK)
            return link = new CLabel(p, CLabel::SS_CENTER);
        return MakeWrappingStatic(d, p);
    });
    // Found by its id, so this has to follow CreateControls.
    Item<QLabel>(IDC_NOTICE_CENTRED)->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

CAboutDlg::~CAboutDlg() { DestroyWindow(); }

void CAboutDlg::OnInitDialog()
{
    link->SetLabelText(ui::LoadString(IDS_MAKER_WEB_ADDRESS));
    link->SetLinkMode(true, false);
    link->SetHoverCursor(Qt::PointingHandCursor);
    // Blue: a COLORREF keeps red in the lowest byte.
    link->SetTextColor(0xFF0000);
    link->SetUnderline(true);
    // The control's own text, cut to 127 characters, is the label handed to FormatVersionLine, and
    // the result replaces it; rewording "Version" in the table therefore changes what the
    // formatter gets.
    const QString label = GetDlgItemText(IDC_VERSION).left(127);
    SetDlgItemText(IDC_VERSION, QString::fromStdString(FormatVersionLine(label.toStdString(), kProgramFileVersion)));
}
