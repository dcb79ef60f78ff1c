/*
 * Builds the version line by reading up to four comma-separated numbers.
 */
#include "VersionLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string FormatVersionLine(const std::string& label, const std::string& version)
{
    int numbers[4] = {0, 0, 0, 0};
    const char* p = version.c_str();
    for (int i = 0; i < 4 && p != nullptr; ++i) {
        // strtol skips leading blanks and stops at the comma, so "2, 38" gives 2 and 38.
        numbers[i] = int(std::strtol(p, nullptr, 10));
        p = std::strchr(p, ',');
        if (p != nullptr)
            ++p;
    }
    char line[256];
    std::snprintf(line, sizeof line, "%s %d.%d.%d Build %d", label.c_str(), numbers[0], numbers[1], numbers[2],
                  numbers[3]);
    return line;
}
