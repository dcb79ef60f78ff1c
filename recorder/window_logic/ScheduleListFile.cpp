#include "window_logic/ScheduleListFile.h"

#include "window_logic/ScheduleEntry.h"
#include "window_logic/ScheduleStore.h"
#include "engine/profile/ProfileSection.h"

#include "os/ReplaceFile.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kIncorrect = "Incorrect XML format";
// Longer names or values than these cannot come from a sound list.
constexpr std::size_t kMaxName = 64;
constexpr std::size_t kMaxValue = 4096;

// Tags of fields 1 to 14; field 2 is "SelectedWeekday" for weekly entries.
constexpr std::array<const char*, 14> kTags = {"Mode",     "Year",          "Month",       "Day",      "StartHour",
                                               "StartMin", "StartSec",      "TotalSec",    "StopHour", "StopMin",
                                               "StopSec",  "EveryDuration", "MultipleSec", "FilePath"};

bool IsKnownTag(const std::string& name)
{
    if (name == "Schedule" || name == "SelectedWeekday")
        return true;
    for (const char* tag : kTags)
        if (name == tag)
            return true;
    return false;
}

ScheduleListParse Refuse(std::string reason)
{
    ScheduleListParse r;
    r.error = reason.empty() ? kIncorrect : std::string(kIncorrect) + ": " + reason;
    return r;
}

std::string JoinElement(std::map<std::string, std::string>& t)
{
    const bool weekly = t["Mode"] == "1149";
    std::string text = t["Schedule"] + "|" + t["Mode"] + "|";
    text += weekly ? t["SelectedWeekday"] + "|0|0|" : t["Year"] + "|" + t["Month"] + "|" + t["Day"] + "|";
    for (std::size_t i = 4; i < kTags.size(); ++i)
        text += t[kTags[i]] + "|";
    return text + "0";
}

// "Schedule" as a whole tag name at the start of text (not "ScheduleSettings").
bool IsElementStart(std::string_view text)
{
    constexpr std::string_view kName = "Schedule";
    return text.starts_with(kName) &&
           (text.size() == kName.size() || !std::isalnum(static_cast<unsigned char>(text[kName.size()])));
}

// The opening and the closing line and nothing else (CR LF or LF lines).
bool IsEmptyList(std::string_view bytes)
{
    const std::string saved = FormatScheduleList({});
    std::string lf = saved;
    for (std::size_t at; (at = lf.find('\r')) != std::string::npos;)
        lf.erase(at, 1);
    return bytes == saved || bytes == lf;
}

} // namespace

std::string FormatScheduleList(const std::vector<std::string>& storedTexts)
{
    std::string out = std::string("<ScheduleSettings>") + kCrLf;
    for (const std::string& stored : storedTexts) {
        const std::vector<std::string> f = SplitScheduleText(stored);
        auto field = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
        out += "<Schedule Schedule=\"" + field(0) + "\">" + kCrLf;
        for (std::size_t i = 1; i <= kTags.size(); ++i) {
            const char* tag = i == 2 && field(1) == "1149" ? "SelectedWeekday" : kTags[i - 1];
            out += std::string("<") + tag + " val=\"" + field(i) + "\"/>" + kCrLf;
        }
        out += std::string("</Schedule>") + kCrLf;
    }
    return out + "</ScheduleSettings>" + kCrLf;
}

std::string ScheduleListFileName(const std::string& chosen)
{
    return chosen.ends_with("xml") ? chosen : chosen + ".xml";
}

