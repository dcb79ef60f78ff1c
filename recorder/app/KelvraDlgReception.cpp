// Input selection and reception set-up, the status and alarm texts, and the
// keys the window handles before its controls.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/receivers/Receiver.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ReportMessage.h"

#include <QKeyEvent>

bool CKelvraDlg::ConfigureReception()
{
    AdapterManager& manager = AdapterManager::GetInstance();
    if (!manager.IsAttached())
        return false;
    // The transport-stream ports; the other kinds come with their controls.
    if (!GetSettingsStore().GetSdiMode() && manager.PortHasAsi())
        return ConfigureAsiSdi();
    return false;
}

bool CKelvraDlg::ConfigureAsiSdi()
{
    AdapterManager& manager = AdapterManager::GetInstance();
    if (manager.PortHasAsi())
        return manager.CreateReceiver(RX_TYPE_ASI);
    ShowAlarm(QStringLiteral("Failed to initialize device."));
    manager.Detach();
    return false;
}

bool CKelvraDlg::PrepareSdiCapture() { return false; }

void CKelvraDlg::OnSelchangeModulationOption() {}

void CKelvraDlg::OnKillfocusIpAddress() {}

void CKelvraDlg::OnKillfocusHiddenEdit() {}

void CKelvraDlg::OnSelchangeConstellation() {}

bool CKelvraDlg::ReadIpControls() { return false; }

void CKelvraDlg::UpdateIpSettings() {}

bool CKelvraDlg::PreTranslateMessage(QKeyEvent* key)
{
    // Escape never closes the main window.
    return key->key() == Qt::Key_Escape;
}

void CKelvraDlg::ShowStatus(const QString& text)
{
    if (statusBar != nullptr)
        statusBar->SetMessageText(text);
}

void CKelvraDlg::ShowAlarm(const QString& text)
{
    report_.Alarm(text.toStdString(), false, true);
    ShowStatus(text);
}
