#pragma once
// The context that the adapter manager hands to its receivers: its device
// and selected port, the application's debug switches, the settings, and its
// own report. While the polling thread runs one of its repeated queries the
// context holds the receiver's reports back, so that the manager can pass a
// failure on once per change of condition instead of twice a second.

#include "engine/receivers/ReceiverContext.h"

#include <string>
#include <vector>

class AdapterManager;

class AdapterManagerContext : public ReceiverContext {
public:
    struct HeldReport {
        LogLevel level;
        std::string text;
        bool toStatusBar;
        bool toLog;
    };

    explicit AdapterManagerContext(AdapterManager& manager) : manager(manager) {}

    VzDevice& Device() override;
    int PortNumber() override;
    int DeviceType() override;
    bool Debug1() override;
    bool Debug2() override;
    int IoStandard() override;
    int IoSubStandard() override;
    bool RawMode() override;
    int SdiScaling() override;
    int ModulationOption() override;
    void Report(LogLevel level, const std::string& text, bool toStatusBar, bool toLog) override;

    // Under the receiver lock: hold reports back until EndHold.
    void BeginHold();
    std::vector<HeldReport> EndHold();

private:
    AdapterManager& manager;
    bool holding = false;
    std::vector<HeldReport> held;
};
