/*
 * Lists the port settings that switch APSK mode on or off, and formats the text for a step that
 * failed.
 */
#include "window_logic/TuningApsk.h"

#include <vorez/VzConstants.h>

#include <cstdio>

std::vector<ApskStep> ApskSwitchSteps(bool apskOn)
{
    // The two directions run in opposite order: leaving APSK changes port 1 before port 2 becomes
    // an input, entering it disables port 2 first.
    if (apskOn)
        return {
            {1, VZ_IOCONFIG_APSK, VZ_IOCONFIG_APSK_OFF, -1, "Error: could not disable APSK mode [%s]", true, true,
             false},
            {2, VZ_IOCONFIG_IODIR, VZ_IOCONFIG_INPUT, VZ_IOCONFIG_INPUT,
             "Error: could not enable port 2 of VZA-2137 [%s]", false, std::nullopt, std::nullopt},
        };
    return {
        {2, VZ_IOCONFIG_IODIR, VZ_IOCONFIG_DISABLED, -1, "Error: could not disable port 2 of VZA-2137 [%s]", true,
         false, std::nullopt},
        {1, VZ_IOCONFIG_APSK, VZ_IOCONFIG_APSK_ON, -1, "Error: could not enable APSK mode [%s]", true, false, true},
    };
}

std::string ApskFailureText(const ApskStep& step, const char* resultName)
{
    char text[256];
    std::snprintf(text, sizeof text, step.failureFormat, resultName);
    return text;
}
