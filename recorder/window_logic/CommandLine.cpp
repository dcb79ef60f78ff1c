/*
 * Turns the command line into start-up settings in two steps. ParseCommandLine feeds the words one
 * by one into the option table, where pendingOption ties a value word to the flag before it, and
 * ReadStartOptions then reads the finished table. The debug switches come by a separate path, from
 * the program's own name.
 */
#include "window_logic/CommandLine.h"

#include "engine/threads/TempString.h"

#include <climits>

void CKelvraCommandLineInfo::ParseParam(const char* param, bool isFlag, bool /*isLast*/)
{
    const std::string text = param ? param : "";
    if (isFlag) {
        options[text] = "TRUE";
        pendingOption = text;
    } else if (!pendingOption.empty()) {
        options[pendingOption] = text;
        // Further plain words are dropped until the next flag: "-bufsize 64 128" keeps 64.
        pendingOption.clear();
    }
}

bool CKelvraCommandLineInfo::Lookup(const std::string& name, std::string& value) const
{
    const auto it = options.find(name);
    if (it == options.end())
        return false;
    value = it->second;
    return true;
}

void ParseCommandLine(CKelvraCommandLineInfo& info, int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i] ? argv[i] : "";
        const bool isFlag = word[0] == '-' || word[0] == '/';
        info.ParseParam(isFlag ? word + 1 : word, isFlag, i + 1 == argc);
    }
}

std::int32_t LeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + (text[i] - '0');
        // Testing after each digit keeps n far from the long long limit however many digits
        // follow. "-2147483648" also leaves here, as 2147483648 exceeds INT_MAX, and gives exactly
        // INT_MIN.
        if (n > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<std::int32_t>(negative ? -n : n);
}

StartOptions ReadStartOptions(const CKelvraCommandLineInfo& info)
{
    StartOptions out;
    std::string value;
    if (info.Lookup("bufsize", value)) {
        const std::int32_t mb = LeadingNumber(value);
        // The upper bound keeps the shift within 32 bits: 1024 << 20 is 1073741824. A bare
        // "-bufsize" holds "TRUE", which reads as 0 and is refused.
        if (mb >= 32 && mb <= 1024)
            out.bufferSizeBytes = mb << 20;
        else
            out.bufsizeError =
                TempString("Invalid argument for -bufsize option: '%dMB'\nValid range: 32MB - 1024MB", mb).str();
    }
    out.autostart = info.Lookup("autostart", value);
    return out;
}

DebugSwitches DebugSwitchesFromName(std::string_view name)
{
    // Tested first because "DBG12" also contains "DBG1".
    if (name.find("DBG12") != std::string_view::npos)
        return {true, true};
    if (name.find("DBG1") != std::string_view::npos)
        return {true, false};
    if (name.find("DBG2") != std::string_view::npos)
        return {false, true};
    return {};
}

std::string ProgramNameOf(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the last extension goes: "rec.DBG1.bin" gives "rec.DBG1", while ".rec" stays whole.
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return std::string(name);
}
