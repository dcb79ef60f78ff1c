#pragma once
// What a manager may change while a recording is requested: no more than
// the operator's controls. A variable whose control the window disables
// for the recording, and a recording option the window keeps as it is,
// takes only the value in force then (which changes nothing).
#include "window_logic/MibTable.h"
#include "window_logic/StateControls.h"

// The window's controls while a recording is requested: the Ready layout
// with the Starting layout over it, as the window shows them.
StateControls ControlsWhileRecording(const StateWindowSettings& settings, const StatePortTraits& port);

// Whether a requested recording keeps the variable as it is, with the
// window's controls as they stand for the recording.
bool MibKeptWhileRecording(MibVar var, const StateControls& recording);

// Whether a SET value names the value in force (what a GET answers).
bool MibSetNamesValueInForce(MibVar var, const MibValue& value, const MibValue& inForce);