ScheduleListParse ParseScheduleList(std::string_view bytes)
{
    if (bytes.size() > kMaxScheduleListBytes)
        return Refuse("the file is too large for a schedule list");
    ScheduleListParse result;
    std::string name;
    std::string value;
    std::string lastName;
    bool blankSeen = false;
    bool inQuotes = false;
    int tag = 1;
    int elementStarts = 0;
    // An element that lacks a tag takes that tag's text from the element before it.
    std::map<std::string, std::string> remembered;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue; // CR LF reads as one line feed
        if (c == '<' && !inQuotes && IsElementStart(bytes.substr(i + 1)))
            ++elementStarts;
        if (c == ' ')
            blankSeen = true;
        if (c != '"' && c != '<' && c != '>' && c != '\n' && !blankSeen)
            name += c;
        if (c == '"')
            inQuotes = !inQuotes;
        else if (inQuotes)
            value += c;
        if (name.size() > kMaxName || value.size() > kMaxValue)
            return Refuse("a line is too long");
        if (c != '>')
            continue;
        if (tag == 1 && name != "ScheduleSettings")
            return Refuse("");
        if (IsKnownTag(name))
            remembered[name] = value;
        if (name == "/Schedule") {
            std::string text = JoinElement(remembered);
            if (const auto problem = CheckScheduleText(text))
                return Refuse("schedule " + remembered["Schedule"] + ": " + *problem);
            if (++result.elementCount > kMaxSchedules)
                return Refuse("the file holds more than 100 schedules");
            result.entries.emplace_back(ScheduleFieldNumber(text), std::move(text));
        }
        lastName = std::move(name);
        name.clear();
        value.clear();
        blankSeen = false;
        ++tag;
    }
    if (tag == 1)
        return Refuse("");
    if (inQuotes || !name.empty() || lastName != "/ScheduleSettings")
        return Refuse("the file ends before its closing line");
    // Indented lines give tags that are not read: the elements would be lost
    // without a word.
    if (elementStarts != result.elementCount)
        return Refuse(std::to_string(elementStarts) +
                      (elementStarts == 1 ? " schedule element" : " schedule elements") + " in the file, " +
                      std::to_string(result.elementCount) + " of them readable (lines must not be indented)");
    // A list that gives nothing would only wipe the stored schedules: only
    // the empty list as a save writes it (its opening and closing lines)
    // means "no schedules".
    if (result.elementCount == 0 && !IsEmptyList(bytes))
        return Refuse("no schedule element can be read from the file");
    result.ok = true;
    return result;
}

ScheduleListResult SaveScheduleList(const std::string& path)
{
    std::vector<std::string> texts;
    for (int n = 1; n <= kMaxSchedules; ++n)
        if (std::string text = ProfileSection::ReadScheduleEntry(n); !text.empty())
            texts.push_back(std::move(text));
    const auto failed = [&](const std::string& why) {
        return ScheduleListResult{false, "The schedule list could not be saved to '" + path + "' (" + why + ").",
                                  "Error", 0};
    };
    // Written beside the file and renamed over it: a save that fails leaves
    // the earlier list whole. Over a list of another member of a shared
    // folder, the new one is the saver's, in the list's group.
    std::string why;
    if (const int err = os::ReplaceFile(path, FormatScheduleList(texts), 0666, &why, os::Keep::WhatCanBeKept); err != 0)
        return failed(why.empty() ? std::strerror(err) : why);
    return {true, "Schedule File is Saved.", "Save", 0};
}

ScheduleListResult LoadScheduleList(const std::string& path)
{
    const std::string cannotOpen = "The schedule list '" + path + "' could not be opened.";
    // Not blocking: a FIFO would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {false, cannotOpen, "Error", 0};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {false, cannotOpen, "Error", 0};
    }
    std::string bytes;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > kMaxScheduleListBytes)
            break;
    }
    ::close(fd);
    if (got < 0)
        return {false, "The schedule list '" + path + "' could not be read.", "Error", 0};

    const ScheduleListParse parsed = ParseScheduleList(bytes);
    if (!parsed.ok)
        return {false, parsed.error, "Error", 0};
    bool stored = true;
    for (int n = 1; n <= kMaxSchedules; ++n)
        stored = ProfileSection::DeleteScheduleEntry(n) && stored;
    for (const auto& [n, text] : parsed.entries)
        stored = ProfileSection::WriteScheduleEntry(n, text) && stored;
    // Two elements of one number store one entry.
    const int count = UpdateScheduleCounter();
    stored = ReadScheduleCounter() == count && stored;
    if (!stored)
        return {false, "The schedules of '" + path + "' could not all be stored.", "Error", count};
    return {true, "", "Load", count};
}
