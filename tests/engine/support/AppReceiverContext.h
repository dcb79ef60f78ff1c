#pragma once
// A receiver context on the adapter's device and port, the application
// object's debug switches, the settings store and the message report.

#include "engine/receivers/ReceiverContext.h"

class CKelvraApp;
class SettingsStore;

namespace testsupport {

class AppReceiverContext : public ReceiverContext {
public:
    AppReceiverContext(VzDevice& device, int portNumber, int deviceType);
    AppReceiverContext(VzDevice& device, int portNumber, int deviceType, CKelvraApp& app, SettingsStore& settings);

    void SetPort(int portNumber, int deviceType)
    {
        port = portNumber;
        type = deviceType;
    }

    VzDevice& Device() override { return device; }
    int PortNumber() override { return port; }
    int DeviceType() override { return type; }
    bool Debug1() override;
    bool Debug2() override;
    int IoStandard() override;
    int IoSubStandard() override;
    bool RawMode() override;
    int SdiScaling() override;
    int ModulationOption() override;
    void Report(LogLevel level, const std::string& text, bool toStatusBar, bool toLog) override;

private:
    VzDevice& device;
    int port;
    int type;
    CKelvraApp& app;
    SettingsStore& settings;
};

} // namespace testsupport
