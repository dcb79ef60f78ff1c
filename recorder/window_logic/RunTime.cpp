#include "window_logic/RunTime.h"

#include "engine/settings/SettingsStore.h"
#include "engine/threads/TempString.h"
#include "res/StringIds.h"

std::string FormatRunTime(std::int64_t s)
{
    // A clock set back must not show a negative time.
    if (s < 0)
        s = 0;
    const auto hours = static_cast<int>(s / 3600 - (s / 86400) * 24);
    const auto minutes = static_cast<int>(s / 60 - (s / 3600) * 60);
    const auto seconds = static_cast<int>(s % 60);
    return TempString(IDS_RUN_TIME_FORMAT, hours, minutes, seconds).str();
}

bool UpdateFileRunTime(RecordTimes& t, const SplitSettings& s, std::int64_t now)
{
    if (s.recordOption == RECORD_OPTION_SINGLE_FILE && s.loopFile && t.periodElapsed) {
        // The loop file has wrapped: its length no longer grows.
        if (s.recordMode != RECORD_MODE_FILE_DURATION)
            return false;
        t.fileRunTimeText = FormatRunTime(s.fileDurationSec);
        return true;
    }
    t.fileRunTimeText = FormatRunTime(now - t.fileStartTime);
    return true;
}

RunTimePass RunTimerPass(RecordTimes& t, AppState state, const SplitSettings& s, std::int64_t now)
{
    RunTimePass pass;
    if (state != APP_RECORDING && state != APP_STOPPING)
        return pass;
    pass.ran = true;

    const bool single = s.recordOption == RECORD_OPTION_SINGLE_FILE;
    const bool multiple = s.recordOption == RECORD_OPTION_MULTIPLE_FILES;
    const bool durationMode = s.recordMode == RECORD_MODE_FILE_DURATION;
    pass.fileTextChanged = UpdateFileRunTime(t, s, now);
    t.taskRunTimeText = multiple || (single && s.loopFile) ? FormatRunTime(now - t.taskStartTime) : t.fileRunTimeText;

    if (!durationMode || t.splitPending)
        return pass;
    t.fileEndTime = t.fileStartTime + s.fileDurationSec;
    if (now < t.fileEndTime)
        return pass;
    t.periodElapsed = true;
    t.splitPending = true;
    if ((single && s.loopFile) || multiple) {
        // The period of the series' last file is not restarted: the run
        // ends with it.
        if (!(multiple && s.lastSeriesFile)) {
            t.fileStartTime = now;
            // One step past now however many periods were missed.
            if (s.fileDurationSec > 0 && t.fileEndTime <= now)
                t.fileEndTime += ((now - t.fileEndTime) / s.fileDurationSec + 1) * s.fileDurationSec;
        }
        pass.sendDurationElapsed = true;
    } else {
        pass.stop = true;
    }
    return pass;
}
