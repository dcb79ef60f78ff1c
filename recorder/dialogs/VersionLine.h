#pragma once
// The About box's version line.
#include <string>

// The program's file version, as text.
inline constexpr const char* kProgramFileVersion = "2, 38, 24, 385";

// "<label> a.b.c Build d" from a version text "a, b, c, d" (blanks after
// each "," skipped; a missing number counts as 0).
std::string FormatVersionLine(const std::string& label, const std::string& version);
