/*
 * Computes what the main window's controls should look like for an application state, as plain
 * data and without touching a widget. LayOutStateControls runs two passes over one Builder:
 * LayOutOwnControls writes what belongs to the state, then LayOutCommonControls writes what
 * follows from the port and the recording settings. Both passes write to the same maps keyed by
 * id, so the second wins where they overlap and their order is part of the result. Within a pass
 * the same rule is used on purpose: a whole group is opened first and single controls are closed
 * after it.
 */
#include "window_logic/StateControls.h"

#include "window_logic/WindowIds.h"
#include "engine/settings/SettingsStore.h"

#include <initializer_list>
#include <utility>

namespace {

// The mode buttons, IDC_FILE_DURATION and IDC_FILE_SIZE are not in this group, so a state that
// changes them has to name them itself.
const std::initializer_list<int> kOptionGroup = {IDC_OPTION_SINGLE,       IDC_OPTION_MULTIPLE,
                                                 IDC_LOOP_FILE,           IDC_ERASE_MAX_FILES,
                                                 IDC_ERASE_AFTER,         IDC_ERASE_HOURS,
                                                 IDC_HOUR_LABEL,          IDC_MAX_FILES,
                                                 IDC_FILE_LABEL,          IDC_DURATION_ESTIMATE_LABEL,
                                                 IDC_SIZE_ESTIMATE_LABEL, IDC_REQUIRED_SIZE_LABEL,
                                                 IDC_DURATION_ESTIMATE,   IDC_SIZE_ESTIMATE,
                                                 IDC_REQUIRED_SIZE,       IDC_SIZE_ESTIMATE_UNIT,
                                                 IDC_REQUIRED_SIZE_UNIT};
const std::initializer_list<int> kButtons = {IDC_RECORD, IDC_STOP, IDC_SCHEDULE, IDC_REMOTE_CONTROL, IDC_PID_FILTER};

// Later settings of a control replace earlier ones, as they would on the
// widget itself.
class Builder {
public:
    // The map creates an entry at the first mention of an id and keeps its other fields
    // afterwards, so Enable, Press and Text on one id add up instead of erasing each other.
    void Enable(std::initializer_list<int> ids, bool on)
    {
        for (int id : ids)
            out.controls[id].enabled = on;
    }
    void Press(int id, bool on) { out.controls[id].checked = on; }
    void Text(int id, const char* text) { out.controls[id].text = text; }
    void Menu(std::initializer_list<int> ids, bool on)
    {
        for (int id : ids)
            out.menuCommands[id] = on;
    }
    // The button and the menu command for saving under another name change together here, so one
    // cannot stay open while the other is closed.
    void FileControls(bool on)
    {
        Enable({IDC_SAVE_AS, IDC_RECORD_FILE}, on);
        Menu({ID_FILE_SAVE_AS}, on);
    }
    void ToolsCommands(bool on) { Menu({ID_TOOLS_SCHEDULE, ID_TOOLS_PID_FILTERING}, on); }
    void OptionGroup(bool on) { Enable(kOptionGroup, on); }

