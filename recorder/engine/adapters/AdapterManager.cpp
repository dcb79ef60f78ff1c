// Adapter manager: the object, the scan at start-up, the adapter list, the
// selection of a port and the attaching and detaching of its device.
#include "engine/adapters/AdapterManager.h"

#include "core/KelvraApp.h"
#include "engine/adapters/AdapterInfoThread.h"
#include "engine/adapters/AdapterListModel.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "res/StringTable.h"

#include <vorez/VzConstants.h>

#include <cstdio>
#include <strings.h>

namespace {

constexpr const char* kSelectedDeviceSection = "SelectedDevice";
constexpr unsigned kDeviceIndexValueId = 51; // "Device Index"

const int kInputCapabilities[] = {VZ_CAP_ASI, VZ_CAP_SDI,   VZ_CAP_HDSDI, VZ_CAP_3GSDI,
                                  VZ_CAP_IP,  VZ_CAP_DEMOD, VZ_CAP_SPI,   VZ_CAP_AVENC};

// Room for 511 characters and the terminating null. snprintf cuts a longer text instead of writing
// past the buffer.
std::string Format(const char* format, const char* argument)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, format, argument);
    return buf;
}

} // namespace

AdapterManager& AdapterManager::GetInstance()
{
    // Never destroyed: the program ends it with Shutdown, in its own order,
    // and threads still running during static destruction find it intact.
    static AdapterManager* instance = new AdapterManager;
    return *instance;
}

AdapterManager::AdapterManager() : AdapterManager(Collaborators{}, Polling{}) {}

AdapterManager::AdapterManager(const Collaborators& collaborators) : AdapterManager(collaborators, Polling{}) {}

// The other two constructors end here. infoThread is the last member declared, so it is built
// after the state its thread works on. functions gets its full size here and the scan fills it in
// place, which lets inputPorts and selectedFunction point into it.
AdapterManager::AdapterManager(const Collaborators& collaborators, const Polling& polling)
    : app(collaborators.app ? *collaborators.app : GetKelvraApp()),
      settings(collaborators.settings ? *collaborators.settings : GetSettingsStore()),
      report(collaborators.report),
      startPolling(polling.startPolling),
      statistics(kMaxStatistics),
      functions(kMaxFunctions),
      statisticsScratch(kMaxStatistics),
      context(*this),
      infoThread(std::make_unique<CAdapterInfoThread>(*this, app, polling.pollPause))
{
    inputPorts.reserve(kMaxFunctions);
}

AdapterManager::~AdapterManager() { Shutdown(); }

// Takes receiverLock and deviceLock one after the other, not nested. The class's order is
// deviceLock before receiverLock, so holding both here in the opposite order could deadlock with a
// refresh.
void AdapterManager::Shutdown()
{
    if (shutDown)
        return;
    shutDown = true;
    // Stopped first and with no lock held, because the refreshes on that thread take deviceLock
    // and receiverLock themselves and use the receiver and the device that are removed next.
    infoThread->Stop();
    {
        std::lock_guard<std::mutex> guard(receiverLock);
        receiverInitialised = false;
        receiver.reset();
    }
    std::lock_guard<std::mutex> guard(deviceLock);
    if (attached)
        DetachLocked();
}

void AdapterManager::Report(LogLevel level, const std::string& text, bool toStatusBar, bool toLog)
{
    report(level, text, toStatusBar, toLog);
}

bool AdapterManager::IsInputPort(const VzHwFuncDesc& descriptor)
{
    for (int cap : kInputCapabilities)
        if (descriptor.caps.Has(cap))
            return true;
    return false;
}

// Serial 2174001234 with port 1 gives "2174001234_01", and port 12 gives "2174001234_12". The text
// is both the stored selection and what the scan compares with it, so a change of format would
// make stored selections unrecognisable.
std::string AdapterManager::PortKey(const VzHwFuncDesc& descriptor)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld_%.2d", static_cast<long long>(descriptor.serial), descriptor.port);
    return buf;
}

