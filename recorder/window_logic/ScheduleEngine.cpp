/*
 * Decides when stored schedules start and what the window says about the next one. ReloadTable
 * parses the stored texts into a table with next starts, which the closest-schedule search, the
 * notices and the resume logic read, so it has to run before them. Pass instead reads the stored
 * texts anew and finds the latest start of each entry inside a short window behind now. A start it
 * takes is remembered and flagged as running until RunEnded. A resume entry is stored as an
 * ordinary one-shot schedule, so Pass picks it up like the others.
 */
#include "window_logic/ScheduleEngine.h"

#include "window_logic/RecordFilePath.h"
#include "window_logic/ScheduleStore.h"
#include "window_logic/StartCheck.h"
#include "engine/profile/ProfileSection.h"
#include "res/StringTable.h"

#include <cstdio>

namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kDueWindowSec = 4;
// Longest gap between two passes that Pass still bridges; after a longer one only the last
// kDueWindowSec seconds count.
constexpr std::int64_t kMaxCatchUpSec = 60;
constexpr std::int64_t kClosestLimitSec = 3650 * kDay;
constexpr int kIconOn = 141;
constexpr int kIconOff = 1282;
constexpr unsigned kScheduleStatusText = 57;
constexpr unsigned kNoScheduleText = 1300;
const std::string kNextSchedule = "Next schedule : ";
// Must stay below kNextSchedule: namespace-scope strings in one file are initialized in order of
// definition.
const std::string kActivated = "Schedule Mode activated.  " + kNextSchedule;

// Bit of a weekday (0 Sunday) in the mask.
std::int32_t WeekdayBit(int weekday) { return weekday == 0 ? SCHED_SUN : 1 << (weekday - 1); }

// Moves by whole days first and sets the time of day afterwards. Make leaves the result empty when
// the stored time is out of range.
std::optional<LocalDateTime> OnDayAt(const LocalDateTime& day, std::int64_t dayOffset, int h, int m, int s)
{
    const LocalDateTime d = day.Plus(dayOffset * kDay);
    return LocalDateTime::Make(d.year, d.month, d.day, h, m, s);
}

std::optional<LocalDateTime> StartOn(const ScheduleEntry& e, const LocalDateTime& day, std::int64_t dayOffset)
{
    return OnDayAt(day, dayOffset, e.startHour, e.startMin, e.startSec);
}

std::string Hms(const LocalDateTime& t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

std::string Text(unsigned id, const char* fallback)
{
    const char* text = LoadResString(id);
    return text ? text : fallback;
}

std::string NoScheduleFound() { return Text(kNoScheduleText, "Schedule Mode selected") + ". No Schedule found!"; }

} // namespace

std::optional<LocalDateTime> LatestStart(const ScheduleEntry& e, const LocalDateTime& now)
{
    switch (e.mode) {
    case SCHED_ONCE: {
        // The start stays the latest one for good once it has passed; it is the window in Pass
        // that stops an old one-shot from being due.
        const auto start = e.FirstStart();
        return start && SecondsBetween(now, *start) >= 0 ? start : std::nullopt;
    }
    case SCHED_WEEKLY:
        // Yesterday's start counts too, for a window that reaches back over midnight.
        for (std::int64_t offset = 0; offset >= -1; --offset) {
            const auto start = StartOn(e, now, offset);
            if (start && (e.weekdayMask & WeekdayBit(start->Weekday())) && SecondsBetween(now, *start) >= 0)
                return start;
        }
        return std::nullopt;
    case SCHED_PERIODIC: {
        const auto first = e.FirstStart();
        if (!first || e.everySec <= 0 || SecondsBetween(now, *first) < 0)
            return std::nullopt;
        // Whole periods since the first start, rounded down. With a first start at 08:00:00, a
        // period of 3600 and now 10:30:00, 9000 / 3600 gives 2, so the result is 10:00:00.
        const std::int64_t k = SecondsBetween(now, *first) / e.everySec;
        return first->Plus(k * e.everySec);
    }
    default:
        return std::nullopt;
    }
}

