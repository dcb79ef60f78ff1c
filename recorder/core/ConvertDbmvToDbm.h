#pragma once

// An RF level in dBmV as dBm (75-ohm reference). Qt-free: the engine's
// adapter information and the main window's level bar both use it.
constexpr double ConvertDbmvToDbm(double dbmv) { return dbmv - 48.7506; }