// Rebuilds the port list under deviceLock, then looks up the stored selection in it. It does not
// select a port: selectedFunction stays null until SelectAdapter runs, usually through
// FillAdapterCombo.
bool AdapterManager::ScanAdapters()
{
    {
        std::lock_guard<std::mutex> guard(deviceLock);
        if (attached)
            DetachLocked();
        // Cleared before the scan overwrites functions, since the old pointers lead into that
        // array. A failed scan therefore leaves an empty list and no selection.
        selectedFunction = nullptr;
        functionCount = 0;
        inputPortCount = 0;
        inputPorts.clear();

        int count = 0;
        VzResult r = VzScanHwFuncs(functions.data(), kMaxFunctions, count, VZ_SCAN_INPUTS, VZ_SCAN_LOCAL, VZ_SCAN_NONE);
        if (r != VOREZ_OK) {
            Alarm(Format("Error: failed to scan input adapters (%s)", VzResultName(r)));
            return false;
        }
        // The count is kept between 0 and the size of functions, so a reported 130 is treated as
        // 100 and the loop below stays inside the array.
        functionCount = std::max(0, std::min(count, kMaxFunctions));

        for (int i = 0; i < functionCount; ++i) {
            const VzHwFuncDesc& f = functions[i];
            // A port needs both the input channel type and at least one of the input capabilities
            // to be listed.
            if ((f.channelType & VZ_CHTYPE_INPUT) == 0 || !IsInputPort(f))
                continue;
            inputPorts.push_back(&f);
            // Only a test: a port whose adapter cannot be attached stays listed.
            VzDeviceInt probe;
            r = probe.AttachToSerial(f.serial);
            if (r != VOREZ_OK)
                Alarm(Format("Error: failed to attach to serial (%s)", VzResultName(r)));
            else
                probe.Detach();
        }
        inputPortCount = static_cast<std::int32_t>(inputPorts.size());

        // The index stored here counts input ports, not scanned functions. If functions 0 to 2 are
        // an output and two inputs, a match on function 2 stores adapterIndex 1. The comparison
        // ignores case.
        for (int i = 0; i < inputPortCount; ++i) {
            if (strcasecmp(PortKey(*inputPorts[i]).c_str(), app.selectedDevice.c_str()) == 0) {
                app.selectedDeviceFound = true;
                app.adapterIndex = i;
                break;
            }
        }
    }

    // Started after deviceLock is released and the list is complete, as the thread's refreshes
    // need that lock.
    if (startPolling && infoThread->Start())
        infoThread->SetThreadName("AdapterInfoThread");
    return true;
}

// Tries the stored port first and then each port in list order until one attaches. It must not
// hold deviceLock, because SelectAdapter takes that non-recursive mutex itself.
bool AdapterManager::FillAdapterCombo(AdapterListModel& list)
{
    list.Clear();
    const int count = GetInputPortCount();
    for (int i = 0; i < count; ++i) {
        const VzHwFuncDesc& f = *inputPorts[i];
        char line[512];
        std::snprintf(line, sizeof line, "%d: %s-Input (%s)", i + 1, VzDescString(f, VZ_DESC_IF_SHORT).c_str(),
                      VzDescString(f, VZ_DESC_TYPE_PORT).c_str());
        list.AddLine(line);
    }

    const int stored = app.adapterIndex.load();
    if (app.selectedDeviceFound && SelectAdapter(stored)) {
        list.Select(stored);
        return true;
    }
    // Reached when no stored port was found or it did not attach. The port that is taken instead
    // becomes the new stored index.
    for (int i = 0; i < count; ++i) {
        if (SelectAdapter(i)) {
            app.adapterIndex = i;
            list.Select(i);
            ProfileSection::Set(PortKey(*inputPorts[i]));
            return true;
        }
    }
    // Replaces the ADAPTER_STATUS_ATTACH_FAILED that the last attempt may have left: with no port
    // attached, callers see "no port".
    status = ADAPTER_STATUS_NO_PORT;
    return false;
}

