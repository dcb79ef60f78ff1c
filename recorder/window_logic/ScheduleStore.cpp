/*
 * Keeps the schedules of the current profile section as texts under the numbers 1 to
 * kMaxSchedules, together with a counter of how many there are. No state is held in memory: each
 * function reads the profile again, and a number is free when its value is empty. Storing,
 * deleting and migrating leave the counter alone, so their callers must finish with
 * UpdateScheduleCounter; PurgePastOneShots does so itself.
 */
#include "window_logic/ScheduleStore.h"

#include "window_logic/ScheduleEntry.h"
#include "engine/profile/ProfileSection.h"
#include "res/StringTable.h"

#include <algorithm>

namespace {

constexpr unsigned kCounterText = 1219;
constexpr unsigned kLegacyEntryText = 11100;
constexpr unsigned kLegacyPathText = 11101;

std::string Text(unsigned id, const char* fallback)
{
    // The fallback keeps the profile names usable when the string table has no text for the id.
    const char* text = LoadResString(id);
    return text ? text : fallback;
}

} // namespace

int FindFreeScheduleNumber()
{
    for (int n = 1; n <= kMaxSchedules; ++n)
        if (ProfileSection::ReadScheduleEntry(n).empty())
            return n;
    return 0;
}

bool StoreNewScheduleEntry(const std::string& fields, const std::string& path)
{
    const int n = FindFreeScheduleNumber();
    if (n == 0)
        return false;
    const std::string text = fields + "|" + path + "|0";
    // CheckScheduleText returns a reason when the text is bad, so a value here means refusal. The
    // caller must already have put the free number into field 0, or the entry would lie under a
    // name that contradicts it.
    if (CheckScheduleText(text) || ScheduleFieldNumber(text) != n)
        return false;
    return ProfileSection::WriteScheduleEntry(n, text);
}

bool DeleteScheduleById(int id)
{
    for (int n = 1; n <= kMaxSchedules; ++n) {
        const std::string text = ProfileSection::ReadScheduleEntry(n);
        if (!text.empty() && ScheduleFieldNumber(text) == id)
            return ProfileSection::DeleteScheduleEntry(id);
    }
    return false;
}

int ReadScheduleCounter() { return ProfileSection::ReadInt(Text(kCounterText, "Recording Schedule Counter")); }

bool WriteScheduleCounter(int count)
{
    return ProfileSection::WriteInt(Text(kCounterText, "Recording Schedule Counter"), count);
}

int CountStoredSchedules()
{
    int count = 0;
    for (int n = 1; n <= kMaxSchedules; ++n)
        if (!ProfileSection::ReadScheduleEntry(n).empty())
            ++count;
    return count;
}

int UpdateScheduleCounter()
{
    const int count = CountStoredSchedules();
    // An unchanged counter is not written. The result is the counted number even if the write
    // fails, which is why LoadScheduleList reads the counter back.
    if (ReadScheduleCounter() != count)
        WriteScheduleCounter(count);
    return count;
}

int PurgePastOneShots(const LocalDateTime& now, int& scheduleCount)
{
    int removed = 0;
    for (int n = 1; n <= kMaxSchedules; ++n) {
        const auto entry = ParseScheduleText(ProfileSection::ReadScheduleEntry(n));
        if (!entry || entry->mode != SCHED_ONCE)
            continue;
        const auto start = entry->FirstStart();
        // An entry that starts exactly now stays, and so does one whose date FirstStart cannot
        // form.
        if (start && SecondsBetween(*start, now) < 0 && DeleteScheduleById(n))
            ++removed;
    }
    scheduleCount = UpdateScheduleCounter();
    return removed;
}

bool SetScheduleRunFlag(int n, bool running)
{
    std::string text = ProfileSection::ReadScheduleEntry(n);
    if (text.empty())
        return false;
    const char flag = running ? '1' : '0';
    if (text.back() == flag)
        return true;
    // Without a flag at the end, the last character belongs to something else, such as the path,
    // and must not be overwritten.
    if (text.back() != '0' && text.back() != '1')
        return false;
    text.back() = flag;
    return ProfileSection::WriteScheduleEntry(n, text);
}

void ClearScheduleRunFlags()
{
    for (int n = 1; n <= kMaxSchedules; ++n)
        if (ProfileSection::ReadScheduleEntry(n).ends_with('1'))
            SetScheduleRunFlag(n, false);
}

int MigrateLegacySchedules()
{
    const std::string entryName = Text(kLegacyEntryText, "Recording Schedule");
    const std::string pathName = Text(kLegacyPathText, "Recording Schedule Path ");
    int converted = 0;
    for (int i = 1; i <= 20; ++i) {
        std::string fields = ProfileSection::ReadString(entryName + std::to_string(i));
        const std::string path = ProfileSection::ReadString(pathName + std::to_string(i));
        // Deleted before any check, so an old entry that is refused below, or whose number is
        // taken, does not come back at the next run.
        ProfileSection::DeleteValue(entryName + std::to_string(i));
        ProfileSection::DeleteValue(pathName + std::to_string(i));
        if (fields.empty() || !ProfileSection::ReadScheduleEntry(i).empty())
            continue;
        // Done before the path is joined on, so commas within the path survive.
        std::replace(fields.begin(), fields.end(), ',', '|');
        const std::string text = fields + "|" + path + "|0";
        // Only a sound entry under its own number is taken over.
        if (CheckScheduleText(text) || ScheduleFieldNumber(text) != i)
            continue;
        if (ProfileSection::WriteScheduleEntry(i, text))
            ++converted;
    }
    return converted;
}
