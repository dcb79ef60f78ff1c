/*
 * Answers a receiver's questions from the manager's live state and sends its reports either onward
 * or into a list. Nothing is cached, so a changed port or setting shows at the next call. No lock
 * is taken here: the manager's callers hold the locks that guard the device and the hold state.
 */
#include "engine/adapters/AdapterManagerContext.h"

#include "core/KelvraApp.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/settings/SettingsStore.h"

VzDevice& AdapterManagerContext::Device() { return manager.device; }
int AdapterManagerContext::PortNumber() { return manager.GetPortNumber(); }
int AdapterManagerContext::DeviceType() { return manager.GetDeviceType(); }
bool AdapterManagerContext::Debug1() { return manager.app.debug1; }
bool AdapterManagerContext::Debug2() { return manager.app.debug2; }
int AdapterManagerContext::IoStandard() { return manager.settings.GetIoStandard(); }
int AdapterManagerContext::IoSubStandard() { return manager.settings.GetIoSubStandard(); }
bool AdapterManagerContext::RawMode() { return manager.settings.GetRawMode(); }
int AdapterManagerContext::SdiScaling() { return manager.settings.GetSdiScaling(); }
int AdapterManagerContext::ModulationOption() { return manager.settings.GetModulationOption(); }

void AdapterManagerContext::Report(LogLevel level, const std::string& text, bool toStatusBar, bool toLog)
{
    if (holding)
        held.push_back({level, text, toStatusBar, toLog});
    else
        manager.Report(level, text, toStatusBar, toLog);
}

void AdapterManagerContext::BeginHold()
{
    holding = true;
    held.clear();
}

// Ends the hold and moves the reports out in the order they were made, leaving the list empty.
std::vector<AdapterManagerContext::HeldReport> AdapterManagerContext::EndHold()
{
    holding = false;
    std::vector<HeldReport> out;
    out.swap(held);
    return out;
}
