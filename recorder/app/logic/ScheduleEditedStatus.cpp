/*
 * Builds the status message shown after schedules were edited. The overload taking a number reads
 * and parses the stored entry, works out its next start from the clock and hands it to the
 * overload taking a pointer. That one chooses between the warning, the "not found" text and the
 * next start time.
 */
#include "app/logic/ScheduleEditedStatus.h"

#include "app/logic/ScheduleEngine.h"
#include "app/logic/ScheduleEntry.h"
#include "engine/settings/ProfileSection.h"

#include "res/StringIds.h"
#include "res/StringTable.h"

#include <cstdio>

namespace {

std::string ScheduleModeSelected()
{
    std::string text = ResString(IDS_SCHEDULE_MODE_SELECTED);
    return text.empty() ? "Schedule Mode selected" : text;
}

} // namespace

ScheduleEditedStatus StatusAfterScheduleEdit(bool scheduleMode, const ScheduleEntry* closest, bool resume)
{
    if (!scheduleMode)
        return {"Warning: Schedule control not activated", false};
    if (closest == nullptr)
        return {ScheduleModeSelected() + ". No Schedule found!", true};

    static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saterday"};
    const bool known = closest->nextStart.has_value();
    const LocalDateTime t = known ? *closest->nextStart : LocalDateTime{-1, -1, -1, -1, -1, -1};
    std::string text = "Next schedule : ";
    char part[64];
    // Without a next start even a weekly entry takes the date form, because there is no weekday to
    // look up in kDays. The -1 parts then read "-1/-1/-1 at -1:-1:-1".
    if (closest->mode == SCHED_WEEKLY && known) {
        text += std::string(kDays[t.Weekday()]) + " at ";
    } else {
        std::snprintf(part, sizeof part, "%d/%d/%d at ", t.year, t.month, t.day);
        text += part;
    }
    std::snprintf(part, sizeof part, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    text += part;
    if (resume)
        text += " (resume)";
    return {text, false};
}

ScheduleEditedStatus StatusAfterScheduleEdit(bool scheduleMode, int closestNumber, bool resume, const os::Clock& clock)
{
    std::optional<ScheduleEntry> closest;
    if (scheduleMode && closestNumber > 0) {
        // An entry that does not parse leaves closest empty and is reported like a missing one.
        closest = ParseScheduleText(ProfileSection::ReadScheduleEntry(closestNumber));
        if (closest) {
            const auto now = LocalNow(clock);
            // If the clock gives no local time, the entry is still shown, with its start unset.
            closest->nextStart = now ? NextStart(*closest, *now) : std::nullopt;
        }
    }
    return StatusAfterScheduleEdit(scheduleMode, closest ? &*closest : nullptr, resume);
}
