#pragma once
// Switching the APSK mode of a VZA-2137: its port 1 takes the APSK
// constellations only while port 2 is out of use, so the two ports are
// reconfigured in turn, and a failed step ends the switch.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::int32_t kApskDevice = 2137;
// How long the ports are given to settle before port 1 is attached again.
inline constexpr int kApskSettleMs = 400;

struct ApskStep {
    int port = 0;
    int group = 0;
    int value = 0;
    int subValue = -1;
    const char* failureFormat = "";     // with the device library's name of the result
    bool failureIsAlarm = true;         // else a warning in the log only
    std::optional<bool> checkOnFailure; // the check box's state after a failure
    std::optional<bool> apskAfter;      // the APSK mode once the step succeeded
};

// The steps from the mode now in force to the other one, in order.
std::vector<ApskStep> ApskSwitchSteps(bool apskOn);
std::string ApskFailureText(const ApskStep& step, const char* resultName);