std::optional<LocalDateTime> NextStart(const ScheduleEntry& e, const LocalDateTime& now)
{
    switch (e.mode) {
    case SCHED_ONCE:
        // Returned even when it is already past; FindClosestSchedule and ShowNextSchedule drop it
        // by its negative distance.
        return e.FirstStart();
    case SCHED_WEEKLY:
        // Offset 7 is needed when today's weekday is the only one set and its time has passed: the
        // next start is then a week away.
        for (std::int64_t offset = 0; offset <= 7; ++offset) {
            const auto start = StartOn(e, now, offset);
            if (start && (e.weekdayMask == 0 || (e.weekdayMask & WeekdayBit(start->Weekday()))) &&
                SecondsBetween(*start, now) >= 0)
                return start;
        }
        return std::nullopt;
    case SCHED_PERIODIC: {
        const auto first = e.FirstStart();
        if (!first || e.everySec <= 0)
            return std::nullopt;
        const std::int64_t behind = SecondsBetween(now, *first);
        if (behind <= 0)
            return first;
        // Rounded up, unlike LatestStart. With 9000 seconds behind and a period of 3600 this gives
        // 3, the start still to come; exactly 7200 behind gives 2, which is now itself.
        const std::int64_t k = (behind + e.everySec - 1) / e.everySec;
        return first->Plus(k * e.everySec);
    }
    default:
        return std::nullopt;
    }
}

ScheduledStartPlan PlanScheduledStart(const ScheduleStart& start, const std::string& currentRecordFile,
                                      const LocalDateTime& now)
{
    ScheduledStartPlan plan;
    // The time stamp goes before the extension, which the writer adds.
    const std::string target = ScheduleTargetName(start.filePath);
    const RecordFileParts parts = SplitRecordFile(target.empty() ? currentRecordFile : target);
    plan.baseFileName = parts.baseFileName;
    plan.recordDirectory = parts.recordDirectory;
    // Without a path of its own, the schedule takes the folder of the current record file but a
    // fixed name.
    plan.recordFile = target.empty() ? parts.recordDirectory + "ScheduleRecording" : target;
    // Less than one file of its seconds: one file of the whole length, so
    // that the run still ends at its stop instead of running without limit.
    plan.oneFile = start.multiSec < 1 || start.totalSec / start.multiSec == 0;
    if (plan.oneFile) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "_%04d%02d%02d_%02d%02d%02d", now.year, now.month, now.day, now.hour,
                      now.minute, now.second);
        plan.recordFile += stamp;
    }
    plan.fileDurationSec = plan.oneFile ? start.totalSec : start.multiSec;
    if (!plan.oneFile) {
        // The series of its files, numbered from 1 with their number as the
        // maximum: the writer ends the run after them.
        plan.files = start.totalSec / start.multiSec;
        plan.maxFiles = plan.files;
        plan.fileIndex = 1;
    }
    return plan;
}

ScheduleEngine::ScheduleEngine() : ScheduleEngine(Collaborators{}) {}

ScheduleEngine::ScheduleEngine(Collaborators c) : collaborators(std::move(c))
{
    // Filled in once here so that ShowNextSchedule can call the probe without testing it; a
    // ProbeRecordTarget result of 0 counts as success.
    if (!collaborators.probe)
        collaborators.probe = [](const std::string& path) { return ProbeRecordTarget(path) == 0; };
}

const os::Clock& ScheduleEngine::clock() const
{
    return collaborators.clock ? *collaborators.clock : os::GetSystemClock();
}

std::optional<LocalDateTime> ScheduleEngine::Now() const { return LocalNow(clock()); }

void ScheduleEngine::ReloadTable()
{
    for (int n = 1; n <= kMaxSchedules; ++n) {
        const auto entry = ParseScheduleText(ProfileSection::ReadScheduleEntry(n));
        // An empty or unreadable value resets its slot, so a deleted schedule does not linger in
        // the table. Slot 0 is unused because numbers start at 1.
        table[static_cast<std::size_t>(n)] = entry ? *entry : ScheduleEntry{};
    }
    ComputeNextStartTimes();
}

void ScheduleEngine::ComputeNextStartTimes()
{
    const auto now = Now();
    for (int n = 1; n <= kMaxSchedules; ++n) {
        ScheduleEntry& e = table[static_cast<std::size_t>(n)];
        e.nextStart = now ? NextStart(e, *now) : std::nullopt;
    }
}

std::optional<ScheduleStart> ScheduleEngine::Pass(bool ready)
{
    const std::int64_t real = clock().NowSeconds();
    const auto now = Now();
    if (!now)
        return std::nullopt;
    const std::int64_t local = now->Serial();
    // The window normally reaches back 4 seconds. If the previous pass was at most 60 real seconds
    // ago but further back in local time, it reaches back to that pass: after a hold-up of 30
    // seconds, a start 20 seconds ago is still found.
    std::int64_t windowStart = local - kDueWindowSec;
    if (havePrevious && real >= previousReal && real - previousReal <= kMaxCatchUpSec && previousLocal < windowStart)
        windowStart = previousLocal;
    havePrevious = true;
    previousReal = real;
    previousLocal = local;

    for (int n = 1; n <= kMaxSchedules; ++n) {
        const std::string text = ProfileSection::ReadScheduleEntry(n);
        const auto entry = ParseScheduleText(text);
        if (!entry)
            continue;
        const auto start = LatestStart(*entry, *now);
        // The running flag comes from the stored text, so an entry whose run has not ended is
        // passed over even when a new occurrence is due.
        if (!start || start->Serial() < windowStart || entry->running)
            continue;
        auto& taken = takenStarts[static_cast<std::size_t>(n)];
        if (taken && *taken == start->Serial())
            continue;
        // Leaves before the start is marked as taken, so a later pass can still take it. Entries
        // with higher numbers wait behind this one.
        if (!ready)
            return std::nullopt;
        // Remembered by local serial, so the same occurrence is not taken again after its run flag
        // is cleared, even while it is still inside the window.
        taken = start->Serial();
        SetScheduleRunFlag(n, true);
        resumeEntryIndex = 0;
        currentScheduleIndex = n;
        return ScheduleStart{n, entry->totalSec, entry->multiSec, entry->filePath};
    }
    return std::nullopt;
}

