/*
 * Saves the stored schedules to an XML-like file and loads them back. Saving reads the entries
 * from the profile section, formats them as tags and writes the bytes. Loading reads the file up
 * to a size limit, parses all of it, and only then replaces the stored entries and the counter.
 * The parser is a small character scanner for this one layout, not a general XML reader. Both
 * directions share kTags, whose order is the field order of the stored text.
 */
#include "app/logic/ScheduleListFile.h"

#include "app/logic/ScheduleEntry.h"
#include "app/logic/ScheduleStore.h"
#include "engine/settings/ProfileSection.h"

#include <array>
#include <cstdio>
#include <map>
#include <memory>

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

// Rebuilds the stored text, fields joined by '|'. Mode 1149 is the weekly kind: its weekday takes
// field 2, and fields 3 and 4 become 0. The loop adds fields 5 to 14, StartHour to FilePath. Field
// 15 has no tag in the file, so a loaded entry ends in 0 whatever was saved. A tag not seen so far
// reads as empty, since operator[] creates it.
std::string JoinElement(std::map<std::string, std::string>& t)
{
    const bool weekly = t["Mode"] == "1149";
    std::string text = t["Schedule"] + "|" + t["Mode"] + "|";
    text += weekly ? t["SelectedWeekday"] + "|0|0|" : t["Year"] + "|" + t["Month"] + "|" + t["Day"] + "|";
    for (std::size_t i = 4; i < kTags.size(); ++i)
        text += t[kTags[i]] + "|";
    return text + "0";
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

std::string FormatScheduleList(const std::vector<std::string>& storedTexts)
{
    std::string out = std::string("<ScheduleSettings>") + kCrLf;
    for (const std::string& stored : storedTexts) {
        const std::vector<std::string> f = SplitScheduleText(stored);
        // A short stored text gives empty values, but the tags are still written. That matters on
        // loading, where a lacking tag would take the previous element's value.
        auto field = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
        out += "<Schedule Schedule=\"" + field(0) + "\">" + kCrLf;
        for (std::size_t i = 1; i <= kTags.size(); ++i) {
            // Field 0 is the Schedule attribute, so field i has the tag kTags[i - 1]: field 5 is
            // StartHour, kTags[4].
            const char* tag = i == 2 && field(1) == "1149" ? "SelectedWeekday" : kTags[i - 1];
            out += std::string("<") + tag + " val=\"" + field(i) + "\"/>" + kCrLf;
        }
        out += std::string("</Schedule>") + kCrLf;
    }
    return out + "</ScheduleSettings>" + kCrLf;
}

std::string ScheduleListFileName(const std::string& chosen)
{
    // The comparison is case-sensitive: "list.XML" becomes "list.XML.xml".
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
    // An element that lacks a tag takes that tag's text from the element before it.
    std::map<std::string, std::string> remembered;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue; // CR LF reads as one line feed
        if (c == ' ')
            blankSeen = true;
        // The name ends at the first blank. In <Mode val="1149"/> the name is "Mode", the quoted
        // part gives the value "1149", and the '/' after it belongs to neither.
        if (c != '"' && c != '<' && c != '>' && c != '\n' && !blankSeen)
            name += c;
        if (c == '"')
            inQuotes = !inQuotes;
        else if (inQuotes)
            value += c;
        // Checked at each character, so a file without any '>' is refused early instead of filling
        // the buffers.
        if (name.size() > kMaxName || value.size() > kMaxValue)
            return Refuse("a line is too long");
        if (c != '>')
            continue;
        if (tag == 1 && name != "ScheduleSettings")
            return Refuse("");
        // Unknown tags are skipped without an error.
        if (IsKnownTag(name))
            remembered[name] = value;
        if (name == "/Schedule") {
            std::string text = JoinElement(remembered);
            // The joined text must pass the check before its number is taken and it joins the
            // result.
            if (const auto problem = CheckScheduleText(text))
                return Refuse("schedule " + remembered["Schedule"] + ": " + *problem);
            if (++result.elementCount > kMaxSchedules)
                return Refuse("the file holds more than 100 schedules");
            // std::move is just a cast here; the text is moved inside emplace_back, after its
            // number has been read.
            result.entries.emplace_back(ScheduleFieldNumber(text), std::move(text));
        }
        lastName = std::move(name);
        name.clear();
        value.clear();
        blankSeen = false;
        ++tag;
    }
    // No '>' was found at all, as in an empty file.
    if (tag == 1)
        return Refuse("");
    // Line feeds after the closing tag are accepted, as they do not enter the name. Other leftover
    // text, an open quote or a cut-off list is refused.
    if (inQuotes || !name.empty() || lastName != "/ScheduleSettings")
        return Refuse("the file ends before its closing line");
    result.ok = true;
    return result;
}

ScheduleListResult SaveScheduleList(const std::string& path)
{
    std::vector<std::string> texts;
    // Numbers may have gaps; unused ones read as empty and are left out.
    for (int n = 1; n <= kMaxSchedules; ++n)
        if (std::string text = ProfileSection::ReadScheduleEntry(n); !text.empty())
            texts.push_back(std::move(text));
    const std::string bytes = FormatScheduleList(texts);
    const std::string failed = "The schedule list could not be saved to '" + path + "'.";
    std::FILE* raw = std::fopen(path.c_str(), "wb");
    if (!raw)
        return {false, failed, "Error", 0};
    File file(raw);
    // Output is buffered, so a full disk may show up only at the flush or the close; both results
    // are checked.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), raw) == bytes.size() && std::fflush(raw) == 0;
    // release() hands over the pointer, so that File's destructor does not close it a second time.
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed)
        return {false, failed, "Error", 0};
    return {true, "Schedule File is Saved.", "Save", 0};
}

ScheduleListResult LoadScheduleList(const std::string& path)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return {false, "The schedule list '" + path + "' could not be opened.", "Error", 0};
    std::string bytes;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        bytes.append(buffer, got);
        // Tested inside the loop, so an oversized file is not read to its end.
        if (bytes.size() > kMaxScheduleListBytes)
            return {false, std::string(kIncorrect) + ": the file is too large for a schedule list", "Error", 0};
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart.
    if (std::ferror(file.get()))
        return {false, "The schedule list '" + path + "' could not be read.", "Error", 0};
    file.reset();

    const ScheduleListParse parsed = ParseScheduleList(bytes);
    // A refused list returns here, before the stored schedules are touched.
    if (!parsed.ok)
        return {false, parsed.error, "Error", 0};
    bool stored = true;
    // The call stands before "&& stored" so that it still runs after an earlier failure; the other
    // order would skip the remaining entries.
    for (int n = 1; n <= kMaxSchedules; ++n)
        stored = ProfileSection::DeleteScheduleEntry(n) && stored;
    for (const auto& [n, text] : parsed.entries)
        stored = ProfileSection::WriteScheduleEntry(n, text) && stored;
    stored = WriteScheduleCounter(parsed.elementCount) && stored;
    if (!stored)
        return {false, "The schedules of '" + path + "' could not all be stored.", "Error", parsed.elementCount};
    return {true, "", "Load", parsed.elementCount};
}
