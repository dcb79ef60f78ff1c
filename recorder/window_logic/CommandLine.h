#pragma once
// The program's command line: options written "-name" or "/name", each
// optionally followed by a value word ("-bufsize 64", "/autostart"), and the
// debug switches in the program's own file name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class CKelvraCommandLineInfo {
public:
    virtual ~CKelvraCommandLineInfo() = default;

    // One command-line word; a flag's leading '-' or '/' is already removed.
    // A flag's entry becomes "TRUE"; a following plain word replaces it.
    virtual void ParseParam(const char* param, bool isFlag, bool isLast);
    // True and the value when the option was given (names are case-sensitive).
    bool Lookup(const std::string& name, std::string& value) const;

    std::unordered_map<std::string, std::string> options;
    std::string pendingOption; // the last flag still waiting for its value
};

// Hands every word after the program name to info.ParseParam.
void ParseCommandLine(CKelvraCommandLineInfo& info, int argc, const char* const* argv);

// What the options ask of start-up.
struct StartOptions {
    std::int32_t bufferSizeBytes = -1; // -1: size the buffer automatically
    // The text of the error box for a refused "bufsize"; start-up goes on
    // with the automatic size.
    std::optional<std::string> bufsizeError;
    bool autostart = false;
};
StartOptions ReadStartOptions(const CKelvraCommandLineInfo& info);

// The leading decimal number of a text as the options read it: blanks and a
// sign allowed before the digits, 0 when there are none, held to int range.
std::int32_t LeadingNumber(std::string_view text);

struct DebugSwitches {
    bool debug1 = false;
    bool debug2 = false;
};
// From the program's name without folder and extension: "DBG12" switches
// both traces on, else "DBG1" the first, else "DBG2" the second.
DebugSwitches DebugSwitchesFromName(std::string_view programName);
// The name of an executable's path without its folder and extension.
std::string ProgramNameOf(std::string_view path);