void ScheduleEngine::RunEnded()
{
    // The index is 0 until Pass has taken an entry, and it is kept after the run, so a repeated
    // call clears the same flag again.
    if (currentScheduleIndex > 0)
        SetScheduleRunFlag(currentScheduleIndex, false);
}

int ScheduleEngine::FindClosestSchedule() const
{
    const auto now = Now();
    if (!now)
        return 0;
    int best = 0;
    std::int64_t bestSpan = kClosestLimitSec;
    for (int n = 1; n <= kMaxSchedules; ++n) {
        const auto& next = Entry(n).nextStart;
        if (!next)
            continue;
        const std::int64_t span = SecondsBetween(*next, *now);
        // A negative span means that the start passed since the table was computed. The strict
        // comparison leaves a tie with the lower number.
        if (span >= 0 && span < bestSpan) {
            best = n;
            bestSpan = span;
        }
    }
    return best;
}

NextScheduleNotice ScheduleEngine::ShowNextSchedule(int n, const std::string& currentRecordFile) const
{
    NextScheduleNotice notice;
    const auto now = Now();
    if (n < 1 || n > kMaxSchedules || !now || !Entry(n).nextStart)
        return notice;
    const ScheduleEntry& e = Entry(n);
    const std::int64_t s = SecondsBetween(*e.nextStart, *now);
    // Both ends are included: for a start at 12:05:00 the notice runs from 12:00:00 to 12:04:50.
    if (s < 10 || s > 300)
        return notice;
    const std::string target =
        e.filePath.empty() ? SplitRecordFile(currentRecordFile).recordDirectory + "ScheduleRecording" : e.filePath;
    const std::string probePath = target + "__temp.txt";
    notice.shown = true;
    if (!collaborators.probe(probePath)) {
        notice.failed = true;
        notice.text = "Failed to access '" + probePath + "' for the closest schedule";
        return notice;
    }
    notice.text = kNextSchedule + Hms(*e.nextStart) + (resumeEntryIndex > 0 ? " (resume)" : "");
    return notice;
}

