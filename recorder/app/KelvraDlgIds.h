#pragma once
// The main window's ids, its timers and the colours of its own displays.
#include "window_logic/WindowIds.h"

// Timers and their periods in milliseconds, in the order they are started.
struct MainTimer {
    int id;
    int periodMs;
};
inline constexpr MainTimer kMainTimers[] = {{1, 250}, {2, 500}, {3, 100}, {5, 2000}, {6, 1500}, {7, 10000}};

// Colours of the window's own displays (0x00BBGGRR).
inline constexpr unsigned kTimeDisplayBk = 0x604000;
inline constexpr unsigned kTimeDisplayUnlit = 0x0A3C50;
inline constexpr unsigned kTimeDisplayLit = 0x40C4FF;
