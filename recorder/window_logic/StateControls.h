#pragma once
// Which controls and menu commands of the main window an application state
// enables and which of its buttons it shows pressed: the plain description
// the window applies by control id. Controls and commands not named are left
// as they are, so a state builds on the ones before it.
#include "window_logic/ControlLayout.h"
#include "core/KelvraApp.h"

#include <cstdint>
#include <map>

struct StateWindowSettings {
    std::int32_t recordMode = 0;     // IDC_MODE_*
    std::int32_t recordOption = 0;   // IDC_OPTION_*
    std::int32_t deletionMethod = 0; // DELETION_*
    bool pidFilterActive = false;
    bool noAdapter = false;
    bool recordOffered = false; // reception ready and, on SDI, a known standard
    bool adapterSettingsAvailable = false;
    bool scheduleMode = false;
    bool remoteControl = false;
    bool sdiChecked = false; // the SDI check box as it stands
};

struct StatePortTraits {
    bool hasSdi = false;
    bool hasAsi = false;
};

struct StateControls {
    std::map<int, ControlLayout> controls; // enabled, checked (pressed) and text only
    std::map<int, bool> menuCommands;      // enabled
    bool recordRequestCleared = false;
};

StateControls LayOutStateControls(AppState state, const StateWindowSettings& settings, const StatePortTraits& port);