// Detaches the old device before the index is checked, so a call with an index outside the list
// also ends the earlier attachment. When the attach fails, selectedFunction already names the new
// port, and AttachSelected can try it again.
bool AdapterManager::SelectAdapter(int index)
{
    status = ADAPTER_STATUS_OK;
    std::lock_guard<std::mutex> guard(deviceLock);
    if (attached)
        DetachLocked();
    if (inputPortCount == 0 || index < 0 || index >= inputPortCount) {
        status = ADAPTER_STATUS_NO_PORT;
        return false;
    }
    selectedFunction = inputPorts[index];
    if (!AttachSelectedLocked()) {
        status = ADAPTER_STATUS_ATTACH_FAILED;
        return false;
    }
    // Written only after a successful attach, so a port that could not be attached does not
    // replace the stored selection.
    const std::string key = PortKey(*selectedFunction.load());
    ProfileSection::WriteStringIn(kSelectedDeviceSection, ResString(kDeviceIndexValueId), key);
    ProfileSection::Set(key);
    return true;
}

bool AdapterManager::AttachSelected()
{
    std::lock_guard<std::mutex> guard(deviceLock);
    return AttachSelectedLocked();
}

// The caller holds deviceLock. With no port selected, the library is not asked:
// VOREZ_E_NO_SUCH_DEVICE takes the same alarm path as a failed attach.
bool AdapterManager::AttachSelectedLocked()
{
    const VzHwFuncDesc* f = selectedFunction.load();
    VzResult r = f ? device.AttachToSerial(f->serial) : VOREZ_E_NO_SUCH_DEVICE;
    if (r != VOREZ_OK) {
        Alarm(Format("Error: failed to attach to serial (%s)", VzResultName(r)));
        return false;
    }
    attached = true;
    return true;
}

bool AdapterManager::Detach()
{
    std::lock_guard<std::mutex> guard(deviceLock);
    return DetachLocked();
}

// The caller holds deviceLock. On failure attached stays true, so the device still counts as held
// and a later call can try again.
bool AdapterManager::DetachLocked()
{
    VzResult r = device.Detach();
    if (r != VOREZ_OK) {
        Alarm(Format("Error: failed to detach device (%s)", VzResultName(r)));
        return false;
    }
    attached = false;
    return true;
}

// Network ports share the one value DEVICE_TYPE_NETWORK whatever their type number; others give
// their type number, and -1 means that no port is selected.
std::int32_t AdapterManager::GetDeviceType() const
{
    const VzHwFuncDesc* f = selectedFunction.load();
    if (!f)
        return -1;
    return f->category == VZ_CAT_NETWORK ? DEVICE_TYPE_NETWORK : f->typeNumber;
}

std::int32_t AdapterManager::GetPortNumber() const
{
    const VzHwFuncDesc* f = selectedFunction.load();
    return f ? f->port : -1;
}

// The descriptor outlives a detach, so attached is checked as well: a selected port whose device
// is not attached has no capability here.
bool AdapterManager::SelectedHasCapability(int cap) const
{
    const VzHwFuncDesc* f = selectedFunction.load();
    return attached && f && f->caps.Has(cap);
}

bool AdapterManager::PortHasAsi() const { return SelectedHasCapability(VZ_CAP_ASI); }
bool AdapterManager::PortHasSdi() const { return SelectedHasCapability(VZ_CAP_SDI); }
bool AdapterManager::PortHasDemod() const { return SelectedHasCapability(VZ_CAP_DEMOD); }

int AdapterManager::GetInputPortCount() const { return inputPortCount.load(); }

// On false the caller's descriptor is left unchanged. Valid indexes run from 0 to the count minus
// 1, in the order of the combo list.
bool AdapterManager::GetInputPort(int index, VzHwFuncDesc& descriptor) const
{
    if (index < 0 || index >= GetInputPortCount())
        return false;
    descriptor = *inputPorts[index];
    return true;
}

// deviceLock keeps a selection or detach on another thread from changing the device during the
// read. The library's result code goes back unreported.
VzResult AdapterManager::ReadVpd(const std::string& keyword, std::string& value)
{
    std::lock_guard<std::mutex> guard(deviceLock);
    return device.VpdRead(keyword, value);
}

VzResult AdapterManager::GetFirmwareVersion(int& version)
{
    std::lock_guard<std::mutex> guard(deviceLock);
    return device.GetFirmwareVersion(version);
}
