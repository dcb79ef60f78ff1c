#include "window_logic/MibRecordingRules.h"

#include "window_logic/MibValues.h"
#include "window_logic/RecordFilePath.h"
#include "window_logic/WindowIds.h"

namespace {

bool ControlDisabled(const StateControls& layout, int id)
{
    const auto control = layout.controls.find(id);
    return control != layout.controls.end() && control->second.enabled == false;
}

bool CommandDisabled(const StateControls& layout, int id)
{
    const auto command = layout.menuCommands.find(id);
    return command != layout.menuCommands.end() && !command->second;
}

} // namespace

StateControls ControlsWhileRecording(const StateWindowSettings& settings, const StatePortTraits& port)
{
    // A state's layout names only what it changes.
    StateControls shown = LayOutStateControls(APP_READY, settings, port);
    const StateControls starting = LayOutStateControls(APP_STARTING, settings, port);
    for (const auto& [id, control] : starting.controls) {
        ControlLayout& to = shown.controls[id];
        if (control.enabled)
            to.enabled = control.enabled;
        if (control.checked)
            to.checked = control.checked;
        if (control.text)
            to.text = control.text;
    }
    for (const auto& [id, on] : starting.menuCommands)
        shown.menuCommands[id] = on;
    return shown;
}

bool MibKeptWhileRecording(MibVar var, const StateControls& recording)
{
    switch (var) {
    case MibVar::AdapterIndex:
        return ControlDisabled(recording, IDC_ADAPTER);
    case MibVar::SdiMode:
        return ControlDisabled(recording, IDC_SDI_CHECK);
    // The combo box holds the capture methods in SDI mode and the protocols
    // on an IP port.
    case MibVar::SdiCaptureMethod:
    case MibVar::IpProtocol:
        return ControlDisabled(recording, IDC_CHANNEL);
    case MibVar::IpAddress:
        return ControlDisabled(recording, IDC_IP_ADDRESS);
    case MibVar::IpPort:
        return ControlDisabled(recording, IDC_FREQUENCY);
    // The operator sets these in the adapter's settings dialog.
    case MibVar::IpFecMode:
    case MibVar::IpSourceFilterAddress:
    case MibVar::IpSourceFilterPort:
        return CommandDisabled(recording, ID_ADAPTER_SETTINGS);
    case MibVar::RecordFile:
        return ControlDisabled(recording, IDC_RECORD_FILE);
    // Each edit takes a change within the operator's limits in its own mode.
    case MibVar::FileDuration:
        return ControlDisabled(recording, IDC_FILE_DURATION);
    case MibVar::FileSizeMb:
        return ControlDisabled(recording, IDC_FILE_SIZE);
    // Only the buttons of the mode and option in force stay enabled (and a
    // record option chooses the adapter again); the loop file's, the
    // deletion rule's, the count's and the age's handlers refuse a change.
    case MibVar::RecordMode:
    case MibVar::RecordOption:
    case MibVar::LoopFile:
    case MibVar::MaxFiles:
    case MibVar::AutoErase:
    case MibVar::EraseAgeHours:
        return true;
    default:
        return false;
    }
}

bool MibSetNamesValueInForce(MibVar var, const MibValue& value, const MibValue& inForce)
{
    switch (var) {
    case MibVar::LoopFile:
        // The loop file is on for any value but 0.
        return (value.number != 0) == (inForce.number != 0);
    case MibVar::IpAddress:
    case MibVar::IpSourceFilterAddress: {
        const auto address = ParseMibIpText(value.text);
        return address && address == ParseMibIpText(inForce.text);
    }
    case MibVar::RecordFile:
        return RecordFileFromText(value.text, inForce.text) == inForce.text;
    default:
        if (PrivateMibTable()[std::size_t(var)].asnType == SNMP_ASN_OCTETSTRING)
            return value.text == inForce.text;
        return value.number == inForce.number;
    }
}
