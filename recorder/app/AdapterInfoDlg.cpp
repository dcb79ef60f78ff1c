/*
 * Sets the window's title, its modeless state and starting size.
 */
#include "AdapterInfoDlg.h"

CAdapterInfoDlg::CAdapterInfoDlg(QWidget* parent) : ui::Dialog(parent)
{
    setWindowTitle(QStringLiteral("Adapter Information"));
    setModal(false);
    resize(420, 360);
}
