#pragma once
// The main window's status bar: the latest status message, then the
// interface kind and the type of the selected device, and for device type
// 122 a transport-stream id pane.
#include "ui/StatusBar.h"

#include <string>

class CFmkStatusBar : public ui::StatusBar {
public:
    enum : unsigned {
        ID_SEPARATOR = 0, // the message pane
        ID_INDICATOR_DEVICE = 32774,
        ID_INDICATOR_INTERFACE = 32775,
        ID_INDICATOR_STATUS = 32776, // in the string table, used by no pane
        ID_INDICATOR_TID = 32777,
    };
    static constexpr int kTidDeviceType = 122;

    // What the bar shows of a device: its type number and the device
    // library's texts of its type name and of its port's interface kind.
    struct DeviceInfo {
        int deviceType = 0;
        std::string typeName;
        std::string interfaceName;
    };

    explicit CFmkStatusBar(QWidget* parent = nullptr);

    int OnCreate();
    void SetupPanes(int deviceType);
    void SetMessageText(const QString& text);
    QString GetMessageText() const;
    // nullptr: no device attached.
    void ShowDevice(const DeviceInfo* device);
    void ShowTid(bool valid, unsigned tid);
};