int ScheduleEngine::CreateResumeEntry()
{
    resumeEntryIndex = 0;
    const auto now = Now();
    if (!now)
        return 0;
    for (int n = 1; n <= kMaxSchedules; ++n) {
        const ScheduleEntry& e = Entry(n);
        if (e.multiSec <= 0 || (e.mode != SCHED_WEEKLY && e.mode != SCHED_PERIODIC))
            continue;
        std::optional<LocalDateTime> start;
        if (e.mode == SCHED_WEEKLY) {
            // Yesterday is tried first and today overwrites it, so the later start that has
            // already passed wins.
            for (std::int64_t offset = -1; offset <= 0; ++offset) {
                const auto candidate = StartOn(e, *now, offset);
                if (candidate && (e.weekdayMask == 0 || (e.weekdayMask & WeekdayBit(candidate->Weekday()))) &&
                    SecondsBetween(*now, *candidate) > 0)
                    start = candidate;
            }
        } else if (const auto first = e.FirstStart(); first && e.everySec > 0 && SecondsBetween(*now, *first) >= 0) {
            start = first;
        }
        if (!start)
            continue;
        auto stop = OnDayAt(*start, 0, e.stopHour, e.stopMin, e.stopSec);
        if (!stop)
            continue;
        // A stop at or before the start belongs to the next day: 23:00:00 to 01:00:00 lasts two
        // hours, and equal times last a full day.
        if (SecondsBetween(*stop, *start) <= 0)
            stop = stop->Plus(kDay);
        if (e.mode == SCHED_PERIODIC && SecondsBetween(*now, *start) > e.everySec) {
            // Moves start and stop to the latest period that began strictly before now. The -1
            // matters on a boundary: 7200 seconds at a period of 3600 give 1, not 2, so the
            // elapsed time stays above zero for the test below.
            const std::int64_t k = (SecondsBetween(*now, *start) - 1) / e.everySec;
            start = start->Plus(k * e.everySec);
            stop = stop->Plus(k * e.everySec);
        }
        if (!(SecondsBetween(*now, *start) > 0 && SecondsBetween(*stop, *now) > 0))
            continue;

        const std::int64_t elapsed = SecondsBetween(*now, *start);
        // The next file boundary strictly after now. With a start at 12:00:00, files of 600
        // seconds and now 12:25:00, 1500 / 600 + 1 gives 3, so recording resumes at 12:30:00.
        const LocalDateTime resume = start->Plus(e.multiSec * (elapsed / e.multiSec + 1));
        // Less than one file left: a resume entry would have no length.
        if (SecondsBetween(*stop, resume) <= 0)
            return 0;
        const int m = FindFreeScheduleNumber();
        if (m == 0)
            return 0;
        ScheduleEntry r;
        r.number = m;
        r.mode = SCHED_ONCE;
        r.year = resume.year;
        r.month = resume.month;
        r.day = resume.day;
        r.startHour = resume.hour;
        r.startMin = resume.minute;
        r.startSec = resume.second;
        // Only the time from the resume point to the original stop, so the resumed run ends when
        // the interrupted one would have.
        r.totalSec = static_cast<std::int32_t>(SecondsBetween(*stop, resume));
        r.stopHour = stop->hour;
        r.stopMin = stop->minute;
        r.stopSec = stop->second;
        r.multiSec = e.multiSec;
        r.filePath = e.filePath;
        const std::string text = FormatScheduleText(r);
        if (CheckScheduleText(text) || !ProfileSection::WriteScheduleEntry(m, text))
            return 0;
        UpdateScheduleCounter();
        // Rebuilds the table that e refers into, so e must not be used for the old schedule after
        // this. The reload also gives the new entry its next start.
        ReloadTable();
        resumeEntryIndex = m;
        resumeSection = ProfileSection::Get();
        return m;
    }
    return 0;
}

void ScheduleEngine::DropResumeEntry()
{
    // After an adapter change the number names another section's schedule;
    // the resume entry stays behind there as an ordinary one-shot.
    if (resumeEntryIndex > 0 && ProfileSection::Get() == resumeSection) {
        ProfileSection::DeleteScheduleEntry(resumeEntryIndex);
        UpdateScheduleCounter();
    }
    resumeEntryIndex = 0;
}

ScheduleButtonResult ScheduleEngine::OnScheduleButton(bool scheduleMode, bool scheduleResume)
{
    // The order matters: the resume entry is deleted before the table is reloaded, so that the old
    // one is neither shown nor considered below.
    DropResumeEntry();
    ReloadTable();
    ScheduleButtonResult r;
    if (scheduleMode) {
        r.scheduleMode = false;
        r.icon = kIconOff;
        r.status = "Schedule control deactivated";
    } else {
        r.scheduleMode = true;
        // Keeps the first pass from reaching back to a pass made before schedule control was
        // switched off.
        ResetPassWindow();
        if (scheduleResume)
            CreateResumeEntry();
        r.icon = kIconOn;
        // Searched after the resume entry is created, so that the entry can itself be the closest
        // schedule.
        const int n = FindClosestSchedule();
        if (n > 0) {
            r.status = kActivated + NextStartText(n);
        } else {
            r.status = NoScheduleFound();
            r.flash = true;
        }
    }
    ProfileSection::WriteInt(Text(kScheduleStatusText, "Shedule Status"), r.scheduleMode ? 1 : 0);
    return r;
}

std::string ScheduleEngine::NextStartText(int n) const
{
    static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saterday"};
    const ScheduleEntry& e = Entry(n);
    // Entry n must have a next start. The callers ensure this by passing only a number above 0
    // from FindClosestSchedule.
    const LocalDateTime& next = *e.nextStart;
    std::string text;
    if (e.mode == SCHED_WEEKLY) {
        text = std::string(kDays[next.Weekday()]) + " at ";
    } else {
        char date[48];
        std::snprintf(date, sizeof date, "%d/%d/%d at ", next.year, next.month, next.day);
        text = date;
    }
    return text + Hms(next) + (resumeEntryIndex > 0 ? " (resume)" : "");
}

ScheduleStatus ScheduleEngine::StatusAfterEditor(bool scheduleMode) const
{
    if (!scheduleMode)
        return {"Warning: Schedule control not activated", false};
    const int n = FindClosestSchedule();
    if (n > 0)
        return {kNextSchedule + NextStartText(n), false};
    return {NoScheduleFound(), true};
}