    StateControls out;
};

// The state's own settings.
void LayOutOwnControls(Builder& b, AppState state, const StateWindowSettings& s, const StatePortTraits& port)
{
    switch (state) {
    case APP_UNUSABLE:
        b.out.recordRequestCleared = true;
        for (int id : kButtons) {
            b.Enable({id}, false);
            b.Press(id, false);
        }
        // Without an adapter the file, mode and option controls close too. With one they stay
        // open, so a recording can be prepared although it cannot be started yet.
        if (s.noAdapter) {
            b.FileControls(false);
            b.Enable({IDC_MODE_DURATION, IDC_MODE_SIZE, IDC_MODE_MANUAL, IDC_FILE_DURATION, IDC_FILE_SIZE,
                      IDC_FILE_SIZE_MB_LABEL},
                     false);
            b.OptionGroup(false);
            b.ToolsCommands(false);
        } else {
            b.FileControls(true);
            b.Enable({IDC_MODE_DURATION, IDC_MODE_SIZE, IDC_MODE_MANUAL, IDC_FILE_SIZE_MB_LABEL}, true);
            b.ToolsCommands(true);
            // Manual mode has no use for the options. In the other modes the whole group opens,
            // and the common pass then settles the file-count and hours fields for multiple files.
            b.OptionGroup(s.recordMode != IDC_MODE_MANUAL);
        }
        b.Enable({IDC_SDI_CHECK, IDC_CHANNEL}, false);
        break;
    case APP_READY:
        b.out.recordRequestCleared = true;
        b.Enable({IDC_RECORD}, s.recordOffered);
        // Disabled for the run; the port's settings are open again.
        b.Menu({ID_ADAPTER_SETTINGS}, s.adapterSettingsAvailable);
        b.Press(IDC_RECORD, false);
        b.Enable({IDC_STOP}, false);
        // Stop is shown pressed while it is disabled. Here and in APP_STARTING exactly one of
        // Record and Stop is pressed, so the two always get opposite values.
        b.Press(IDC_STOP, true);
        b.Enable({IDC_SCHEDULE, IDC_REMOTE_CONTROL, IDC_PID_FILTER}, true);
        // APP_UNUSABLE releases these three buttons, so their pressed look has to be restored from
        // the settings.
        b.Press(IDC_SCHEDULE, s.scheduleMode);
        b.Press(IDC_REMOTE_CONTROL, s.remoteControl);
        b.Press(IDC_PID_FILTER, s.pidFilterActive);
        // Not the full list that APP_STARTING closes: the bit rate, PLP and data slice controls
        // and the SDI check box are reopened by APP_STOPPING.
        b.Enable({IDC_MODULATION, IDC_MODULATION_OPTION, IDC_FREQUENCY, IDC_CHANNEL, IDC_IP_ADDRESS, IDC_ADAPTER,
                  IDC_HIDDEN_EDIT},
                 true);
        b.FileControls(true);
        break;
    case APP_STARTING:
        b.Enable({IDC_RECORD}, false);
        b.Press(IDC_RECORD, true);
        b.Enable({IDC_STOP}, true);
        b.Press(IDC_STOP, false);
        b.Enable({IDC_MODULATION, IDC_MODULATION_OPTION, IDC_FREQUENCY, IDC_CHANNEL, IDC_IP_ADDRESS, IDC_BIT_RATE,
                  IDC_ADAPTER, IDC_SDI_CHECK, IDC_PLP, IDC_DATA_SLICE, IDC_PLP_EDIT, IDC_HIDDEN_EDIT},
                 false);
        b.FileControls(false);
        b.Menu({ID_ADAPTER_SETTINGS}, false);
        // The button of the mode in use keeps its state and the other two are disabled, so the
        // mode cannot change during a run.
        if (s.recordMode == IDC_MODE_MANUAL) {
            b.Enable({IDC_MODE_DURATION, IDC_MODE_SIZE}, false);
            b.OptionGroup(false);
        } else {
            if (s.recordMode == IDC_MODE_DURATION)
                b.Enable({IDC_MODE_SIZE, IDC_MODE_MANUAL}, false);
            else
                b.Enable({IDC_MODE_DURATION, IDC_MODE_MANUAL}, false);
            // Opening the group has to come before the lines that close parts of it. In duration
            // mode with a single file, what remains open of the group is IDC_OPTION_SINGLE and the
            // estimate and required-size controls.
            b.OptionGroup(true);
            b.Enable({IDC_LOOP_FILE}, false);
        }
        // Also runs in manual mode, where it changes nothing: the group is already closed and
        // these branches only disable.
        if (s.recordOption == IDC_OPTION_MULTIPLE) {
            b.Enable({IDC_OPTION_SINGLE, IDC_LOOP_FILE}, false);
            // Closes the choices for the deletion methods not in use. IDC_MAX_FILES and
            // IDC_ERASE_HOURS are left to the common pass.
            if (s.deletionMethod == DELETION_BY_AGE)
                b.Enable({IDC_FILE_LABEL, IDC_ERASE_MAX_FILES}, false);
            else if (s.deletionMethod == DELETION_BY_COUNT)
                b.Enable({IDC_HOUR_LABEL, IDC_ERASE_AFTER}, false);
            else if (s.deletionMethod == DELETION_NONE)
                b.Enable({IDC_HOUR_LABEL, IDC_ERASE_AFTER, IDC_ERASE_MAX_FILES}, false);
        } else {
            b.Enable({IDC_OPTION_MULTIPLE, IDC_HOUR_LABEL, IDC_FILE_LABEL, IDC_ERASE_MAX_FILES, IDC_ERASE_AFTER,
                      IDC_MAX_FILES, IDC_ERASE_HOURS},
                     false);
        }
        break;
    // Names nothing of its own, so the controls stay as the start left them, apart from what the
    // common pass writes.
    case APP_RECORDING:
        break;
    case APP_STOPPING:
        // The check box is a choice between two signal kinds, so it opens only on a port that has
        // both.
        b.Enable({IDC_SDI_CHECK}, port.hasSdi && port.hasAsi);
        b.Enable({IDC_BIT_RATE, IDC_PLP, IDC_DATA_SLICE, IDC_PLP_EDIT}, true);
        b.ToolsCommands(true);
        // Opened without looking at the mode or option; APP_READY narrows them again by those
        // settings.
        b.Enable({IDC_MODE_DURATION, IDC_MODE_SIZE, IDC_MODE_MANUAL, IDC_OPTION_SINGLE, IDC_OPTION_MULTIPLE,
                  IDC_LOOP_FILE, IDC_ERASE_AFTER, IDC_ERASE_MAX_FILES},
                 true);
        break;
    default:
        break;
    }
}

// What holds in every state, after the state's own settings.
void LayOutCommonControls(Builder& b, AppState state, const StateWindowSettings& s, const StatePortTraits& port)
{
    // Both conditions are needed: a box still ticked counts for nothing on a port without SDI.
    if (port.hasSdi && s.sdiChecked) {
        b.Text(IDC_PACKET_SIZE_LABEL, "Format:");
        b.Text(IDC_PACKET_SIZE_UNIT, "");
    } else {
        // Every other port's own label, not what the previous port left.
        b.Text(IDC_PACKET_SIZE_LABEL, "Packet Size:");
        b.Text(IDC_PACKET_SIZE_UNIT, "Byte");
    }
    if (state == APP_READY) {
        b.ToolsCommands(true);
        b.Enable({IDC_MODE_DURATION, IDC_MODE_SIZE, IDC_FILE_SIZE_MB_LABEL, IDC_MODE_MANUAL}, true);
        // Only the field of the selected mode accepts input, and in manual mode neither does.
        b.Enable({IDC_FILE_DURATION}, s.recordMode == IDC_MODE_DURATION);
        b.Enable({IDC_FILE_SIZE}, s.recordMode == IDC_MODE_SIZE);
        if (s.recordMode == IDC_MODE_MANUAL) {
            b.OptionGroup(false);
        } else {
            // The group opens first, then looping is kept for a single file and the erase controls
            // for multiple files.
            b.OptionGroup(true);
            const bool multiple = s.recordOption == IDC_OPTION_MULTIPLE;
            b.Enable({IDC_LOOP_FILE}, !multiple);
            b.Enable(
                {IDC_ERASE_AFTER, IDC_ERASE_MAX_FILES, IDC_ERASE_HOURS, IDC_HOUR_LABEL, IDC_MAX_FILES, IDC_FILE_LABEL},
                multiple);
        }
    }
    // Has to stay last because it corrects what the group settings opened. In APP_READY with
    // multiple files deleted by age, the block above enables all six erase controls, then this
    // closes IDC_MAX_FILES and IDC_FILE_LABEL. A method other than by age, DELETION_NONE included,
    // leaves the file count open and the hours closed.
    if (s.recordMode != IDC_MODE_MANUAL && s.recordOption == IDC_OPTION_MULTIPLE) {
        const bool byAge = s.deletionMethod == DELETION_BY_AGE;
        b.Enable({IDC_MAX_FILES, IDC_FILE_LABEL}, !byAge);
        b.Enable({IDC_ERASE_HOURS, IDC_HOUR_LABEL}, byAge);
    }
}

} // namespace

StateControls LayOutStateControls(AppState state, const StateWindowSettings& settings, const StatePortTraits& port)
{
    Builder b;
    LayOutOwnControls(b, state, settings, port);
    LayOutCommonControls(b, state, settings, port);
    // The result is a member of the local Builder, so without the move both maps would be copied.
    return std::move(b.out);
}
