/*
 * Shows the status message and the selected device in a row of panes. ShowDevice first has
 * SetupPanes lay out the panes for the device type, then fills in the texts. Pane positions depend
 * on that layout, so the device panes are looked up by id, while the message stays at index 0.
 */
#include "controls/FmkStatusBar.h"

namespace {

// The device library's texts come through 64-character buffers.
QString Cut64(const std::string& text) { return QString::fromUtf8(text.substr(0, 63).c_str()); }

} // namespace

CFmkStatusBar::CFmkStatusBar(QWidget* parent) : ui::StatusBar(parent) { OnCreate(); }

int CFmkStatusBar::OnCreate()
{
    SetupPanes(0);
    return 0;
}

void CFmkStatusBar::SetupPanes(int deviceType)
{
    // The message is read before the panes are set up anew and put back afterwards, so changing
    // the device does not lose it. Before the first setup there may be no message pane, hence the
    // index test.
    const int messageIndex = CommandToIndex(ID_SEPARATOR);
    const QString message = messageIndex >= 0 ? GetPaneText(messageIndex) : QString();
    if (deviceType == kTidDeviceType)
        SetIndicators({ID_SEPARATOR, ID_INDICATOR_TID, ID_INDICATOR_INTERFACE, ID_INDICATOR_DEVICE});
    else
        SetIndicators({ID_SEPARATOR, ID_INDICATOR_INTERFACE, ID_INDICATOR_DEVICE});
    SetPaneInfo(0, ID_SEPARATOR, SBPS_STRETCH, 100);
    SetPaneText(0, message);
    // Wide enough for the long interface texts, "DVB-ASI/SDI" the longest.
    SetPaneInfo(CommandToIndex(ID_INDICATOR_INTERFACE), ID_INDICATOR_INTERFACE, SBPS_NORMAL, 64);
    SetPaneInfo(CommandToIndex(ID_INDICATOR_DEVICE), ID_INDICATOR_DEVICE, SBPS_NORMAL, 60);
    if (deviceType == kTidDeviceType)
        SetPaneInfo(CommandToIndex(ID_INDICATOR_TID), ID_INDICATOR_TID, SBPS_NORMAL, 55);
}

void CFmkStatusBar::SetMessageText(const QString& text) { SetPaneText(0, text, true); }

QString CFmkStatusBar::GetMessageText() const { return GetPaneText(0); }

void CFmkStatusBar::ShowDevice(const DeviceInfo* device)
{
    QString deviceText = QStringLiteral("-");
    QString interfaceText = QStringLiteral("-");
    if (device == nullptr) {
        // -1 differs from kTidDeviceType, so this gives the layout without the id pane.
        SetupPanes(-1);
    } else {
        SetupPanes(device->deviceType);
        // Cut64 keeps at most 63 bytes, as a 64-character buffer needs one for its terminator.
        deviceText = Cut64(device->typeName);
        interfaceText = Cut64(device->interfaceName);
    }
    SetPaneText(CommandToIndex(ID_INDICATOR_INTERFACE), interfaceText);
    SetPaneText(CommandToIndex(ID_INDICATOR_DEVICE), deviceText);
}

void CFmkStatusBar::ShowTid(bool valid, unsigned tid)
{
    const int index = CommandToIndex(ID_INDICATOR_TID);
    // Without an id pane in the present layout the call does nothing.
    if (index < 0)
        return;
    SetPaneText(index, valid ? QStringLiteral("TID: %1").arg(tid) : QStringLiteral("TID: None"));
}
